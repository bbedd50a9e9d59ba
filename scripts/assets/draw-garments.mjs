#!/usr/bin/env node
// Draws the seed catalogue's pictures as flat SVG illustrations:
//   server/assets/garments/<id>.svg  one garment, front view, 600 x 800, transparent
//   server/assets/models/<id>.svg    one model pose, full body, 540 x 960, transparent
// Shapes and colours come from `art` of each item in server/src/catalogue/seed.ts,
// which is loaded through the server's own tsx. Output is deterministic.
//
//   node scripts/assets/draw-garments.mjs [--only id,id,...]

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const serverDir = path.resolve(here, '..', '..', 'server');
const assetsDir = path.join(serverDir, 'assets');

async function loadSeed() {
  const require = createRequire(path.join(serverDir, 'package.json'));
  // the ESM build of tsx's API; require.resolve would hand back the CommonJS one
  const api = require.resolve('tsx/esm/api').replace(/\.cjs$/, '.mjs');
  const { tsImport } = await import(pathToFileURL(api).href);
  return tsImport(path.join(serverDir, 'src', 'catalogue', 'seed.ts'), import.meta.url);
}

// --- colour helpers --------------------------------------------------------

function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}
function hex([r, g, b]) {
  return '#' + [r, g, b].map((v) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, '0')).join('');
}
/** amount < 0 darkens towards black, > 0 lightens towards white. */
function shade(color, amount) {
  const target = amount < 0 ? 0 : 255;
  const t = Math.abs(amount);
  return hex(rgb(color).map((v) => v + (target - v) * t));
}
function luma(color) {
  const [r, g, b] = rgb(color).map((v) => v / 255);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
/** Outline colour that stays visible on very dark and very light fills. */
const ink = (c) => (luma(c) < 0.12 ? shade(c, 0.28) : shade(c, -0.38));
const seam = (c) => (luma(c) < 0.12 ? shade(c, 0.22) : shade(c, -0.22));

// --- svg helpers -------------------------------------------------------------

const f = (n) => (Math.round(n * 10) / 10).toString();
const pt = ([x, y]) => `${f(x)} ${f(y)}`;
const mirrorX = (x, c = 300) => 2 * c - x;
const mp = ([x, y], c = 300) => [mirrorX(x, c), y];

function el(name, attrs, children = '') {
  const a = Object.entries(attrs)
    .filter(([, v]) => v !== undefined && v !== null && v !== false)
    .map(([k, v]) => ` ${k}="${v}"`)
    .join('');
  return children ? `<${name}${a}>${children}</${name}>` : `<${name}${a}/>`;
}

function doc(w, h, title, defs, body) {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}">` +
    `<title>${title.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</title>` +
    (defs ? `<defs>${defs}</defs>` : '') +
    body +
    '</svg>\n'
  );
}

/** A garment context: collects defs and draws with the item's palette. */
class Pen {
  constructor(id, base, trim, pattern) {
    this.id = id;
    this.base = base;
    this.trim = trim ?? shade(base, -0.3);
    this.pattern = pattern ?? 'solid';
    this.defs = [];
    this.n = 0;
  }
  uid(name) {
    return `${this.id}-${name}-${++this.n}`;
  }
  /** Fill for the garment cloth: plain, striped, checked or denim. */
  cloth() {
    if (this._cloth) return this._cloth;
    const { base, trim } = this;
    const id = this.uid('cloth');
    let inner = null;
    if (this.pattern === 'stripes') {
      inner = el('pattern', { id, width: 40, height: 34, patternUnits: 'userSpaceOnUse' },
        el('rect', { width: 40, height: 34, fill: trim }) + el('rect', { y: 12, width: 40, height: 12, fill: base }));
    } else if (this.pattern === 'check') {
      inner = el('pattern', { id, width: 32, height: 32, patternUnits: 'userSpaceOnUse' },
        el('rect', { width: 32, height: 32, fill: trim }) +
          el('rect', { width: 16, height: 32, fill: base, 'fill-opacity': 0.5 }) +
          el('rect', { width: 32, height: 16, fill: base, 'fill-opacity': 0.5 }));
    } else if (this.pattern === 'denim') {
      inner = el('pattern', { id, width: 8, height: 8, patternUnits: 'userSpaceOnUse', patternTransform: 'rotate(35)' },
        el('rect', { width: 8, height: 8, fill: base }) +
          el('rect', { width: 2, height: 8, fill: shade(base, luma(base) > 0.7 ? -0.05 : 0.12), 'fill-opacity': 0.7 }));
    }
    if (!inner) return (this._cloth = base);
    this.defs.push(inner);
    return (this._cloth = `url(#${id})`);
  }
  shape(d, extra = {}) {
    return el('path', { d, fill: this.cloth(), stroke: ink(this.base), 'stroke-width': 3, 'stroke-linejoin': 'round', ...extra });
  }
  fill(d, color, extra = {}) {
    return el('path', { d, fill: color, stroke: ink(this.base), 'stroke-width': 3, 'stroke-linejoin': 'round', ...extra });
  }
  stitch(d, color = seam(this.base), width = 2) {
    return el('path', { d, fill: 'none', stroke: color, 'stroke-width': width, 'stroke-dasharray': '7 5', 'stroke-linecap': 'round' });
  }
  line(d, color = seam(this.base), width = 2.5, extra = {}) {
    return el('path', { d, fill: 'none', stroke: color, 'stroke-width': width, 'stroke-linecap': 'round', 'stroke-linejoin': 'round', ...extra });
  }
  /** Soft light-to-shadow wash across the given outlines. */
  wash(paths, from = 'left') {
    const g = this.uid('wash');
    const clip = this.uid('clip');
    this.defs.push(
      el('linearGradient', { id: g, x1: from === 'left' ? 0 : 1, y1: 0, x2: from === 'left' ? 1 : 0, y2: 0.25 },
        el('stop', { offset: 0, 'stop-color': '#fff', 'stop-opacity': 0.16 }) +
          el('stop', { offset: 0.45, 'stop-color': '#fff', 'stop-opacity': 0 }) +
          el('stop', { offset: 1, 'stop-color': '#000', 'stop-opacity': 0.16 })),
      el('clipPath', { id: clip }, paths.map((d) => el('path', { d })).join('')),
    );
    return el('rect', { width: 600, height: 800, fill: `url(#${g})`, 'clip-path': `url(#${clip})` });
  }
  shadow(d, opacity = 0.12) {
    return el('path', { d, fill: '#000', 'fill-opacity': opacity });
  }
  light(d, opacity = 0.14) {
    return el('path', { d, fill: '#fff', 'fill-opacity': opacity });
  }
}

// --- tops --------------------------------------------------------------------

const C = 300;
const norm = ([x, y]) => {
  const l = Math.hypot(x, y);
  return [x / l, y / l];
};

/** Left sleeve from shoulder point SP and underarm AP, pointing along dir. */
function sleevePath(SP, AP, dir, len, endHalf) {
  const d = norm(dir);
  const n = [d[1], -d[0]];
  const mid = [(SP[0] + AP[0]) / 2, (SP[1] + AP[1]) / 2];
  const end = [mid[0] + d[0] * len, mid[1] + d[1] * len];
  const outer = [end[0] - n[0] * endHalf, end[1] - n[1] * endHalf];
  const inner = [end[0] + n[0] * endHalf, end[1] + n[1] * endHalf];
  const bulge = [(SP[0] + outer[0]) / 2 - n[0] * 8, (SP[1] + outer[1]) / 2 - n[1] * 8];
  return { d: `M${pt(SP)} Q${pt(bulge)} ${pt(outer)} L${pt(inner)} L${pt(AP)} Z`, outer, inner, d_: d, n };
}
const mirrorPath = (d) => `<g transform="matrix(-1 0 0 1 600 0)">${d}</g>`;

const TOP_SHAPES = {
  'tee': { sleeve: 'short', neck: 'crew' },
  'tee-oversized': { sleeve: 'short', neck: 'crew', w: 165, drop: true, hemY: 650 },
  'tee-long-boat': { sleeve: 'long', neck: 'boat', w: 140, hemY: 600 },
  'tee-crop': { sleeve: 'short', neck: 'crew', w: 128, hemY: 450, sw: 122 },
  'tee-sport': { sleeve: 'short', neck: 'crew', panels: true },
  'shirt': { sleeve: 'long', neck: 'collar', placket: 'buttons', pocket: 'chest', hemY: 665, curvedHem: true, cuff: true },
  'blouse': { sleeve: 'long', neck: 'collar', placket: 'hidden', w: 140, hemY: 610, curvedHem: true, cuff: true, soft: true },
  'shirt-short': { sleeve: 'short', neck: 'collar', placket: 'buttons', pocket: 'chest', hemY: 640, w: 150 },
  'cardigan': { sleeve: 'long', neck: 'open-v', placket: 'cardigan', rib: true, w: 140, hemY: 590, cable: true },
  'knit': { sleeve: 'long', neck: 'crew', rib: true, knit: true },
  'knit-vest': { sleeve: 'none', neck: 'v', rib: true, knit: true, w: 150, hemY: 610 },
  'turtleneck': { sleeve: 'long', neck: 'turtle', rib: true, knit: true, w: 132, hemY: 610 },
  'vneck': { sleeve: 'long', neck: 'v', rib: true, knit: true },
  'sweater-oversized': { sleeve: 'long', neck: 'crew', rib: true, knit: true, w: 170, drop: true, hemY: 640 },
  'sweatshirt': { sleeve: 'long', neck: 'crew', rib: true, raglan: true, w: 155 },
  'halfzip': { sleeve: 'long', neck: 'stand', placket: 'halfzip', rib: true, w: 150 },
  'hoodie': { sleeve: 'long', neck: 'hood', rib: true, pocket: 'kangaroo', w: 158 },
  'hoodie-crop': { sleeve: 'long', neck: 'hood', rib: true, w: 150, hemY: 470 },
  'hoodie-zip': { sleeve: 'long', neck: 'hood', rib: true, placket: 'zip', pocket: 'sides', w: 152 },
  'tank': { sleeve: 'none', neck: 'scoop', body: 'tank', w: 120, hemY: 560 },
  'camisole': { sleeve: 'none', neck: 'cami', body: 'cami', w: 128, hemY: 560, soft: true },
  'muscle-tank': { sleeve: 'none', neck: 'crew', body: 'muscle', w: 140, hemY: 650 },
};

function drawTop(pen, cfg, art) {
  const w = cfg.w ?? 145;
  const hemY = cfg.hemY ?? 640;
  const sy = cfg.drop ? 188 : 170;
  const sw = cfg.sw ?? (cfg.drop ? w + 8 : w - 10);
  const neckW = cfg.neck === 'boat' ? 78 : cfg.neck === 'hood' ? 52 : 46;
  const NL = [C - neckW, 150];
  const SP = [C - sw, sy];
  const AP = [C - w, sy + (cfg.drop ? 150 : 130)];
  const H = [C - w + (cfg.soft ? -6 : 4), hemY];
  const paths = [];
  let out = '';
  const body = [];
  const sleeveless = cfg.sleeve === 'none';

  // body outline
  let bodyD;
  if (cfg.body === 'tank' || cfg.body === 'cami') {
    const strapX = cfg.body === 'cami' ? C - 78 : C - 70;
    const strapW = cfg.body === 'cami' ? 6 : 34;
    const topY = cfg.body === 'cami' ? 250 : 150;
    const A = [C - w, 300];
    bodyD =
      `M${pt([strapX, topY])} L${pt([strapX - strapW, topY])} Q${pt([strapX - strapW - 10, 265])} ${pt(A)} ` +
      `Q${pt([C - w - 8, 430])} ${pt(H)} Q${pt([C, hemY + 10])} ${pt(mp(H))} Q${pt([C + w + 8, 430])} ${pt(mp(A))} ` +
      `Q${pt([mirrorX(strapX - strapW - 10), 265])} ${pt([mirrorX(strapX - strapW), topY])} L${pt([mirrorX(strapX), topY])} ` +
      (cfg.body === 'cami'
        ? `L${pt([C + 40, 262])} Q${pt([C, 300])} ${pt([C - 40, 262])} Z`
        : `Q${pt([C, 280])} ${pt([strapX, topY])} Z`);
    if (cfg.body === 'cami') {
      const strapL = `M${pt([strapX - 3, topY])} L${pt([C - 62, 130])}`;
      out += pen.line(strapL, ink(pen.base), 5) + pen.line(`M${pt([mirrorX(strapX - 3), topY])} L${pt([C + 62, 130])}`, ink(pen.base), 5);
    }
  } else {
    const deepArm = cfg.body === 'muscle' || sleeveless;
    const A = deepArm ? [C - w, sy + (cfg.body === 'muscle' ? 190 : 150)] : AP;
    const S = deepArm ? [C - (cfg.body === 'muscle' ? 92 : sw - 18), sy + 4] : SP;
    const armCurve = deepArm ? ` Q${pt([S[0] + 10, A[1] - 20])} ${pt(A)}` : ` L${pt(A)}`;
    const armCurveR = deepArm ? ` Q${pt([mirrorX(S[0] + 10), A[1] - 20])} ${pt(mp(S))}` : ` L${pt(mp(S))}`;
    const hem = cfg.curvedHem
      ? ` Q${pt([C - w / 2, hemY + 34])} ${pt([C, hemY + 6])} Q${pt([C + w / 2, hemY + 34])} ${pt(mp(H))}`
      : ` Q${pt([C, hemY + 8])} ${pt(mp(H))}`;
    bodyD =
      `M${pt(NL)} L${pt(S)}${armCurve} Q${pt([A[0] - 4, (A[1] + hemY) / 2])} ${pt(H)}${hem} ` +
      `Q${pt([mirrorX(A[0] - 4), (A[1] + hemY) / 2])} ${pt(mp(A))}${armCurveR} L${pt(mp(NL))} Q${pt([C, 168])} ${pt(NL)} Z`;
  }
  body.push(bodyD);

  // sleeves
  let sleeve = null;
  if (cfg.sleeve === 'long') sleeve = sleevePath(SP, AP, [cfg.drop ? -0.24 : -0.2, 1], cfg.drop ? 330 : 372, cfg.drop ? 34 : 30);
  if (cfg.sleeve === 'short') sleeve = sleevePath(SP, AP, [-0.82, 0.62], cfg.drop ? 92 : 98, 46);

  // hood lies behind the body
  if (cfg.neck === 'hood') {
    const hd = `M${pt([C - 112, 190])} C${pt([C - 150, 120])} ${pt([C - 120, 40])} ${pt([C, 38])} C${pt([C + 120, 40])} ${pt([C + 150, 120])} ${pt([C + 112, 190])} Z`;
    out += pen.shape(hd) + pen.shadow(`M${pt([C - 80, 170])} C${pt([C - 100, 100])} ${pt([C - 70, 66])} ${pt([C, 64])} C${pt([C + 70, 66])} ${pt([C + 100, 100])} ${pt([C + 80, 170])} Z`, 0.3);
    paths.push(hd);
  }

  if (sleeve) {
    out += pen.shape(sleeve.d) + mirrorPath(pen.shape(sleeve.d));
    paths.push(sleeve.d);
    // a fold line and a cuff on each sleeve
    const { outer, inner, d_, n } = sleeve;
    const mid = [(SP[0] + AP[0]) / 2, (SP[1] + AP[1]) / 2];
    const fold = `M${pt([mid[0] + d_[0] * 120 - n[0] * 4, mid[1] + d_[1] * 120 - n[1] * 4])} q${f(d_[0] * 60 + n[0] * 6)} ${f(d_[1] * 60 + n[1] * 6)} ${f(d_[0] * 110)} ${f(d_[1] * 110)}`;
    if (cfg.sleeve === 'long') out += pen.line(fold, seam(pen.base), 2) + mirrorPath(pen.line(fold, seam(pen.base), 2));
    const bandLen = cfg.rib ? 30 : cfg.cuff ? 36 : 0;
    if (bandLen) {
      const o2 = [outer[0] - d_[0] * bandLen, outer[1] - d_[1] * bandLen];
      const i2 = [inner[0] - d_[0] * bandLen, inner[1] - d_[1] * bandLen];
      const band = `M${pt(o2)} L${pt(outer)} L${pt(inner)} L${pt(i2)} Z`;
      let ribs = '';
      if (cfg.rib) {
        for (let k = 1; k < 6; k++) {
          const t = k / 6;
          const a = [o2[0] + (i2[0] - o2[0]) * t, o2[1] + (i2[1] - o2[1]) * t];
          const b = [outer[0] + (inner[0] - outer[0]) * t, outer[1] + (inner[1] - outer[1]) * t];
          ribs += pen.line(`M${pt(a)} L${pt(b)}`, seam(pen.base), 1.5);
        }
      } else ribs = el('circle', { cx: f((o2[0] + outer[0] + i2[0] + inner[0]) / 4 + n[0] * 14), cy: f((o2[1] + outer[1] + i2[1] + inner[1]) / 4 + n[1] * 14), r: 3.5, fill: shade(pen.base, 0.5), stroke: ink(pen.base), 'stroke-width': 1 });
      const g = pen.shape(band) + ribs;
      out += g + mirrorPath(g);
    } else if (cfg.sleeve === 'short') {
      const hemLine = `M${pt([outer[0] + d_[0] * -14, outer[1] + d_[1] * -14])} L${pt([inner[0] + d_[0] * -14, inner[1] + d_[1] * -14])}`;
      out += pen.stitch(hemLine) + mirrorPath(pen.stitch(hemLine));
    }
    if (cfg.panels) {
      const stripe = `M${pt([SP[0] + 12, SP[1] + 6])} L${pt([(outer[0] + inner[0]) / 2, (outer[1] + inner[1]) / 2 - 6])}`;
      out += pen.line(stripe, pen.trim, 7) + mirrorPath(pen.line(stripe, pen.trim, 7));
    }
  }

  out += pen.shape(bodyD);
  paths.push(bodyD);

  // sport side panels
  if (cfg.panels) {
    const panel = `M${pt([AP[0] + 2, AP[1] + 6])} Q${pt([AP[0] + 26, 450])} ${pt([H[0] + 28, hemY - 2])} L${pt([H[0] + 2, hemY - 1])} Q${pt([AP[0] - 3, 450])} ${pt([AP[0] + 2, AP[1] + 6])} Z`;
    out += pen.fill(panel, pen.trim, { 'stroke-width': 1.5 }) + mirrorPath(pen.fill(panel, pen.trim, { 'stroke-width': 1.5 }));
  }

  // raglan seams
  if (cfg.raglan && sleeve) {
    const r = `M${pt([NL[0] + 8, 160])} Q${pt([C - w + 30, 230])} ${pt([AP[0] + 2, AP[1] - 2])}`;
    out += pen.line(r, ink(pen.base), 2.5) + mirrorPath(pen.line(r, ink(pen.base), 2.5));
  } else if (sleeve) {
    const armhole = `M${pt([SP[0] + 1, SP[1] + 2])} Q${pt([SP[0] + 10, (SP[1] + AP[1]) / 2])} ${pt([AP[0] + 1, AP[1] - 1])}`;
    out += pen.stitch(armhole) + mirrorPath(pen.stitch(armhole));
  }

  // hem band or hem stitch
  const hw = w - 2;
  if (cfg.rib) {
    const band = `M${pt([C - hw + 5, hemY - 34])} L${pt([C + hw - 5, hemY - 34])} L${pt([C + hw - 2, hemY + 2])} Q${pt([C, hemY + 8])} ${pt([C - hw + 2, hemY + 2])} Z`;
    out += pen.shape(band);
    for (let x = C - hw + 18; x < C + hw - 10; x += 13) out += pen.line(`M${f(x)} ${f(hemY - 30)} L${f(x)} ${f(hemY + 1)}`, seam(pen.base), 1.4);
  } else if (!cfg.curvedHem) {
    out += pen.stitch(`M${pt([H[0] + 6, hemY - 14])} Q${pt([C, hemY - 6])} ${pt([mirrorX(H[0] + 6), hemY - 14])}`);
  }

  // knit texture
  if (cfg.knit) {
    for (let x = C - w + 26; x < C + w - 20; x += 22) {
      out += pen.line(`M${f(x)} ${f(sy + 60)} L${f(x)} ${f(hemY - 40)}`, seam(pen.base), 1.2, { 'stroke-opacity': 0.45, 'stroke-dasharray': '4 6' });
    }
  }
  if (cfg.cable) {
    for (const x of [C - 70, C + 70]) {
      let d = `M${f(x)} 230`;
      for (let y = 230; y < hemY - 50; y += 40) d += ` q14 10 0 20 q-14 10 0 20`;
      out += pen.line(d, seam(pen.base), 5, { 'stroke-opacity': 0.8 });
    }
  }

  // neck
  const inside = shade(pen.base, luma(pen.base) < 0.12 ? 0.1 : -0.45);
  if (cfg.neck === 'crew' || cfg.neck === 'boat' || cfg.neck === 'scoop') {
    const dip = cfg.neck === 'boat' ? 172 : cfg.neck === 'scoop' ? 235 : 195;
    const nl = cfg.body === 'tank' ? [C - 70, 150] : NL;
    out += pen.fill(`M${pt(nl)} Q${pt([C, 128])} ${pt(mp(nl))} Q${pt([C, dip + 14])} ${pt(nl)} Z`, inside, { 'stroke-width': 2 });
    const band = `M${pt(nl)} Q${pt([C, dip + 14])} ${pt(mp(nl))}`;
    out += pen.line(band, ink(pen.base), cfg.neck === 'boat' ? 9 : 13) + pen.line(band, cfg.rib || cfg.panels ? shade(pen.base, -0.08) : pen.base, cfg.neck === 'boat' ? 5 : 9);
    if (cfg.panels) out += pen.line(band, pen.trim, 4);
  } else if (cfg.neck === 'v' || cfg.neck === 'open-v') {
    const bottom = cfg.neck === 'open-v' ? hemY - 40 : 265;
    out += pen.fill(`M${pt(NL)} Q${pt([C, 128])} ${pt(mp(NL))} L${pt([C, bottom])} Z`, inside, { 'stroke-width': 2 });
    const v = `M${pt(NL)} L${pt([C, bottom])} L${pt(mp(NL))}`;
    out += pen.line(v, ink(pen.base), 14) + pen.line(v, shade(pen.base, -0.06), 10);
  } else if (cfg.neck === 'turtle') {
    const t = `M${pt([C - 58, 162])} L${pt([C - 54, 92])} Q${pt([C, 80])} ${pt([C + 54, 92])} L${pt([C + 58, 162])} Q${pt([C, 180])} ${pt([C - 58, 162])} Z`;
    out += pen.shape(t) + pen.fill(`M${pt([C - 54, 92])} Q${pt([C, 80])} ${pt([C + 54, 92])} Q${pt([C, 104])} ${pt([C - 54, 92])} Z`, inside, { 'stroke-width': 2 });
    for (let x = C - 44; x <= C + 44; x += 12) out += pen.line(`M${f(x)} 104 L${f(x * 1.0)} 166`, seam(pen.base), 1.4);
    out += pen.line(`M${pt([C - 57, 128])} Q${pt([C, 140])} ${pt([C + 57, 128])}`, ink(pen.base), 2.5);
    paths.push(t);
  } else if (cfg.neck === 'collar') {
    out += pen.fill(`M${pt(NL)} Q${pt([C, 128])} ${pt(mp(NL))} L${pt([C, 200])} Z`, inside, { 'stroke-width': 2 });
    const wing = cfg.soft
      ? `M${pt([C - 46, 146])} Q${pt([C - 60, 190])} ${pt([C - 40, 228])} Q${pt([C - 16, 214])} ${pt([C, 200])} L${pt([C - 6, 160])} Z`
      : `M${pt([C - 48, 140])} L${pt([C - 66, 222])} L${pt([C - 4, 204])} L${pt([C - 10, 160])} Z`;
    out += pen.shape(wing) + mirrorPath(pen.shape(wing));
    out += pen.stitch(cfg.soft ? `M${pt([C - 46, 156])} Q${pt([C - 54, 190])} ${pt([C - 40, 218])}` : `M${pt([C - 50, 154])} L${pt([C - 60, 212])}`);
    out += mirrorPath(pen.stitch(cfg.soft ? `M${pt([C - 46, 156])} Q${pt([C - 54, 190])} ${pt([C - 40, 218])}` : `M${pt([C - 50, 154])} L${pt([C - 60, 212])}`));
    if (!cfg.soft) out += el('circle', { cx: C - 56, cy: 212, r: 3, fill: shade(pen.base, 0.5), stroke: ink(pen.base), 'stroke-width': 1 }) + el('circle', { cx: C + 56, cy: 212, r: 3, fill: shade(pen.base, 0.5), stroke: ink(pen.base), 'stroke-width': 1 });
  } else if (cfg.neck === 'stand') {
    const s = `M${pt([C - 50, 148])} L${pt([C - 50, 112])} Q${pt([C, 102])} ${pt([C + 50, 112])} L${pt([C + 50, 148])} Q${pt([C, 162])} ${pt([C - 50, 148])} Z`;
    out += pen.shape(s) + pen.fill(`M${pt([C - 50, 112])} Q${pt([C, 102])} ${pt([C + 50, 112])} Q${pt([C, 122])} ${pt([C - 50, 112])} Z`, inside, { 'stroke-width': 2 });
  } else if (cfg.neck === 'hood') {
    const lip = `M${pt([C - 104, 186])} C${pt([C - 96, 120])} ${pt([C - 40, 150])} ${pt([C, 176])} C${pt([C + 40, 150])} ${pt([C + 96, 120])} ${pt([C + 104, 186])} Q${pt([C, 250])} ${pt([C - 104, 186])} Z`;
    out += pen.shape(lip) + pen.stitch(`M${pt([C - 92, 190])} Q${pt([C, 242])} ${pt([C + 92, 190])}`);
    if (cfg.placket !== 'zip') {
      for (const s of [-1, 1]) {
        out += pen.line(`M${f(C + s * 22)} 214 q${f(s * 6)} 50 ${f(s * 2)} 100`, pen.trim, 5);
        out += el('rect', { x: f(C + s * 24 - 4), y: 310, width: 8, height: 16, rx: 2, fill: shade(pen.trim, -0.3) });
      }
    }
  }

  // fronts
  if (cfg.placket === 'buttons') {
    out += pen.line(`M${C - 14} 204 L${C - 14} ${hemY + 2}`, seam(pen.base), 2) + pen.line(`M${C + 14} 204 L${C + 14} ${hemY + 2}`, seam(pen.base), 2);
    for (let y = 226; y < hemY - 10; y += 64) out += el('circle', { cx: C, cy: y, r: 5.5, fill: shade(pen.base, 0.55), stroke: ink(pen.base), 'stroke-width': 1.5 });
  } else if (cfg.placket === 'hidden') {
    out += pen.line(`M${C + 10} 204 L${C + 10} ${hemY + 4}`, seam(pen.base), 2);
  } else if (cfg.placket === 'cardigan') {
    out += pen.line(`M${C - 10} 280 L${C - 10} ${hemY - 2}`, ink(pen.base), 3);
    for (let y = 300; y < hemY - 40; y += 56) out += el('circle', { cx: C + 2, cy: y, r: 7, fill: '#F8F4EC', stroke: ink(pen.base), 'stroke-width': 1.5 });
  } else if (cfg.placket === 'zip' || cfg.placket === 'halfzip') {
    const end = cfg.placket === 'zip' ? hemY + 2 : 330;
    const start = cfg.placket === 'zip' ? 205 : 104;
    out += pen.line(`M${C} ${start} L${C} ${end}`, ink(pen.base), 6) + pen.line(`M${C} ${start} L${C} ${end}`, pen.trim, 3, { 'stroke-dasharray': '3 3' });
    out += el('rect', { x: C - 6, y: start + 10, width: 12, height: 26, rx: 3, fill: pen.trim, stroke: ink(pen.base), 'stroke-width': 1.5 });
  }
  if (cfg.pocket === 'chest') {
    const p = `M${C + 50} 268 L${C + 110} 268 L${C + 110} 330 L${C + 80} 342 L${C + 50} 330 Z`;
    out += pen.shape(p, { 'stroke-width': 2 }) + pen.stitch(`M${C + 50} 278 L${C + 110} 278`);
  } else if (cfg.pocket === 'kangaroo') {
    const p = `M${C - 95} 470 L${C + 95} 470 L${C + 120} 590 L${C - 120} 590 Z`;
    out += pen.shape(p, { 'stroke-width': 2.5 }) + pen.stitch(`M${C - 88} 478 L${C - 112} 582`) + pen.stitch(`M${C + 88} 478 L${C + 112} 582`);
  } else if (cfg.pocket === 'sides') {
    out += pen.line(`M${C - 110} 470 L${C - 80} 580`, ink(pen.base), 3) + pen.line(`M${C + 110} 470 L${C + 80} 580`, ink(pen.base), 3);
  }

  // print or logo
  if (art.pattern === 'print') {
    if (art.shape === 'sweatshirt') {
      out += el('g', { transform: `translate(${C + 58} 262)` },
        el('circle', { r: 16, fill: 'none', stroke: pen.trim, 'stroke-width': 4 }) + el('path', { d: 'M-8 4 L0 -8 L8 4', fill: 'none', stroke: pen.trim, 'stroke-width': 4, 'stroke-linejoin': 'round' }));
    } else {
      out += el('circle', { cx: C, cy: 330, r: 62, fill: pen.trim });
      out += el('path', { d: `M${C - 62} 350 q15 -14 31 0 t31 0 t31 0 t31 0 L${C + 62} 392 L${C - 62} 392 Z`, fill: pen.base, 'fill-opacity': 0.85 });
      out += el('path', { d: `M${C - 86} 424 L${C + 86} 424`, stroke: pen.trim, 'stroke-width': 8, 'stroke-linecap': 'round' });
      out += el('path', { d: `M${C - 56} 446 L${C + 56} 446`, stroke: pen.trim, 'stroke-width': 6, 'stroke-linecap': 'round', 'stroke-opacity': 0.7 });
    }
  }

  // soft folds and shading
  if (!sleeveless) {
    out += pen.shadow(`M${pt([AP[0] + 4, AP[1] + 4])} q24 40 12 110 q-4 -60 -12 -110 Z`, 0.12);
    out += mirrorPath(pen.shadow(`M${pt([AP[0] + 4, AP[1] + 4])} q24 40 12 110 q-4 -60 -12 -110 Z`, 0.12));
  }
  if (cfg.soft) out += pen.light(`M${C - 40} 300 q-20 120 10 260 q6 -130 -10 -260 Z`, 0.22) + pen.light(`M${C + 50} 320 q-14 100 6 200 q6 -100 -6 -200 Z`, 0.16);
  out += pen.wash(paths);
  return out;
}

// --- bottoms -----------------------------------------------------------------

const BOTTOM_SHAPES = {
  'slacks': { hemY: 740, hip: 132, outer: 108, inner: 22, crease: true, pockets: 'slant', loops: true },
  'slacks-wide': { hemY: 740, hip: 140, outer: 150, inner: 14, crease: true, pockets: 'slant', loops: true, high: true },
  'chino': { hemY: 735, hip: 134, outer: 112, inner: 20, pockets: 'slant', loops: true },
  'joggers': { hemY: 720, hip: 136, outer: 92, inner: 30, elastic: true, cuffs: true, stripe: true, pockets: 'slant' },
  'cargo': { hemY: 740, hip: 142, outer: 124, inner: 18, pockets: 'slant', loops: true, cargo: true },
  'jeans-straight': { hemY: 740, hip: 132, outer: 110, inner: 20, pockets: 'jeans', loops: true, denim: true },
  'jeans-wide': { hemY: 740, hip: 136, outer: 148, inner: 14, pockets: 'jeans', loops: true, denim: true, high: true },
  'jeans-skinny': { hemY: 735, hip: 124, outer: 84, inner: 34, pockets: 'jeans', loops: true, denim: true, high: true },
  'jeans-tapered': { hemY: 735, hip: 140, outer: 98, inner: 26, pockets: 'jeans', loops: true, denim: true },
  'shorts-chino': { hemY: 430, hip: 138, outer: 142, inner: 10, pockets: 'slant', loops: true, short: true },
  'shorts-denim': { hemY: 380, hip: 136, outer: 146, inner: 4, pockets: 'jeans', loops: true, denim: true, short: true, frayed: true },
  'shorts-sport': { hemY: 410, hip: 140, outer: 150, inner: 8, elastic: true, stripe: true, short: true, slit: true },
  'shorts-drawstring': { hemY: 400, hip: 140, outer: 150, inner: 6, elastic: true, short: true, drawstring: true },
};

function drawBottom(pen, cfg) {
  const top = cfg.high ? 90 : 110;
  const ww = 118;
  const bandH = cfg.elastic ? 44 : 36;
  const hemY = cfg.hemY;
  const hipY = cfg.short ? 250 : 270;
  const crotchY = cfg.short ? hemY - 110 : 350;
  // left leg hem: outer x = C - (inner gap + leg width), inner x = C - inner gap
  const legW = cfg.outer;
  const HO = [C - cfg.inner - legW, hemY];
  const HI = [C - cfg.inner, hemY];
  const W = [C - ww, top];
  const HP = [C - cfg.hip, hipY];
  const d =
    `M${pt(W)} L${pt(mp(W))} Q${pt([C + cfg.hip + 2, top + 60])} ${pt(mp(HP))} ` +
    `Q${pt([mirrorX((HP[0] + HO[0]) / 2) + 6, (hipY + hemY) / 2])} ${pt(mp(HO))} L${pt(mp(HI))} L${pt([C + 4, crotchY])} ` +
    `Q${pt([C, crotchY - 12])} ${pt([C - 4, crotchY])} L${pt(HI)} L${pt(HO)} ` +
    `Q${pt([(HP[0] + HO[0]) / 2 - 6, (hipY + hemY) / 2])} ${pt(HP)} Q${pt([C - cfg.hip - 2, top + 60])} ${pt(W)} Z`;
  let out = pen.shape(d);
  const paths = [d];
  const st = cfg.denim ? pen.trim : seam(pen.base);

  // waistband
  const band = `M${pt(W)} L${pt(mp(W))} L${pt([C + ww + 2, top + bandH])} L${pt([C - ww - 2, top + bandH])} Z`;
  out += pen.shape(band);
  if (cfg.elastic) {
    for (let x = C - ww + 10; x < C + ww - 6; x += 10) out += pen.line(`M${x} ${top + 6} l0 ${bandH - 12}`, seam(pen.base), 1.2);
  } else {
    out += pen.stitch(`M${C - ww + 4} ${top + bandH - 7} L${C + ww - 4} ${top + bandH - 7}`, st);
    out += el('circle', { cx: C, cy: top + bandH / 2, r: 6, fill: cfg.denim ? '#B8925A' : shade(pen.base, -0.3), stroke: ink(pen.base), 'stroke-width': 1.5 });
  }
  if (cfg.loops) for (const x of [C - ww + 22, C - 60, C + 60, C + ww - 22]) out += pen.fill(`M${x - 5} ${top - 2} h10 v${bandH + 6} h-10 Z`, pen.cloth(), { 'stroke-width': 1.5 });
  if (cfg.drawstring || cfg.elastic) {
    for (const s of [-1, 1]) out += pen.line(`M${C + s * 12} ${top + bandH - 4} q${s * 10} 40 ${s * 4} 80`, pen.trim, 4.5);
  }
  // fly
  if (!cfg.elastic) {
    out += pen.line(`M${C} ${top + bandH} L${C} ${crotchY - 30}`, ink(pen.base), 2.5);
    out += pen.stitch(`M${C + 24} ${top + bandH + 2} L${C + 24} ${crotchY - 60} Q${C + 24} ${crotchY - 36} ${C + 2} ${crotchY - 30}`, st);
  }
  // pockets
  if (cfg.pockets === 'slant') {
    const p = `M${C - ww + 24} ${top + bandH} L${C - cfg.hip + 6} ${hipY - 20}`;
    out += pen.line(p, ink(pen.base), 2.5) + mirrorPath(pen.line(p, ink(pen.base), 2.5));
  } else if (cfg.pockets === 'jeans') {
    const p = `M${C - ww + 16} ${top + bandH} Q${C - ww + 30} ${top + bandH + 70} ${C - cfg.hip + 4} ${top + bandH + 78}`;
    const g = pen.line(p, ink(pen.base), 2.5) + pen.stitch(p.replace(/M(\S+) (\S+)/, (m, x, y) => `M${+x + 10} ${y}`), st);
    out += g + mirrorPath(g);
    out += pen.fill(`M${C + ww - 62} ${top + bandH + 8} h36 v30 h-36 Z`, 'none', { stroke: st, 'stroke-dasharray': '6 4', 'stroke-width': 2 });
    for (const x of [C - ww + 18, C + ww - 18]) out += el('circle', { cx: x, cy: top + bandH + 6, r: 4, fill: '#B8925A' });
  }
  // legs: crease, folds, outer seam
  const legLine = (x1, y1, x2, y2) => `M${f(x1)} ${f(y1)} L${f(x2)} ${f(y2)}`;
  const lc = [(C - cfg.hip + C - cfg.inner) / 2, hipY];
  const hc = [(HO[0] + HI[0]) / 2, hemY];
  if (cfg.crease) {
    const cr = legLine(lc[0] + 10, top + bandH + 10, hc[0], hemY - 4);
    out += pen.line(cr, seam(pen.base), 2) + mirrorPath(pen.line(cr, seam(pen.base), 2));
  }
  if (cfg.stripe) {
    const sd = `M${pt([HP[0] + 6, hipY - 60])} Q${pt([(HP[0] + HO[0]) / 2, (hipY + hemY) / 2])} ${pt([HO[0] + 8, hemY - 4])}`;
    out += pen.line(sd, pen.trim, 7) + mirrorPath(pen.line(sd, pen.trim, 7));
  }
  if (!cfg.short) {
    const knee = `M${f(hc[0] - 24)} ${f(hemY * 0.62)} q20 -10 40 4`;
    out += pen.line(knee, seam(pen.base), 2, { 'stroke-opacity': 0.7 }) + mirrorPath(pen.line(knee, seam(pen.base), 2, { 'stroke-opacity': 0.7 }));
  }
  if (cfg.cargo) {
    const p = `M${HO[0] + 12} 420 h80 v96 h-80 Z`;
    const flap = `M${HO[0] + 8} 410 h88 v26 h-88 Z`;
    const g = pen.shape(p, { 'stroke-width': 2.5 }) + pen.shape(flap, { 'stroke-width': 2.5 }) + pen.stitch(`M${HO[0] + 18} 446 h68`);
    out += g + mirrorPath(g);
  }
  if (cfg.cuffs) {
    const cuff = `M${pt([HO[0] + 4, hemY - 40])} L${pt([HI[0] - 2, hemY - 40])} L${pt(HI)} L${pt(HO)} Z`;
    let g = pen.shape(cuff);
    for (let x = HO[0] + 12; x < HI[0] - 4; x += 10) g += pen.line(`M${x} ${hemY - 36} l0 32`, seam(pen.base), 1.3);
    out += g + mirrorPath(g);
  } else if (cfg.frayed) {
    let fr = '';
    for (let x = HO[0] + 6; x < HI[0]; x += 8) fr += `M${x} ${hemY} l-2 10 `;
    out += pen.line(fr, shade(pen.base, 0.45), 2) + mirrorPath(pen.line(fr, shade(pen.base, 0.45), 2));
    out += pen.stitch(`M${HO[0] + 4} ${hemY - 16} L${HI[0] - 4} ${hemY - 16}`, shade(pen.base, 0.35));
  } else {
    const h = `M${HO[0] + 4} ${hemY - 16} L${HI[0] - 4} ${hemY - 16}`;
    out += pen.stitch(h, st) + mirrorPath(pen.stitch(h, st));
  }
  if (cfg.slit) {
    const s = `M${pt([HO[0] + 2, hemY])} l14 -30 l12 30`;
    out += pen.fill(s, shade(pen.base, -0.4), { 'stroke-width': 2 }) + mirrorPath(pen.fill(s, shade(pen.base, -0.4), { 'stroke-width': 2 }));
  }
  // crotch folds
  out += pen.shadow(`M${C - 6} ${crotchY + 2} q-30 40 -40 ${cfg.short ? 60 : 120} q20 -40 40 -${cfg.short ? 60 : 120} Z`, 0.1);
  out += pen.wash(paths);
  return out;
}

const SKIRT_SHAPES = {
  'skirt-pleated': { hemY: 640, hem: 210, pleats: 14 },
  'skirt-aline': { hemY: 420, hem: 188 },
  'skirt-denim': { hemY: 400, hem: 150, denim: true },
  'skirt-slip': { hemY: 720, hem: 175, drape: true },
};

function drawSkirt(pen, cfg) {
  const top = 110;
  const ww = 118;
  const bandH = cfg.drape ? 16 : 36;
  const { hemY, hem } = cfg;
  let hemPath = `Q${pt([C, hemY + 18])} ${pt([C - hem, hemY])}`;
  if (cfg.pleats) {
    hemPath = '';
    const step = (2 * hem) / cfg.pleats;
    for (let i = cfg.pleats - 1; i >= 0; i--) hemPath += `L${pt([C - hem + i * step + step / 2, hemY + (i % 2 ? 8 : 16)])} L${pt([C - hem + i * step, hemY + 10])} `;
  }
  const d =
    `M${pt([C - ww, top])} L${pt([C + ww, top])} Q${pt([C + ww + 18, top + 100])} ${pt([C + hem, hemY])} ${hemPath} ` +
    `Q${pt([C - ww - 18, top + 100])} ${pt([C - ww, top])} Z`;
  let out = pen.shape(d);
  const paths = [d];
  const st = cfg.denim ? pen.trim : seam(pen.base);
  if (cfg.pleats) {
    const step = (2 * hem) / cfg.pleats;
    const stepTop = (2 * ww) / cfg.pleats;
    for (let i = 1; i < cfg.pleats; i++) {
      const x1 = C - ww + i * stepTop;
      const x2 = C - hem + i * step;
      out += pen.line(`M${f(x1)} ${top + bandH} L${f(x2)} ${hemY + 10}`, seam(pen.base), 2);
      if (i % 2) out += pen.shadow(`M${f(x1)} ${top + bandH} L${f(x2)} ${hemY + 10} L${f(x2 + step)} ${hemY + 10} L${f(x1 + stepTop)} ${top + bandH} Z`, 0.08);
    }
  }
  if (cfg.drape) {
    for (const [x, c] of [[-60, -30], [10, 40], [70, 110]]) {
      out += pen.light(`M${C + x} ${top + 60} q${c / 3} ${(hemY - top) / 2} ${c} ${hemY - top - 70} q-10 -${(hemY - top) / 2} ${-c + 8} -${hemY - top - 70} Z`, 0.2);
    }
    out += pen.shadow(`M${C - 20} ${top + 120} q-20 ${hemY / 3} -10 ${hemY - top - 140} q10 -${hemY / 3} 10 -${hemY - top - 140} Z`, 0.12);
  }
  const band = `M${pt([C - ww, top])} L${pt([C + ww, top])} L${pt([C + ww + 2, top + bandH])} L${pt([C - ww - 2, top + bandH])} Z`;
  out += pen.shape(band);
  if (cfg.denim) {
    out += pen.stitch(`M${C - ww + 4} ${top + bandH - 7} L${C + ww - 4} ${top + bandH - 7}`, st);
    for (const x of [C - ww + 22, C - 60, C + 60, C + ww - 22]) out += pen.fill(`M${x - 5} ${top - 2} h10 v${bandH + 6} h-10 Z`, pen.cloth(), { 'stroke-width': 1.5 });
    out += el('circle', { cx: C, cy: top + bandH / 2, r: 6, fill: '#B8925A' });
    out += pen.line(`M${C} ${top + bandH} L${C} ${hemY - 60}`, ink(pen.base), 2.5);
    out += pen.stitch(`M${C + 22} ${top + bandH + 2} L${C + 22} ${top + 120} Q${C + 22} ${top + 140} ${C + 2} ${top + 146}`, st);
    const p = `M${C - ww + 16} ${top + bandH} Q${C - ww + 30} ${top + bandH + 66} ${C - ww - 8} ${top + bandH + 76}`;
    out += pen.line(p, ink(pen.base), 2.5) + mirrorPath(pen.line(p, ink(pen.base), 2.5));
    out += pen.fill(`M${C - 4} ${hemY + 6} L${C + 8} ${hemY - 50} L${C + 20} ${hemY + 6} Z`, shade(pen.base, -0.45), { 'stroke-width': 2 });
    out += pen.stitch(`M${C - hem + 10} ${hemY - 10} Q${C} ${hemY + 4} ${C + hem - 10} ${hemY - 10}`, st);
  } else {
    out += pen.stitch(`M${C - hem + 12} ${hemY - 12} Q${C} ${hemY + 4} ${C + hem - 12} ${hemY - 12}`);
  }
  out += pen.wash(paths);
  return out;
}

// --- accessories ---------------------------------------------------------------

function drawAccessory(pen, shape) {
  const b = pen.base;
  const t = pen.trim;
  const o = ink(b);
  const S = (d, fill = b, w = 3) => el('path', { d, fill, stroke: o, 'stroke-width': w, 'stroke-linejoin': 'round', 'stroke-linecap': 'round' });
  const L = (d, stroke, w = 3, extra = {}) => el('path', { d, fill: 'none', stroke, 'stroke-width': w, 'stroke-linecap': 'round', 'stroke-linejoin': 'round', ...extra });
  const circle = (cx, cy, r, fill, extra = {}) => el('circle', { cx, cy, r, fill, stroke: o, 'stroke-width': 2, ...extra });
  const gloss = (d, op = 0.35) => el('path', { d, fill: '#fff', 'fill-opacity': op });

  const shoe = (dx, dy, scale, body) => el('g', { transform: `translate(${dx} ${dy}) scale(${scale})` }, body);
  switch (shape) {
    case 'sneaker': {
      const one =
        S('M60 300 Q60 220 130 200 L250 170 Q300 160 330 200 L420 250 Q500 270 520 300 L520 330 L60 330 Z') +
        S('M55 325 L525 325 L525 355 Q520 370 500 370 L80 370 Q55 370 55 350 Z', '#F4F3EF') +
        L('M60 342 L520 342', seam('#F4F3EF'), 2, { 'stroke-dasharray': '7 5' }) +
        S('M250 172 Q300 162 330 200 L340 230 Q300 214 262 220 Z', shade(b, -0.08), 2) +
        L('M270 200 L380 255 M282 222 L360 262 M300 190 L330 250 M320 196 L300 262', t, 4) +
        S('M462 270 Q505 285 518 305 L518 325 L470 325 Z', shade(b, -0.1), 2) +
        el('circle', { cx: 140, cy: 250, r: 10, fill: t, 'fill-opacity': 0.8 });
      return shoe(0, 250, 1, el('g', { transform: 'translate(34 -64) scale(0.92)' }, one)) + shoe(0, 250, 1, one);
    }
    case 'runner': {
      const one =
        S('M70 300 Q80 220 150 210 L260 180 Q320 168 350 210 L440 250 Q510 268 525 300 L525 320 L70 320 Z') +
        S('M60 315 L530 315 Q540 360 500 372 L100 372 Q55 368 60 330 Z', t) +
        S('M60 350 L530 350 Q528 368 500 372 L100 372 Q62 370 60 350 Z', shade(b, -0.2), 2) +
        L('M130 290 Q260 240 440 300', t, 10) +
        L('M280 200 L360 250 M292 222 L350 260', shade(b, 0.5), 4) +
        S('M80 300 Q70 240 120 222 L150 260 Z', shade(b, -0.15), 2);
      return shoe(0, 250, 1, el('g', { transform: 'translate(34 -64) scale(0.92)' }, one)) + shoe(0, 250, 1, one);
    }
    case 'loafer': {
      const one =
        S('M70 320 Q70 250 150 238 L300 222 Q420 214 500 262 Q535 285 530 320 Z') +
        S('M62 318 L538 318 L536 338 L66 338 Z', shade(b, -0.45), 2) +
        S('M300 224 Q420 214 500 262 Q470 280 420 276 Q340 270 300 258 Z', shade(b, 0.1), 2) +
        S('M330 260 L430 262 L426 282 L334 280 Z', shade(b, -0.15), 2) +
        el('ellipse', { cx: 380, cy: 271, rx: 20, ry: 5, fill: shade(b, -0.55) }) +
        L('M300 250 Q410 242 500 276', seam(b), 2, { 'stroke-dasharray': '6 4' }) +
        gloss('M150 250 Q220 240 280 236 Q220 256 160 262 Z', 0.25);
      return shoe(0, 250, 1, el('g', { transform: 'translate(34 -56) scale(0.92)' }, one)) + shoe(0, 250, 1, one);
    }
    case 'chelsea': {
      const one =
        S('M90 330 L100 120 Q102 96 130 96 L250 96 Q270 96 272 120 L276 220 Q380 230 480 270 Q530 292 530 330 Z') +
        S('M170 100 L240 100 L250 228 Q210 240 170 228 Z', t, 2) +
        L('M182 110 L186 222 M198 110 L200 226 M214 110 L214 228 M230 110 L230 226', shade(t, -0.2), 2) +
        S('M82 326 L536 326 L534 352 L84 352 Z', shade(b, -0.3), 2) +
        S('M82 326 L160 326 L160 362 L86 362 Z', shade(b, -0.35), 2) +
        S('M120 92 L150 92 L150 60 Q135 52 120 60 Z', shade(b, 0.1), 2) +
        gloss('M360 250 Q440 262 500 290 Q430 282 370 266 Z', 0.22);
      return shoe(0, 200, 1, el('g', { transform: 'translate(44 -40) scale(0.92)' }, one)) + shoe(0, 200, 1, one);
    }
    case 'heel': {
      const one =
        S('M100 300 Q150 250 220 250 L310 280 Q400 300 470 296 Q520 296 520 318 Q510 334 470 334 L300 334 Q240 330 200 310 Q160 300 150 330 L130 330 Z') +
        S('M112 300 L132 300 L128 420 L116 420 Z', shade(b, -0.2), 2) +
        S('M130 330 L150 330 Q200 310 300 334 L470 334 L468 344 L300 344 Q220 334 150 340 Z', shade(b, -0.45), 2) +
        L('M150 236 Q180 200 230 206 Q250 220 236 254', shade(b, -0.1), 9) +
        circle(232, 214, 7, '#D4AF37') +
        gloss('M350 296 Q420 304 480 300 Q420 314 360 306 Z', 0.25);
      return shoe(0, 200, 1, el('g', { transform: 'translate(40 -50) scale(0.92)' }, one)) + shoe(0, 200, 1, one);
    }
    case 'tote': {
      return (
        L('M210 340 Q210 120 300 120 Q390 120 390 340', t, 20) + L('M210 340 Q210 120 300 120 Q390 120 390 340', shade(t, 0.25), 12) +
        S('M120 300 L480 300 L510 680 Q510 700 490 700 L110 700 Q90 700 90 680 Z') +
        L('M118 330 L482 330', seam(b), 2, { 'stroke-dasharray': '7 5' }) +
        el('rect', { x: 195, y: 296, width: 30, height: 50, fill: t }) + el('rect', { x: 375, y: 296, width: 30, height: 50, fill: t }) +
        S('M230 440 L370 440 L370 560 L230 560 Z', shade(b, -0.08), 2) +
        el('path', { d: 'M92 680 L110 300 L160 300 L140 700 Z', fill: '#000', 'fill-opacity': 0.07 })
      );
    }
    case 'crossbody': {
      return (
        L('M150 430 Q110 100 300 80 Q490 100 450 430', shade(b, -0.25), 10) +
        S('M140 380 L460 380 Q475 380 475 396 L475 640 Q475 660 455 660 L145 660 Q125 660 125 640 L125 396 Q125 380 140 380 Z') +
        S('M128 384 L472 384 L472 520 Q300 560 128 520 Z', shade(b, -0.08), 2.5) +
        L('M140 396 L460 396 L460 512 Q300 548 140 512 Z', seam(b), 2, { 'stroke-dasharray': '7 5' }) +
        el('rect', { x: 280, y: 520, width: 40, height: 26, rx: 5, fill: t, stroke: ink(t), 'stroke-width': 2 }) +
        el('rect', { x: 132, y: 372, width: 22, height: 28, rx: 4, fill: t }) + el('rect', { x: 446, y: 372, width: 22, height: 28, rx: 4, fill: t }) +
        gloss('M150 560 Q160 620 200 640 L160 640 Q140 630 140 600 Z', 0.18)
      );
    }
    case 'backpack': {
      return (
        S('M190 180 Q190 120 300 120 Q410 120 410 180', 'none', 12) +
        S('M150 250 Q150 170 230 160 L370 160 Q450 170 450 250 L460 680 Q460 710 430 710 L170 710 Q140 710 140 680 Z') +
        S('M170 250 Q180 190 300 186 Q420 190 430 250 Q300 232 170 250 Z', shade(b, -0.12), 2) +
        S('M190 460 L410 460 L420 660 Q420 680 400 680 L200 680 Q180 680 180 660 Z', shade(b, 0.06), 2.5) +
        L('M196 500 L404 500', t, 6) + el('rect', { x: 380, y: 490, width: 14, height: 24, rx: 3, fill: shade(t, 0.4) }) +
        L('M176 260 Q300 240 424 260', t, 6) + el('rect', { x: 408, y: 250, width: 14, height: 24, rx: 3, fill: shade(t, 0.4) }) +
        el('rect', { x: 270, y: 372, width: 60, height: 34, rx: 6, fill: shade(b, 0.2), stroke: o, 'stroke-width': 2 }) +
        el('path', { d: 'M142 680 L150 250 L200 250 L190 710 Z', fill: '#000', 'fill-opacity': 0.08 })
      );
    }
    case 'mini-bag': {
      let chain = '';
      for (let i = 0; i < 22; i++) {
        const a = Math.PI * (i / 21);
        const x = 300 - Math.cos(a) * 150;
        const y = 400 - Math.sin(a) * 260;
        chain += el('ellipse', { cx: f(x), cy: f(y), rx: 9, ry: 6, fill: 'none', stroke: t, 'stroke-width': 4, transform: `rotate(${f((a * 180) / Math.PI - 90)} ${f(x)} ${f(y)})` });
      }
      let quilt = '';
      for (let k = -4; k <= 6; k++) quilt += L(`M${150 + k * 45} 420 l120 180`, seam(b), 1.8) + L(`M${450 - k * 45} 420 l-120 180`, seam(b), 1.8);
      const clip = pen.uid('bag');
      pen.defs.push(el('clipPath', { id: clip }, el('rect', { x: 152, y: 402, width: 296, height: 196, rx: 26 })));
      return (
        chain +
        S('M176 400 L424 400 Q450 400 450 426 L450 574 Q450 600 424 600 L176 600 Q150 600 150 574 L150 426 Q150 400 176 400 Z') +
        el('g', { 'clip-path': `url(#${clip})` }, quilt) +
        S('M150 430 Q150 400 176 400 L424 400 Q450 400 450 430 L450 480 Q300 520 150 480 Z', shade(b, 0.06), 2.5) +
        el('rect', { x: 282, y: 484, width: 36, height: 24, rx: 4, fill: t, stroke: ink(t), 'stroke-width': 2 })
      );
    }
    case 'cap': {
      return (
        S('M130 470 Q130 250 300 236 Q470 250 470 470 Z') +
        S('M110 470 Q300 420 490 470 Q500 520 470 560 Q300 520 130 560 Q100 520 110 470 Z', shade(b, -0.12)) +
        L('M140 530 Q300 490 460 530', seam(b), 2, { 'stroke-dasharray': '7 5' }) +
        L('M300 240 L300 470 M215 262 Q200 360 210 462 M385 262 Q400 360 390 462', seam(b), 2) +
        circle(300, 240, 10, b) +
        el('path', { d: 'M262 350 h76 v40 h-76 Z', fill: t, 'fill-opacity': 0.9 }) +
        gloss('M160 440 Q170 320 250 270 Q200 340 190 440 Z', 0.14)
      );
    }
    case 'bucket': {
      return (
        S('M70 520 Q300 440 530 520 Q540 580 300 590 Q60 580 70 520 Z', shade(b, -0.08)) +
        S('M175 500 L190 300 Q300 260 410 300 L425 500 Q300 520 175 500 Z') +
        S('M185 300 Q300 260 415 300 Q300 320 185 300 Z', shade(b, -0.1), 2) +
        L('M90 530 Q300 468 510 530 M110 550 Q300 492 490 550 M130 566 Q300 514 470 566', seam(b), 2, { 'stroke-dasharray': '7 5' }) +
        L('M182 440 Q300 460 418 440', seam(b), 2) +
        gloss('M200 480 L210 320 Q230 310 240 312 L230 490 Z', 0.14)
      );
    }
    case 'beanie': {
      let ribs = '';
      for (let x = 160; x <= 440; x += 16) ribs += L(`M${x} 470 L${x} 600`, seam(b), 2);
      return (
        S('M160 480 Q150 220 300 200 Q450 220 440 480 Z') +
        S('M140 460 L460 460 L462 600 Q300 620 138 600 Z', shade(b, -0.06)) + ribs +
        L('M200 450 Q190 300 240 240 M300 450 L300 210 M400 450 Q410 300 360 240', seam(b), 2, { 'stroke-opacity': 0.6 }) +
        el('rect', { x: 270, y: 500, width: 60, height: 36, rx: 4, fill: '#F4F1EA', stroke: o, 'stroke-width': 1.5 })
      );
    }
    case 'watch-metal':
    case 'watch-leather': {
      const metal = shape === 'watch-metal';
      const strap = b;
      const dial = metal ? t : '#F7F4EC';
      const caseCol = metal ? b : pen.trim;
      let links = '';
      if (metal) for (let y = 110; y < 690; y += 30) if (y < 300 || y > 500) links += L(`M252 ${y} L348 ${y}`, shade(b, -0.35), 2);
      return (
        S(`M250 90 L350 90 L346 300 L254 300 Z`, strap) + S(`M254 500 L346 500 L350 710 L250 710 Z`, strap) + links +
        (metal ? '' : L('M262 110 L262 290 M338 110 L338 290 M262 510 L262 690 M338 510 L338 690', seam(b), 2, { 'stroke-dasharray': '6 5' }) + el('rect', { x: 276, y: 600, width: 48, height: 12, rx: 6, fill: shade(b, -0.5) })) +
        circle(300, 400, 120, caseCol, { 'stroke-width': 3 }) +
        circle(300, 400, 100, dial, { 'stroke-width': 2 }) +
        [...Array(12)].map((_, i) => {
          const a = (i / 12) * Math.PI * 2;
          const r1 = i % 3 ? 88 : 80;
          return L(`M${f(300 + Math.sin(a) * r1)} ${f(400 - Math.cos(a) * r1)} L${f(300 + Math.sin(a) * 94)} ${f(400 - Math.cos(a) * 94)}`, metal ? '#E8EAED' : '#2B2B2E', i % 3 ? 2 : 4);
        }).join('') +
        L('M300 400 L300 338 M300 400 L346 420', metal ? '#F2F3F5' : '#2B2B2E', 5) + circle(300, 400, 6, caseCol) +
        el('rect', { x: 418, y: 386, width: 16, height: 28, rx: 4, fill: caseCol, stroke: o, 'stroke-width': 2 }) +
        gloss('M230 340 Q260 300 320 296 Q270 320 244 370 Z', 0.3)
      );
    }
    case 'necklace-pearl':
    case 'necklace-chain': {
      const chain = shape === 'necklace-chain';
      let links = '';
      const n = chain ? 34 : 60;
      for (let i = 0; i <= n; i++) {
        const a = Math.PI * (0.08 + 0.84 * (i / n));
        const x = 300 - Math.cos(a) * 190;
        const y = 200 + Math.sin(a) * 300;
        if (chain) links += el('ellipse', { cx: f(x), cy: f(y), rx: 12, ry: 7, fill: 'none', stroke: ink(b), 'stroke-width': 7, transform: `rotate(${f((a * 180) / Math.PI)} ${f(x)} ${f(y)})` }) + el('ellipse', { cx: f(x), cy: f(y), rx: 12, ry: 7, fill: 'none', stroke: b, 'stroke-width': 4, transform: `rotate(${f((a * 180) / Math.PI)} ${f(x)} ${f(y)})` });
        else links += el('circle', { cx: f(x), cy: f(y), r: 2.6, fill: b });
      }
      const pendant = chain
        ? ''
        : L('M300 500 L300 540', b, 3) + circle(300, 520, 10, b) + circle(300, 572, 36, pen.trim, { stroke: '#D9D1C2' }) + gloss('M284 556 Q292 546 306 546 Q294 556 290 570 Z', 0.7);
      const clasp = el('circle', { cx: f(300 - Math.cos(Math.PI * 0.08) * 190), cy: f(200 + Math.sin(Math.PI * 0.08) * 300), r: 7, fill: 'none', stroke: b, 'stroke-width': 3 });
      return links + pendant + clasp;
    }
    case 'bangle': {
      return (
        el('ellipse', { cx: 300, cy: 420, rx: 190, ry: 120, fill: 'none', stroke: ink(b), 'stroke-width': 40 }) +
        el('ellipse', { cx: 300, cy: 420, rx: 190, ry: 120, fill: 'none', stroke: b, 'stroke-width': 34 }) +
        el('path', { d: 'M140 380 Q200 310 320 302', fill: 'none', stroke: '#fff', 'stroke-opacity': 0.55, 'stroke-width': 8, 'stroke-linecap': 'round' }) +
        el('path', { d: 'M470 470 Q400 540 300 542', fill: 'none', stroke: '#000', 'stroke-opacity': 0.15, 'stroke-width': 12, 'stroke-linecap': 'round' }) +
        circle(488, 410, 15, b) + circle(488, 440, 15, b)
      );
    }
    case 'beads': {
      let beads = '';
      for (let i = 0; i < 18; i++) {
        const a = (i / 18) * Math.PI * 2;
        const x = 300 + Math.cos(a) * 180;
        const y = 420 + Math.sin(a) * 110;
        const gold = i === 4 || i === 13;
        beads += circle(f(x), f(y), gold ? 18 : 28, gold ? t : i % 3 ? b : shade(b, -0.2)) + gloss(`M${f(x - 14)} ${f(y - 6)} q4 -12 16 -14 q-8 8 -10 16 Z`, 0.45);
      }
      return el('ellipse', { cx: 300, cy: 420, rx: 180, ry: 110, fill: 'none', stroke: '#6B6B6B', 'stroke-width': 2 }) + beads;
    }
    case 'glasses-horn':
    case 'sunglasses': {
      const sun = shape === 'sunglasses';
      const lens = sun ? pen.trim : '#DDE9F2';
      const rim = sun ? 7 : 18;
      const L1 = sun
        ? el('circle', { cx: 195, cy: 400, r: 92, fill: lens, 'fill-opacity': sun ? 0.92 : 0.4, stroke: b, 'stroke-width': rim })
        : el('rect', { x: 95, y: 320, width: 190, height: 150, rx: 44, fill: lens, 'fill-opacity': 0.45, stroke: b, 'stroke-width': rim });
      const R1 = sun
        ? el('circle', { cx: 405, cy: 400, r: 92, fill: lens, 'fill-opacity': 0.92, stroke: b, 'stroke-width': rim })
        : el('rect', { x: 315, y: 320, width: 190, height: 150, rx: 44, fill: lens, 'fill-opacity': 0.45, stroke: b, 'stroke-width': rim });
      const outline = sun
        ? ''
        : el('rect', { x: 86, y: 311, width: 208, height: 168, rx: 52, fill: 'none', stroke: ink(b), 'stroke-width': 2 }) + el('rect', { x: 306, y: 311, width: 208, height: 168, rx: 52, fill: 'none', stroke: ink(b), 'stroke-width': 2 });
      const tort = sun ? '' : L('M110 330 Q140 322 170 330 M340 330 Q380 322 420 332 M490 380 L500 420', pen.trim, 6, { 'stroke-opacity': 0.8 });
      return (
        L('M92 360 L40 340 L20 372', b, sun ? 6 : 12) + L('M508 360 L560 340 L580 372', b, sun ? 6 : 12) +
        L1 + R1 + outline + tort +
        L(sun ? 'M287 392 Q300 376 313 392' : 'M285 370 Q300 350 315 370', b, sun ? 6 : 14) +
        gloss(sun ? 'M140 360 Q160 330 200 324 Q168 346 156 380 Z' : 'M120 350 Q140 336 170 334 Q146 352 134 380 Z', sun ? 0.3 : 0.6) +
        gloss(sun ? 'M350 360 Q370 330 410 324 Q378 346 366 380 Z' : 'M340 350 Q360 336 390 334 Q366 352 354 380 Z', sun ? 0.3 : 0.6)
      );
    }
    case 'earrings-hoop': {
      const hoop = (cx) =>
        el('circle', { cx, cy: 420, r: 92, fill: 'none', stroke: ink(b), 'stroke-width': 24 }) +
        el('circle', { cx, cy: 420, r: 92, fill: 'none', stroke: b, 'stroke-width': 18 }) +
        el('path', { d: `M${cx - 80} 380 Q${cx - 60} 336 ${cx - 10} 330`, fill: 'none', stroke: '#fff', 'stroke-opacity': 0.55, 'stroke-width': 6, 'stroke-linecap': 'round' }) +
        L(`M${cx} 328 L${cx} 300`, '#C9CCD1', 4);
      return hoop(180) + hoop(420);
    }
    case 'earrings-pearl': {
      const drop = (cx) =>
        circle(cx, 300, 12, t) + L(`M${cx} 312 L${cx} 380`, t, 4) + circle(cx, 392, 10, t) +
        el('ellipse', { cx, cy: 468, rx: 46, ry: 56, fill: b, stroke: '#D9D1C2', 'stroke-width': 2 }) +
        gloss(`M${cx - 26} 450 q6 -26 30 -32 q-18 16 -20 40 Z`, 0.8) +
        el('path', { d: `M${cx + 30} 470 q-6 34 -36 46`, fill: 'none', stroke: '#000', 'stroke-opacity': 0.08, 'stroke-width': 8 });
      return drop(200) + drop(400);
    }
    default:
      throw new Error(`no drawing for accessory shape "${shape}"`);
  }
}

// --- model figures -------------------------------------------------------------

/** Tapered limb from a to b, round at both ends. */
function limb(a, b, wa, wb, fill, stroke) {
  const d = norm([b[0] - a[0], b[1] - a[1]]);
  const n = [-d[1], d[0]];
  const p = [
    [a[0] + n[0] * wa / 2, a[1] + n[1] * wa / 2],
    [b[0] + n[0] * wb / 2, b[1] + n[1] * wb / 2],
    [b[0] - n[0] * wb / 2, b[1] - n[1] * wb / 2],
    [a[0] - n[0] * wa / 2, a[1] - n[1] * wa / 2],
  ];
  return (
    el('path', { d: `M${pt(p[0])} L${pt(p[1])} A${f(wb / 2)} ${f(wb / 2)} 0 0 0 ${pt(p[2])} L${pt(p[3])} A${f(wa / 2)} ${f(wa / 2)} 0 0 0 ${pt(p[0])} Z`, fill, stroke, 'stroke-width': 2.5, 'stroke-linejoin': 'round' })
  );
}

function drawFigure(art) {
  const c = 270;
  const male = art.build === 'male';
  const skin = art.skin;
  const skinLine = shade(skin, -0.3);
  const cloth = art.base;
  const sw = male ? 96 : 82; // shoulder half-width
  const waistW = male ? 74 : 58;
  const hipW = male ? 80 : 86;
  const shY = 230;
  const waistY = 420;
  const hipY = 500;
  const armW = male ? [40, 32, 28] : [34, 27, 23];
  const legW = male ? [66, 50, 40] : [64, 46, 36];
  let out = el('ellipse', { cx: c, cy: 930, rx: 150, ry: 16, fill: '#000', 'fill-opacity': 0.1 });

  // arms: [shoulder, elbow, wrist] for the figure's right (viewer's left) and left
  const sL = [c - sw + 14, shY + 12];
  const sR = [c + sw - 14, shY + 12];
  const relaxed = (s, side) => [s, [s[0] + side * 16, 380], [s[0] + side * 24, 520]];
  const arms = {
    relaxed: [relaxed(sL, -1), relaxed(sR, 1)],
    'a-pose': [
      [sL, [sL[0] - 56, 360], [sL[0] - 112, 480]],
      [sR, [sR[0] + 56, 360], [sR[0] + 112, 480]],
    ],
    'hand-on-hip': [relaxed(sL, -1), [sR, [sR[0] + 78, 360], [c + hipW - 6, 466]]],
  }[art.pose];

  // long hair falls behind the shoulders
  if (!male) out += el('path', { d: `M${c - 56} 110 Q${c - 72} 230 ${c - 64} 270 Q${c} 284 ${c + 64} 270 Q${c + 72} 230 ${c + 56} 110 Z`, fill: art.hair });

  // legs
  const legs = [-1, 1].map((s) => [[c + s * (hipW - 38), hipY + 10], [c + s * 44, 710], [c + s * 42, 886]]);
  for (const [hip, knee, ankle] of legs) {
    out += limb(hip, knee, legW[0], legW[1], skin, skinLine) + limb(knee, ankle, legW[1], legW[2], skin, skinLine);
    out += el('ellipse', { cx: f(ankle[0] + (ankle[0] < c ? -8 : 8)), cy: 906, rx: 30, ry: 14, fill: shade(skin, -0.05), stroke: skinLine, 'stroke-width': 2.5 });
  }
  // torso
  const torso =
    `M${c - 20} 196 L${c - sw + 8} ${shY} Q${c - sw - 6} ${shY + 20} ${c - sw + 4} ${shY + 60} Q${c - waistW - 6} 330 ${c - waistW} ${waistY} ` +
    `Q${c - hipW - 6} 460 ${c - hipW} ${hipY + 30} L${c + hipW} ${hipY + 30} Q${c + hipW + 6} 460 ${c + waistW} ${waistY} ` +
    `Q${c + waistW + 6} 330 ${c + sw - 4} ${shY + 60} Q${c + sw + 6} ${shY + 20} ${c + sw - 8} ${shY} L${c + 20} 196 Z`;
  out += el('path', { d: torso, fill: skin, stroke: skinLine, 'stroke-width': 2.5, 'stroke-linejoin': 'round' });
  // neutral base layer: fitted top and shorts
  const top =
    `M${c - sw + 30} ${shY + 6} L${c - 34} ${shY} Q${c} ${shY + 40} ${c + 34} ${shY} L${c + sw - 30} ${shY + 6} Q${c + sw - 12} ${shY + 50} ${c + sw - 8} ${shY + 80} ` +
    `Q${c + waistW + 6} 330 ${c + waistW} ${waistY} L${c + waistW + 4} ${hipY - 40} L${c - waistW - 4} ${hipY - 40} L${c - waistW} ${waistY} Q${c - waistW - 6} 330 ${c - sw + 8} ${shY + 80} Q${c - sw + 12} ${shY + 50} ${c - sw + 30} ${shY + 6} Z`;
  out += el('path', { d: top, fill: cloth, stroke: shade(cloth, -0.3), 'stroke-width': 2.5, 'stroke-linejoin': 'round' });
  const shorts = `M${c - waistW - 4} ${hipY - 42} L${c + waistW + 4} ${hipY - 42} Q${c + hipW + 8} 520 ${c + hipW + 2} 610 L${c + 10} 610 L${c} 560 L${c - 10} 610 L${c - hipW - 2} 610 Q${c - hipW - 8} 520 ${c - waistW - 4} ${hipY - 42} Z`;
  out += el('path', { d: shorts, fill: shade(cloth, -0.22), stroke: shade(cloth, -0.45), 'stroke-width': 2.5, 'stroke-linejoin': 'round' });
  out += el('path', { d: `M${c - waistW - 2} ${hipY - 30} L${c + waistW + 2} ${hipY - 30}`, stroke: shade(cloth, -0.45), 'stroke-width': 2, 'stroke-dasharray': '6 5' });
  // arms over the torso
  for (const [s, e, w] of arms) {
    out += limb(s, e, armW[0], armW[1], skin, skinLine) + limb(e, w, armW[1], armW[2], skin, skinLine);
    out += el('ellipse', { cx: f(w[0]), cy: f(w[1] + 16), rx: male ? 17 : 15, ry: male ? 24 : 21, fill: skin, stroke: skinLine, 'stroke-width': 2.5 });
  }
  // neck and head
  out += el('path', { d: `M${c - 20} 160 L${c - 22} 206 Q${c} 222 ${c + 22} 206 L${c + 20} 160 Z`, fill: shade(skin, -0.08), stroke: skinLine, 'stroke-width': 2.5 });
  out += el('ellipse', { cx: c, cy: 122, rx: 44, ry: 54, fill: skin, stroke: skinLine, 'stroke-width': 2.5 });
  out += el('ellipse', { cx: c - 44, cy: 128, rx: 7, ry: 12, fill: skin, stroke: skinLine, 'stroke-width': 2 }) + el('ellipse', { cx: c + 44, cy: 128, rx: 7, ry: 12, fill: skin, stroke: skinLine, 'stroke-width': 2 });
  out += male
    ? el('path', { d: `M${c - 46} 120 Q${c - 52} 62 ${c} 60 Q${c + 54} 62 ${c + 46} 122 Q${c + 40} 92 ${c + 10} 88 Q${c - 30} 86 ${c - 46} 120 Z`, fill: art.hair })
    : el('path', { d: `M${c - 48} 136 Q${c - 56} 62 ${c} 62 Q${c + 56} 62 ${c + 48} 136 Q${c + 40} 96 ${c + 4} 84 Q${c - 20} 104 ${c - 48} 136 Z`, fill: art.hair });
  // shading: a soft shadow down the figure's left side
  out += el('path', { d: `M${c + waistW - 16} 300 Q${c + waistW + 2} 380 ${c + waistW - 4} ${waistY + 40} L${c + waistW - 20} ${waistY + 40} Q${c + waistW - 8} 380 ${c + waistW - 16} 300 Z`, fill: '#000', 'fill-opacity': 0.08 });
  return out;
}

// --- main ----------------------------------------------------------------------

function drawItem(item) {
  const { art } = item;
  if (art.shape === 'figure') return doc(540, 960, item.metadata.nameEn, '', drawFigure(art));
  const pen = new Pen(item.id, art.base, art.trim, art.pattern);
  let body;
  if (TOP_SHAPES[art.shape]) body = drawTop(pen, TOP_SHAPES[art.shape], art);
  else if (BOTTOM_SHAPES[art.shape]) body = drawBottom(pen, BOTTOM_SHAPES[art.shape]);
  else if (SKIRT_SHAPES[art.shape]) body = drawSkirt(pen, SKIRT_SHAPES[art.shape]);
  else body = drawAccessory(pen, art.shape);
  return doc(600, 800, item.metadata.nameEn, pen.defs.join(''), body);
}

async function main() {
  const onlyArg = process.argv.indexOf('--only');
  const only = onlyArg > 0 ? new Set(process.argv[onlyArg + 1].split(',')) : null;
  const { SEED_CATALOGUE } = await loadSeed();
  let count = 0;
  let bytes = 0;
  for (const item of SEED_CATALOGUE) {
    if (only && !only.has(item.id)) continue;
    // colourways and samples show the picture of the garment they are cut like
    if (path.basename(item.image, '.svg') !== item.id) continue;
    const file = path.join(assetsDir, item.image);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const text = drawItem(item);
    fs.writeFileSync(file, text);
    count++;
    bytes += text.length;
  }
  console.log(`[draw-garments] wrote ${count} pictures (${Math.round(bytes / 1024)} KiB) under ${path.relative(process.cwd(), assetsDir) || '.'}`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
