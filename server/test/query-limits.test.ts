// Requests built to hold the server or to grow its answer: each is refused
// before it runs, with a GraphQL error rather than a failure of the server.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { DEMO_EMAIL, DEMO_PASSWORD, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
let token: string;
beforeAll(async () => {
  server = await startTestServer();
  token = (await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD })).data.login.token;
});
afterAll(() => server.close());

const aliases = (count: number, field: string) =>
  `query { ${Array.from({ length: count }, (_, i) => `a${i}: ${field}`).join(' ')} }`;

describe('query limits', () => {
  it('refuses oversized queries before running them', async () => {
    const cases: [string, string, string | null, RegExp][] = [
      ['a million __typename aliases without a token', aliases(1_000_000, '__typename'), null, /token/i],
      ['3,000 aliased catalogue pages', aliases(3000, 'getAllClosetPhotos(offset: 0, limit: 100) { items { id } }'), token, /token/i],
      ['20 aliased catalogue pages', aliases(20, 'getAllClosetPhotos(offset: 0, limit: 100) { items { id } }'), token, /alias/i],
      ['2,000 levels of nesting', `query { ${'a { '.repeat(2000)}b${' }'.repeat(2000)} }`, null, /token|depth/i],
      ['fields nested deeper than any operation of the kiosk', `query { ${'__schema { types { fields { type { ofType { '.repeat(3)}name${' } } } } }'.repeat(3)} }`, null, /depth|token|introspection/i],
    ];
    for (const [what, query, t, message] of cases) {
      const answer = await server.gql(query, {}, t);
      expect(answer.status, what).toBeLessThan(500);
      expect(answer.data ?? null, what).toBeNull();
      expect(answer.errors?.[0]?.message, what).toMatch(message);
    }
    // The server still serves the kiosk afterwards.
    expect((await server.gql(operations.GetMyInfo.document, {}, token)).data.getMyInfo.email).toBe(DEMO_EMAIL);
  });

  it('keeps the schema to itself unless introspection is switched on for development', async () => {
    const introspect = '{ __schema { queryType { name } } }';
    const closed = await server.gql(introspect);
    expect(closed.errors?.[0]?.message).toMatch(/introspection/i);
    const misspelt = await server.gql('{ getMyInf { id } }', {}, token);
    expect(misspelt.errors?.[0]?.message).toMatch(/getMyInf/);
    expect(misspelt.errors?.[0]?.message).not.toMatch(/did you mean|getMyInfo/i);

    const development = await startTestServer({ graphqlIntrospection: true });
    try {
      expect((await development.gql(introspect)).data.__schema.queryType.name).toBe('Query');
      expect((await development.gql('{ getMyInf { id } }')).errors?.[0]?.message).toMatch(/Did you mean "getMyInfo"/);
    } finally {
      await development.close();
    }
  });
});
