// GraphQL for the garment catalogue: pages of items with filters, the
// subcategories in use, and the JSON scalar for free-form fields.
import { GraphQLScalarType, Kind, type ValueNode } from 'graphql';
import type { App } from '../app.ts';
import { fail, requireActiveAccount } from '../graphql/auth.ts';
import type { RequestContext } from '../graphql/schema.ts';
import { GENDERS, OCCASIONS } from './seed.ts';
import { isCategory, type CatalogueFilter, type CatalogueItem } from './store.ts';

export const typeDefs = /* GraphQL */ `
  "Any JSON value: free-form records such as size tables and product metadata."
  scalar JSON

  extend type Query {
    getAllClosetPhotos(
      offset: Int!
      limit: Int
      category: String
      subcategory: String
      search: String
      gender: String
      occasion: String
      presetId: String
    ): ClosetPhotoPage!
    getClosetPhotoSubcategories(category: String!, presetId: String, gender: String, occasion: String): [String!]!
  }

  type ClosetPhotoPage {
    items: [ClosetPhoto!]!
    totalCount: Int!
  }

  type ClosetPhoto {
    id: ID!
    image_url: String!
    originalImageUrl: String!
    displayImageUrl: String!
    "TOP, BOTTOM, ACCESSORY or POSE."
    category: String!
    subcategory: String
    closetName: String
    closetId: String
    genders: [String!]!
    occasions: [String!]!
    "Size tables (detail.sizes) and make-up of the item."
    detail: JSON
    "Price in won; none for model poses."
    price: Int
    metadata: JSON
  }
`;

export const PAGE_SIZE = 15;
export const MAX_PAGE_SIZE = 100;
const MAX_TEXT = 128;

/** Category names as the kiosk may send them: ITEM stands for ACCESSORY and MODEL for POSE. */
const CATEGORY_ALIASES: Record<string, string> = { ITEM: 'ACCESSORY', MODEL: 'POSE' };

interface FilterArgs {
  category?: string | null;
  subcategory?: string | null;
  search?: string | null;
  gender?: string | null;
  occasion?: string | null;
  presetId?: string | null;
}

/** Checks the filter arguments; an empty text counts as not given. */
function filterOf(ctx: RequestContext, accountId: number, args: FilterArgs): CatalogueFilter {
  const filter: CatalogueFilter = {};
  const text = (name: keyof FilterArgs) => {
    const value = args[name];
    if (value == null || value.trim() === '') return undefined;
    if (value.length > MAX_TEXT) throw fail('INVALID_INPUT', `${name} is longer than ${MAX_TEXT} characters`);
    return value.trim();
  };
  const category = text('category')?.toUpperCase();
  if (category !== undefined) {
    const name = CATEGORY_ALIASES[category] ?? category;
    if (!isCategory(name)) throw fail('INVALID_INPUT', `unknown category "${category}"`);
    filter.category = name;
  }
  filter.subcategory = text('subcategory');
  filter.search = text('search');
  const gender = text('gender')?.toUpperCase();
  if (gender !== undefined) {
    if (!(GENDERS as readonly string[]).includes(gender)) throw fail('INVALID_INPUT', `unknown gender "${gender}"`);
    filter.gender = gender;
  }
  const occasion = text('occasion')?.toUpperCase();
  if (occasion !== undefined) {
    if (!(OCCASIONS as readonly string[]).includes(occasion)) throw fail('INVALID_INPUT', `unknown occasion "${occasion}"`);
    filter.occasion = occasion;
  }
  const presetId = text('presetId');
  if (presetId !== undefined) {
    const preset = /^\d{1,15}$/.test(presetId) ? ctx.app.accounts.preset(Number(presetId)) : undefined;
    if (!preset || preset.accountId !== accountId) throw fail('PRESET_NOT_FOUND');
    filter.presetId = preset.id;
  }
  return filter;
}

function itemView(app: App, item: CatalogueItem) {
  const url = app.files.url(item.imageKey);
  return {
    id: item.id,
    image_url: url,
    originalImageUrl: url,
    displayImageUrl: url,
    category: item.category,
    subcategory: item.subcategory,
    closetName: item.closetName,
    closetId: item.closetId,
    genders: item.genders,
    occasions: item.occasions,
    detail: item.detail,
    price: item.price,
    metadata: item.metadata,
  };
}

function literalValue(node: ValueNode, variables: Record<string, unknown> | null | undefined): unknown {
  switch (node.kind) {
    case Kind.STRING:
    case Kind.BOOLEAN:
    case Kind.ENUM:
      return node.value;
    case Kind.INT:
    case Kind.FLOAT:
      return Number(node.value);
    case Kind.NULL:
      return null;
    case Kind.LIST:
      return node.values.map((v) => literalValue(v, variables));
    case Kind.OBJECT:
      return Object.fromEntries(node.fields.map((f) => [f.name.value, literalValue(f.value, variables)]));
    case Kind.VARIABLE:
      return variables?.[node.name.value];
  }
}

export const JSONScalar = new GraphQLScalarType({
  name: 'JSON',
  description: 'Any JSON value.',
  serialize: (value) => value,
  parseValue: (value) => value,
  parseLiteral: (node, variables) => literalValue(node, variables),
});

export const resolvers = {
  JSON: JSONScalar,
  Query: {
    getAllClosetPhotos: (
      _: unknown,
      args: FilterArgs & { offset: number; limit?: number | null },
      ctx: RequestContext,
    ) => {
      const account = requireActiveAccount(ctx);
      const limit = args.limit ?? PAGE_SIZE;
      if (!Number.isInteger(args.offset) || args.offset < 0) throw fail('INVALID_INPUT', 'offset must be 0 or more');
      if (limit < 1 || limit > MAX_PAGE_SIZE) throw fail('INVALID_INPUT', `limit must be between 1 and ${MAX_PAGE_SIZE}`);
      const filter = filterOf(ctx, account.id, args);
      const page = ctx.app.catalogue.page(filter, args.offset, limit);
      return { items: page.items.map((item) => itemView(ctx.app, item)), totalCount: page.totalCount };
    },

    getClosetPhotoSubcategories: (
      _: unknown,
      args: FilterArgs & { category: string },
      ctx: RequestContext,
    ) => {
      const account = requireActiveAccount(ctx);
      return ctx.app.catalogue.subcategories(filterOf(ctx, account.id, args));
    },
  },
};
