// The garment catalogue as the kiosk pages through it: its own documents,
// paging, filters, presets and the token it needs.
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import {
  GENDERS,
  LISTED_WITH,
  OCCASIONS,
  SEED_CATALOGUE,
  SEED_PRESET_SELECTIONS,
  SUBCATEGORIES_BY_CATEGORY,
  type SeedItem,
} from '../src/catalogue/seed.ts';
import { DEMO_EMAIL, DEMO_PASSWORD, missingReads, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
let token: string;
let presets: Record<string, string>;

const PAGE = operations.GetAllClosetPhotos.document;

beforeAll(async () => {
  server = await startTestServer();
  const login = await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD });
  token = login.data.login.token;
  const me = await server.gql(operations.GetMyInfo.document, {}, token);
  presets = Object.fromEntries(me.data.getMyInfo.presets.map((p: { id: string; name: string }) => [p.name, p.id]));
});
afterAll(() => server.close());

/** Ids of every page of a filter, read 15 at a time as the kiosk does. */
async function allPages(variables: Record<string, unknown>) {
  const pages: string[][] = [];
  for (let offset = 0; ; offset += 15) {
    const answer = await server.gql(PAGE, { ...variables, offset, limit: 15 }, token);
    expect(answer.errors).toBeUndefined();
    const ids = answer.data.getAllClosetPhotos.items.map((i: { id: string }) => i.id);
    pages.push(ids);
    if (ids.length < 15) return { pages, totalCount: answer.data.getAllClosetPhotos.totalCount as number };
  }
}

const idsWhere = (test: (item: SeedItem) => boolean) => SEED_CATALOGUE.filter(test).map((i) => i.id);
/** Whether the top picker lists the item (outerwear is filed with the tops). */
const listedAsTop = (i: SeedItem) => LISTED_WITH.TOP.includes(i.category as never);

describe("the kiosk's catalogue documents", () => {
  it.each([
    ['GetAllClosetPhotos', { offset: 0, limit: 15, category: 'TOP', gender: 'FEMALE', occasion: 'DAILY' }],
    ['GetAllClosetPhotos', { offset: 0, limit: 15, category: 'ACCESSORY', subcategory: 'Bag' }],
    ['GetAllClosetPhotos', { offset: 0, limit: 15, category: 'POSE' }],
    ['GetClosetPhotoSubcategories', { category: 'ACCESSORY' }],
    ['GetClosetPhotoSubcategories', { category: 'TOP', gender: 'MALE', occasion: 'WORK' }],
    ['GetClosetPhoto', { search: 'hat-02' }],
  ] as const)('%s %j answers every field the kiosk reads', async (name, variables) => {
    const op = operations[name];
    const answer = await server.gql(op.document, variables, token);
    expect(answer.errors).toBeUndefined();
    expect(missingReads(answer.data, op.reads)).toEqual([]);
  });

  it('gives absolute picture addresses that the server serves', async () => {
    const answer = await server.gql(PAGE, { offset: 0, limit: 15, category: 'POSE' }, token);
    const item = answer.data.getAllClosetPhotos.items[0];
    expect(item.image_url).toBe(`${server.url}/files/catalogue/${item.id}.svg`);
    expect(item.displayImageUrl).toBe(item.image_url);
    const res = await fetch(item.displayImageUrl);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/svg+xml');
    expect((await res.text()).startsWith('<svg')).toBe(true);
  });

  it('returns the size tables and metadata of the seed as JSON', async () => {
    const answer = await server.gql(operations.GetClosetPhoto.document, { search: 'tshirt-01' }, token);
    const [item] = answer.data.getAllClosetPhotos.items;
    const seed = SEED_CATALOGUE.find((i) => i.id === 'tshirt-01')!;
    expect(item).toMatchObject({
      category: 'TOP',
      subcategory: seed.subcategory,
      closetId: seed.closetId,
      closetName: seed.closetName,
      price: seed.price,
      detail: seed.detail,
      metadata: seed.metadata,
    });
  });
});

describe('paging', () => {
  it('walks the whole catalogue 15 at a time in catalogue order, the last page short', async () => {
    const { pages, totalCount } = await allPages({});
    expect(pages.flat()).toEqual(SEED_CATALOGUE.map((i) => i.id));
    expect(totalCount).toBe(SEED_CATALOGUE.length);
    for (const page of pages.slice(0, -1)) expect(page).toHaveLength(15);
    expect(pages.at(-1)!.length).toBeLessThan(15);
  });

  it('answers an offset past the end with an empty page and the same total', async () => {
    const answer = await server.gql(PAGE, { offset: SEED_CATALOGUE.length + 15, limit: 15 }, token);
    expect(answer.data.getAllClosetPhotos).toEqual({ items: [], totalCount: SEED_CATALOGUE.length });
  });

  it('uses pages of 15 when no limit is sent', async () => {
    const answer = await server.gql(PAGE, { offset: 0 }, token);
    expect(answer.data.getAllClosetPhotos.items.map((i: { id: string }) => i.id)).toEqual(
      SEED_CATALOGUE.slice(0, 15).map((i) => i.id),
    );
  });
});

describe('filters', () => {
  it.each<[string, Record<string, unknown>, (item: SeedItem) => boolean]>([
    ['category TOP, outerwear included', { category: 'TOP' }, listedAsTop],
    ['category ITEM, read as ACCESSORY', { category: 'ITEM' }, (i) => i.category === 'ACCESSORY'],
    ['category MODEL, read as POSE', { category: 'model' }, (i) => i.category === 'POSE'],
    ['subcategory Bag', { category: 'ACCESSORY', subcategory: 'Bag' }, (i) => i.subcategory === 'Bag'],
    ['gender MALE', { category: 'BOTTOM', gender: 'MALE' }, (i) => i.category === 'BOTTOM' && i.genders.includes('MALE')],
    [
      'gender and occasion',
      { category: 'TOP', gender: 'FEMALE', occasion: 'FORMAL' },
      (i) => listedAsTop(i) && i.genders.includes('FEMALE') && i.occasions.includes('FORMAL'),
    ],
    ['occasion on poses, which suit every occasion', { category: 'POSE', occasion: 'PARTY' }, (i) => i.category === 'POSE'],
    ['search by id', { search: 'jeans-03' }, (i) => i.id === 'jeans-03'],
    ['search by product code', { search: SEED_CATALOGUE[5]!.closetId }, (i) => i === SEED_CATALOGUE[5]],
    ['search for an unknown id', { search: 'no-such-item' }, () => false],
    ['empty texts, taken as not sent', { category: '', subcategory: '', gender: '' }, () => true],
  ])('%s', async (_name, variables, test) => {
    const { pages, totalCount } = await allPages(variables);
    const expected = idsWhere(test);
    expect(pages.flat()).toEqual(expected);
    expect(totalCount).toBe(expected.length);
  });

  it.each(SEED_PRESET_SELECTIONS.map((s) => [s.presetName, s.itemIds] as const))(
    'preset %s shows its own selection',
    async (name, itemIds) => {
      const { pages } = await allPages({ presetId: presets[name] });
      expect(pages.flat()).toEqual(idsWhere((i) => itemIds.includes(i.id)));
      const tops = await allPages({ presetId: presets[name], category: 'TOP', gender: 'MALE', occasion: 'DAILY' });
      expect(tops.pages.flat()).toEqual(
        idsWhere((i) => itemIds.includes(i.id) && listedAsTop(i) && i.genders.includes('MALE') && i.occasions.includes('DAILY')),
      );
    },
  );
});

describe("what the kiosk's pickers find in the seeded catalogue", () => {
  const firstPage = async (variables: Record<string, unknown>) => {
    const answer = await server.gql(PAGE, { offset: 0, limit: 15, ...variables }, token);
    expect(answer.errors).toBeUndefined();
    return answer.data.getAllClosetPhotos.items as { id: string; category: string; detail: any; displayImageUrl: string }[];
  };

  it('answers every gender and occasion of the top and bottom pickers, every accessory subcategory and the model picker, on the main preset', async () => {
    const presetId = presets['Main floor'];
    const empty: string[] = [];
    for (const category of ['TOP', 'BOTTOM']) {
      for (const gender of GENDERS) {
        for (const occasion of OCCASIONS) {
          if ((await firstPage({ category, gender, occasion, presetId })).length === 0) empty.push(`${category} ${gender} ${occasion}`);
        }
      }
    }
    for (const subcategory of SUBCATEGORIES_BY_CATEGORY.ACCESSORY) {
      if ((await firstPage({ category: 'ACCESSORY', subcategory, presetId })).length === 0) empty.push(subcategory);
    }
    if ((await firstPage({ category: 'POSE', presetId })).length === 0) empty.push('POSE');
    expect(empty).toEqual([]);
  });

  it('gives the top picker as it opens ten full pages, outerwear among the first, under its own category', async () => {
    const { pages } = await allPages({ category: 'TOP', gender: 'FEMALE', occasion: 'DAILY' });
    expect(pages.slice(0, 10).every((p) => p.length === 15)).toBe(true);
    const first = await firstPage({ category: 'TOP', gender: 'FEMALE', occasion: 'DAILY' });
    expect(first.map((i) => i.category)).toContain('OUTER');
    expect(new Set(first.map((i) => i.category))).toEqual(new Set(['TOP', 'OUTER']));
  });

  it('serves a colourway its picture redrawn in its own colour', async () => {
    const item = SEED_CATALOGUE.find((i) => i.recolour && i.category === 'TOP')!;
    const [found] = await firstPage({ search: item.id });
    const [svg, drawn] = await Promise.all([
      fetch(found!.displayImageUrl).then((r) => r.text()),
      fetch(`${server.url}/files/catalogue/${path.basename(item.image, '.svg')}.svg`).then((r) => r.text()),
    ]);
    expect(svg).toContain(item.recolour!.to);
    expect(svg).not.toContain(item.recolour!.from);
    expect(drawn).toContain(item.recolour!.from);
  });

  it('sends tables in one naming as they are, and no table for a sample', async () => {
    const flat = SEED_CATALOGUE.find((i) => i.recolour && i.category === 'BOTTOM' && 'waistFlatCm' in (Object.values((i.detail as any).sizes)[0] as object))!;
    const [flatItem] = await firstPage({ search: flat.id });
    const row = Object.values(flatItem!.detail.sizes)[0] as Record<string, number>;
    expect(row.waistFlatCm).toBeGreaterThan(0);
    expect(row.waist_circumference).toBeUndefined();
    const [sampleItem] = await firstPage({ search: 'pants-05-sample' });
    expect(sampleItem!.detail.sizes).toBeUndefined();
    expect(sampleItem!.detail.fit).toBeDefined();
  });
});

describe('subcategories', () => {
  const run = async (variables: Record<string, unknown>) => {
    const answer = await server.gql(operations.GetClosetPhotoSubcategories.document, variables, token);
    expect(answer.errors).toBeUndefined();
    return answer.data.getClosetPhotoSubcategories as string[];
  };

  it('lists the accessory subcategories in catalogue order', async () => {
    expect(await run({ category: 'ACCESSORY' })).toEqual([...SUBCATEGORIES_BY_CATEGORY.ACCESSORY]);
  });

  it('lists only those in use under the preset, gender and occasion', async () => {
    const popUp = SEED_PRESET_SELECTIONS.find((s) => s.presetName === 'Pop-up corner')!;
    const expected = [
      ...new Set(
        SEED_CATALOGUE.filter(
          (i) => popUp.itemIds.includes(i.id) && listedAsTop(i) && i.genders.includes('FEMALE') && i.occasions.includes('DAILY'),
        ).map((i) => i.subcategory),
      ),
    ];
    expect(await run({ category: 'TOP', presetId: presets['Pop-up corner'], gender: 'FEMALE', occasion: 'DAILY' })).toEqual(expected);
  });

  it('has none for model poses', async () => {
    expect(await run({ category: 'POSE' })).toEqual([]);
  });
});

describe('refusals', () => {
  it.each([
    ['no token', undefined, 'AUTH_REQUIRED'],
    ['an unknown token', 'x'.repeat(43), 'INVALID_TOKEN'],
  ])('%s: %s', async (_name, badToken, code) => {
    for (const name of ['GetAllClosetPhotos', 'GetClosetPhotoSubcategories', 'GetClosetPhoto'] as const) {
      const answer = await server.gql(operations[name].document, { offset: 0, category: 'TOP', search: 'hat-01' }, badToken);
      expect(answer.errors?.[0]?.message, name).toBe(code);
      expect(answer.data).toBeNull();
    }
  });

  it.each([
    ['a negative offset', { offset: -1 }, 'INVALID_INPUT'],
    ['a limit of 0', { offset: 0, limit: 0 }, 'INVALID_INPUT'],
    ['a limit over 100', { offset: 0, limit: 101 }, 'INVALID_INPUT'],
    ['an unknown category', { offset: 0, category: 'SOCKS' }, 'INVALID_INPUT'],
    ['an unknown gender', { offset: 0, gender: 'ANY' }, 'INVALID_INPUT'],
    ['an unknown occasion', { offset: 0, occasion: 'BEACH' }, 'INVALID_INPUT'],
    ['an overlong search', { offset: 0, search: 'x'.repeat(200) }, 'INVALID_INPUT'],
    ['a preset that does not exist', { offset: 0, presetId: '999999' }, 'PRESET_NOT_FOUND'],
    ['a preset id that is not a number', { offset: 0, presetId: 'main' }, 'PRESET_NOT_FOUND'],
  ])('%s is refused as %s', async (_name, variables, code) => {
    const answer = await server.gql(PAGE, variables, token);
    expect(answer.errors?.[0]?.message).toBe(code);
  });

  it("refuses another account's preset", async () => {
    const other = await server.app.accounts.create({ email: 'other@shop.test', password: 'other-password-1' });
    const preset = server.app.accounts.addPreset(other.id, 'Their floor');
    const answer = await server.gql(PAGE, { offset: 0, presetId: String(preset.id) }, token);
    expect(answer.errors?.[0]?.message).toBe('PRESET_NOT_FOUND');
  });
});

describe('seeding', () => {
  it('loads the catalogue once: a restart on the same data keeps items, links and pictures as they were', async () => {
    const dataDir = server.config.dataDir;
    const before = await allPages({ presetId: presets['Spring collection'] });
    await server.close();
    server = await startTestServer({ dataDir });
    const login = await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD });
    token = login.data.login.token;
    expect(await allPages({ presetId: presets['Spring collection'] })).toEqual(before);
    expect((await allPages({})).pages.flat()).toEqual(SEED_CATALOGUE.map((i) => i.id));
    expect(server.logs.some((line) => line.includes('catalogue seeded'))).toBe(false);
    const res = await fetch(`${server.url}/files/catalogue/pose-01.svg`);
    expect(res.status).toBe(200);
  });
});
