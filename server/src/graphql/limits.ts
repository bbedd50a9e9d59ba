// Limits every GraphQL request meets before it runs, so that one request
// cannot hold the server or grow its answer without bound: at most
// MAX_TOKENS tokens (the parser stops there), MAX_DEPTH levels of fields,
// MAX_ALIASES aliases, MAX_DIRECTIVES directives and a bounded cost. The
// kiosk's largest operation has about 130 tokens, five levels and no alias.
// Unless introspection is switched on (development), the schema is not
// introspected and an unknown field gets no "did you mean" suggestion.
import { EnvelopArmor } from '@escape.tech/graphql-armor';
import type { ValidationContext } from 'graphql';
import { createGraphQLError, type Plugin } from 'graphql-yoga';

export const MAX_TOKENS = 1000;
export const MAX_DEPTH = 10;
export const MAX_ALIASES = 15;
export const MAX_DIRECTIVES = 20;
export const MAX_COST = 5000;

/**
 * Refuses the introspection fields. Written here on the syntax tree alone
 * (graphql-js's own rule inspects the schema's types, which may come from
 * another copy of graphql-js than the one this module loads).
 */
const noIntrospection = (context: ValidationContext) => ({
  Field(node: { name: { value: string } }) {
    if (node.name.value === '__schema' || node.name.value === '__type') {
      context.reportError(
        createGraphQLError(`GraphQL introspection is not allowed here ("${node.name.value}").`, { nodes: [node as never] }),
      );
    }
  },
});

/** The request-limiting plugins; `introspection` keeps introspection and field suggestions. */
export function requestLimits(introspection: boolean): Plugin[] {
  const armor = new EnvelopArmor({
    maxTokens: { n: MAX_TOKENS },
    maxDepth: { n: MAX_DEPTH, ignoreIntrospection: introspection },
    maxAliases: { n: MAX_ALIASES },
    maxDirectives: { n: MAX_DIRECTIVES },
    costLimit: { maxCost: MAX_COST },
    blockFieldSuggestion: { enabled: !introspection },
  });
  const plugins = armor.protect().plugins as Plugin[];
  if (!introspection) {
    plugins.push({
      onValidate: ({ addValidationRule }) => addValidationRule(noIntrospection as never),
    });
  }
  return plugins;
}
