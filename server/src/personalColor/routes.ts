// The personal-colour JSON API under /api/v2/personal-color-styling/:
//   POST analyze            {image, withGlasses?, deviceId?, jobFittingId?, measurements?, closetPhotoId?, analysisTime?}
//                           the answer's jobFittingId is the one sent, or else the analysis id: the
//                           kiosk sends it with the fittings that follow and with the card
//   GET  analysis/<id>
//   POST save-card-image    {image: PNG data URL, analysisId, jobFittingId?}
//                           the card becomes the personalColorCardUrl of the account's fitting
//                           jobs whose code or jobFittingId is this jobFittingId (else the analysis's)
//   GET  proxy-image?url=   pictures of our own file store only
// Every call needs the operator's token ("Authorization: Bearer …"). A
// refusal answers {success: false, message}; the kiosk shows the message.
import type http from 'node:http';
import sharp from 'sharp';
import type { App } from '../app.ts';
import { bearerToken } from '../graphql/auth.ts';
import { BodyTooLargeError, readBody } from '../body.ts';
import { pictureWork } from '../ai/common.ts';
import { FileStore } from '../files.ts';
import { isTooManyPixels, openPicture, PICTURE_TOO_LARGE } from '../pictureLimit.ts';
import { analysePicture, NoSkinError } from './analysis.ts';
import { decodeDataUrl, MAX_PICTURE_BYTES, PictureError, storedPictureKey } from './pictures.ts';
import { sampleModelSkin } from './sampleModels.ts';

export const API_PREFIX = '/api/v2/personal-color-styling/';

/** A data URL of the largest picture plus the other fields. */
const BODY_LIMIT = Math.ceil((MAX_PICTURE_BYTES * 4) / 3) + 64 * 1024;
const MAX_ID = 128;
const MAX_MEASUREMENTS_JSON = 16 * 1024;
/** Stored copies of analysed photos: enough for the result page and the card. */
const STORED_PHOTO_EDGE = 1280;
const MAX_CARD_EDGE = 8192;

class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

function send(res: http.ServerResponse, status: number, body: unknown, headers: Record<string, string>) {
  const payload = Buffer.from(JSON.stringify(body));
  res.writeHead(status, {
    ...headers,
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': String(payload.length),
    'Cache-Control': 'no-store',
  });
  res.end(payload);
}

function requireAccount(app: App, req: http.IncomingMessage) {
  const token = bearerToken(req.headers.authorization);
  if (!token) throw new ApiError(401, 'AUTH_REQUIRED');
  const result = app.accounts.authenticate(token);
  if (result === 'INVALID_TOKEN') throw new ApiError(401, 'INVALID_TOKEN');
  if (result.account.isSuspended) throw new ApiError(403, 'ACCOUNT_DISABLED');
  return result.account;
}

async function jsonBody(req: http.IncomingMessage): Promise<Record<string, unknown>> {
  let body: Buffer;
  try {
    body = await readBody(req, BODY_LIMIT);
  } catch (error) {
    if (error instanceof BodyTooLargeError) {
      throw new ApiError(413, `request body is larger than ${Math.round(BODY_LIMIT / (1024 * 1024))} MB`);
    }
    throw error;
  }
  let value: unknown;
  try {
    value = JSON.parse(body.toString('utf8'));
  } catch {
    throw new ApiError(400, 'request body must be a JSON object');
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new ApiError(400, 'request body must be a JSON object');
  }
  return value as Record<string, unknown>;
}

/** An optional short text field: absent, null and "" give null. */
function optionalId(body: Record<string, unknown>, name: string): string | null {
  const value = body[name];
  if (value === undefined || value === null || value === '') return null;
  if (typeof value === 'number' && Number.isSafeInteger(value)) return String(value);
  if (typeof value !== 'string' || value.length > MAX_ID) {
    throw new ApiError(400, `${name} must be a text of at most ${MAX_ID} characters`);
  }
  return value;
}

function requiredImage(body: Record<string, unknown>): string {
  const image = body.image;
  if (typeof image !== 'string' || image === '') {
    throw new ApiError(400, 'image is required: a data URL or the address of a picture stored on this server');
  }
  return image;
}

async function analyze(app: App, accountId: number, body: Record<string, unknown>) {
  const image = requiredImage(body);
  if (body.withGlasses !== undefined && typeof body.withGlasses !== 'boolean') {
    throw new ApiError(400, 'withGlasses must be true or false');
  }
  const deviceId = optionalId(body, 'deviceId');
  const jobFittingId = optionalId(body, 'jobFittingId');
  const closetPhotoId = optionalId(body, 'closetPhotoId');
  const measurements = body.measurements ?? undefined;
  if (measurements !== undefined) {
    if (typeof measurements !== 'object' || Array.isArray(measurements)) {
      throw new ApiError(400, 'measurements must be an object');
    }
    if (JSON.stringify(measurements).length > MAX_MEASUREMENTS_JSON) throw new ApiError(400, 'measurements are too large');
  }
  const analysisTime = body.analysisTime ?? null;
  if (analysisTime !== null && (typeof analysisTime !== 'number' || !Number.isFinite(analysisTime) || analysisTime < 0)) {
    throw new ApiError(400, 'analysisTime must be a number of 0 or more');
  }

  let picture: Buffer;
  let storedKey: string | undefined;
  if (image.startsWith('data:')) {
    picture = decodeDataUrl(image);
  } else {
    storedKey = storedPictureKey(app.files, image);
    picture = app.files.read(storedKey)!;
  }
  let result;
  try {
    result = await pictureWork.run(() => analysePicture(picture, sampleModelSkin(storedKey)), `account ${accountId}`);
  } catch (error) {
    if (error instanceof NoSkinError) throw new ApiError(422, error.message);
    if (isTooManyPixels(error)) throw new ApiError(413, `image: ${PICTURE_TOO_LARGE}`);
    throw new ApiError(400, 'image could not be decoded as a picture');
  }
  if (!storedKey) {
    // Keep an upright, metadata-free copy of a sent photo for the result page and the card.
    const copy = await openPicture(picture)
      .rotate()
      .resize({ width: STORED_PHOTO_EDGE, height: STORED_PHOTO_EDGE, fit: 'inside', withoutEnlargement: true })
      .flatten({ background: '#ffffff' })
      .jpeg({ quality: 85 })
      .toBuffer();
    storedKey = app.files.save('personal-color', 'jpg', copy);
  }
  const analysis = app.personalColor.add({
    accountId,
    deviceId,
    jobFittingId,
    closetPhotoId,
    imageKey: storedKey,
    result,
    measurements,
    analysisTime: analysisTime as number | null,
  });
  return {
    success: true,
    result: analysis.result,
    analysisId: analysis.id,
    poseImageUrl: app.files.url(analysis.imageKey),
    jobFittingId: analysis.jobFittingId,
  };
}

function ownAnalysis(app: App, accountId: number, id: unknown) {
  const analysis = typeof id === 'string' ? app.personalColor.get(id) : undefined;
  if (!analysis || analysis.accountId !== accountId) throw new ApiError(404, 'Analysis not found');
  return analysis;
}

async function saveCard(app: App, accountId: number, body: Record<string, unknown>) {
  const image = requiredImage(body);
  if (body.analysisId === undefined || body.analysisId === null || body.analysisId === '') {
    throw new ApiError(400, 'analysisId is required');
  }
  const analysis = ownAnalysis(app, accountId, body.analysisId);
  const jobFittingId = optionalId(body, 'jobFittingId');
  if (!image.startsWith('data:')) throw new ApiError(400, 'image must be a PNG data URL');
  const png = decodeDataUrl(image, { pngOnly: true });
  let meta;
  try {
    meta = await sharp(png).metadata();
  } catch {
    throw new ApiError(400, 'image could not be decoded as a picture');
  }
  if (meta.format !== 'png' || !meta.width || !meta.height) throw new ApiError(400, 'image could not be decoded as a picture');
  if (meta.width > MAX_CARD_EDGE || meta.height > MAX_CARD_EDGE) {
    throw new ApiError(400, `the card may be at most ${MAX_CARD_EDGE} pixels on each side`);
  }
  // Only the picture is kept: decoded (within the pixel bound) and written anew,
  // so bytes hidden after it or in its metadata are never stored or served.
  let clean: Buffer;
  try {
    clean = await openPicture(png).png().toBuffer();
  } catch (error) {
    if (isTooManyPixels(error)) throw new ApiError(413, `image: ${PICTURE_TOO_LARGE}`);
    throw new ApiError(400, 'image could not be decoded as a picture');
  }
  const key = app.files.save('personal-color-cards', 'png', clean);
  app.personalColor.setCard(analysis.id, key, jobFittingId);
  app.fitting.linkPersonalColorCard(accountId, jobFittingId ?? analysis.jobFittingId, key);
  return { success: true, imageUrl: app.files.url(key) };
}

const PROXY_IMAGE = /\.(png|jpe?g|webp|svg)$/;

function proxyImage(app: App, url: URL, res: http.ServerResponse, cors: Record<string, string>, head: boolean) {
  const address = url.searchParams.get('url');
  if (!address) throw new ApiError(400, 'url is required');
  const key = app.files.keyOf(address);
  if (!key || !PROXY_IMAGE.test(key)) {
    throw new ApiError(403, 'Only pictures stored on this server can be loaded through the proxy');
  }
  const bytes = app.files.read(key);
  if (!bytes) throw new ApiError(404, 'Image not found');
  res.writeHead(200, {
    ...cors,
    'Content-Type': FileStore.mediaType(key),
    'Content-Length': String(bytes.length),
    'Cache-Control': 'private, max-age=3600',
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'",
  });
  res.end(head ? undefined : bytes);
}

/**
 * Answers a request under API_PREFIX. `corsHeaders` are the headers that let
 * the calling origin read the answer (empty for an origin not allowed).
 */
export async function handlePersonalColor(
  app: App,
  req: http.IncomingMessage,
  res: http.ServerResponse,
  url: URL,
  corsHeaders: Record<string, string>,
): Promise<void> {
  const cors = { ...corsHeaders };
  if (req.method === 'OPTIONS') {
    if (cors['Access-Control-Allow-Origin']) {
      cors['Access-Control-Allow-Methods'] = 'GET, POST, OPTIONS';
      cors['Access-Control-Allow-Headers'] = 'Content-Type, Accept, Authorization, x-client-type';
      cors['Access-Control-Max-Age'] = '600';
    }
    res.writeHead(204, cors);
    res.end();
    return;
  }
  const route = url.pathname.slice(API_PREFIX.length);
  const method = req.method === 'HEAD' ? 'GET' : req.method;
  try {
    const expected =
      route === 'analyze' || route === 'save-card-image' ? 'POST'
        : route === 'proxy-image' || /^analysis\/[^/]+$/.test(route) ? 'GET'
          : undefined;
    if (!expected) throw new ApiError(404, 'Not found');
    if (method !== expected) {
      cors['Allow'] = expected === 'GET' ? 'GET, HEAD' : 'POST';
      throw new ApiError(405, `Use ${expected} for this address`);
    }
    const account = requireAccount(app, req);
    if (route === 'proxy-image') {
      proxyImage(app, url, res, cors, req.method === 'HEAD');
      return;
    }
    let answer: unknown;
    if (route === 'analyze') answer = await analyze(app, account.id, await jsonBody(req));
    else if (route === 'save-card-image') answer = await saveCard(app, account.id, await jsonBody(req));
    else {
      let id: string;
      try {
        id = decodeURIComponent(route.slice('analysis/'.length));
      } catch {
        throw new ApiError(404, 'Analysis not found');
      }
      const analysis = ownAnalysis(app, account.id, id);
      answer = {
        success: true,
        result: { analysisId: analysis.id, analysis: analysis.result, poseImageUrl: app.files.url(analysis.imageKey) },
      };
    }
    send(res, 200, answer, cors);
  } catch (error) {
    if (error instanceof ApiError || error instanceof PictureError) {
      // A refusal before the body was read: close, so that the rest of it is not taken as a next request.
      if (!req.complete) cors['Connection'] = 'close';
      send(res, error.status, { success: false, message: error.message }, cors);
      return;
    }
    throw error;
  }
}
