// GraphQL of the picture operations besides the fitting job: body measurement,
// style suggestion, fitting video and face filter. Each answers with
// `success` and, on failure, `error { code message }` (the video: `message`).
// Also declares the JsonValue scalar and the AiError type that the fitting
// module uses.
//
// Access: measurement, style suggestion and video need the operator's token;
// the face filter is called by the kiosk without one, so it is limited per
// calling address instead.
import { GraphQLScalarType, Kind } from 'graphql';
import type { App } from '../app.ts';
import { AttemptLimiter } from '../security.ts';
import { isTooManyPixels, PICTURE_TOO_LARGE } from '../pictureLimit.ts';
import { aiDelay, fail, loadPicture, PictureInputError, pictureSource, pictureWork, requireAccount, type AiContext } from './common.ts';
import { smoothPicture } from './faceFilter.ts';
import { MAX_HEIGHT_CM, measureBody, MIN_HEIGHT_CM } from './measure.ts';
import { ModelUnavailableError } from './vision.ts';
import { aspectOf, chooseLook, styleVariant } from './style.ts';
import { pictureToVideo, VideoUnavailableError } from './video.ts';

/** Name of the stand-in reported in `geminiModel`. */
export const STAND_IN_MODEL = 'vestora-reference-1';

export const typeDefs = /* GraphQL */ `
  "Any JSON value (object, list, text, number, boolean); answers only."
  scalar JsonValue

  type AiError {
    code: String!
    message: String!
  }

  extend type Mutation {
    measureBodyV2(imageUrl: String!, height: Int!, deviceId: String!, highQuality: Boolean): MeasureBodyPayload!
    styleSuggestion(
      garmentImage: String!
      modelImage: String
      layout: String
      customInstruction: String
      aspectRatio: String
      engine: String
      useWatermark: Boolean
      sessionId: String
    ): StyleSuggestionPayload!
    generateVideo(imageUrl: String!, sourceResultId: String!, highQuality: Boolean): GenerateVideoPayload!
    beautyFaceFilter(modelImage: String!, useWatermark: Boolean, sessionId: String, userId: String): BeautyFaceFilterPayload!
  }

  type MeasureBodyPayload {
    success: Boolean!
    measure: BodyMeasure
    "Milliseconds."
    processingTime: Float
    error: AiError
  }

  "Centimetres; keypoints in pixels of the measured picture."
  type BodyMeasure {
    height_cm: Float
    shoulder_length_cm: Float
    chest_circ_cm: Float
    waist_circ_cm: Float
    hip_circ_cm: Float
    arm_length_cm: Float
    leg_length_cm: Float
    torso_height_cm: Float
    image_size_px: MeasuredImageSize
    keypoints_px: BodyKeypoints
  }

  type MeasuredImageSize {
    image_width_px: Int!
    image_height_px: Int!
  }

  type BodyKeypoints {
    shoulder: KeypointPair!
    scapula: KeypointPair!
    waist: KeypointPair!
    hip: KeypointPair!
    arm: KeypointPair!
    leg: KeypointPair!
  }

  "One point [x, y], or for arm and leg a chain of points."
  type KeypointPair {
    left: JsonValue
    right: JsonValue
  }

  type PictureDimensions {
    width: Int!
    height: Int!
  }

  type StyleSuggestionItemsUsed {
    hasGarment: Boolean!
    hasModel: Boolean!
    panelCount: Int!
    layoutRows: Int!
    layoutColumns: Int!
  }

  type StyleSuggestionPayload {
    success: Boolean!
    resultId: String
    resultImageUrl: String
    geminiModel: String
    "Milliseconds."
    processingTime: Float
    dimensions: PictureDimensions
    itemsUsed: StyleSuggestionItemsUsed
    error: AiError
  }

  type GenerateVideoPayload {
    success: Boolean!
    message: String
    videoUrl: String
  }

  type BeautyFaceFilterPayload {
    success: Boolean!
    resultId: String
    resultImageUrl: String
    geminiModel: String
    dimensions: PictureDimensions
    "Milliseconds."
    processingTime: Float
    error: AiError
  }
`;

const JsonValue = new GraphQLScalarType({
  name: 'JsonValue',
  description: 'Any JSON value; answers only.',
  serialize: (value) => value,
  parseValue: () => {
    throw new TypeError('JsonValue is not accepted as input');
  },
  parseLiteral: (ast) => {
    throw new TypeError(`JsonValue is not accepted as input (${ast.kind === Kind.NULL ? 'null' : ast.kind})`);
  },
});

/** Face filter calls per calling address and minute. */
const FACE_FILTER_PER_MINUTE = 20;
const faceFilterLimiters = new WeakMap<App, AttemptLimiter>();

/** The error record of a failed operation: bad input keeps its code; anything else is logged. */
function errorOf(app: App, operation: string, error: unknown): { code: string; message: string } {
  if (error instanceof PictureInputError) return { code: error.code, message: error.message };
  app.config.log(`[ai] ${operation} failed: ${error instanceof Error ? error.message : String(error)}`);
  return { code: 'PROCESSING_FAILED', message: 'the picture could not be processed' };
}

/**
 * Runs picture work: a failure of the picture library (an undecodable or truncated
 * picture) becomes INVALID_PICTURE; programming errors and ffmpeg's failures go on.
 */
async function decoding<T>(what: string, work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof PictureInputError || error instanceof VideoUnavailableError || error instanceof ModelUnavailableError) throw error;
    if (isTooManyPixels(error)) throw new PictureInputError('PICTURE_TOO_LARGE', `${what}: ${PICTURE_TOO_LARGE}`);
    if (!(error instanceof Error) || error instanceof TypeError || error instanceof ReferenceError || error.message.startsWith('ffmpeg')) {
      throw error;
    }
    throw new PictureInputError('INVALID_PICTURE', `${what}: the picture could not be read (${error.message.split('\n')[0]})`);
  }
}

function layoutShape(layout: string | null | undefined): { panels: number; rows: number; columns: number } {
  const shape = { panels: 1, rows: 1, columns: 1 };
  if (!layout) return shape;
  try {
    const parsed = JSON.parse(layout) as { layout?: { rows?: unknown; columns?: unknown }; panels?: unknown };
    const whole = (v: unknown) => (Number.isInteger(v) && (v as number) >= 1 && (v as number) <= 12 ? (v as number) : 1);
    shape.rows = whole(parsed?.layout?.rows);
    shape.columns = whole(parsed?.layout?.columns);
    if (Array.isArray(parsed?.panels) && parsed.panels.length > 0) shape.panels = Math.min(12, parsed.panels.length);
  } catch {
    // An unreadable layout counts as one panel.
  }
  return shape;
}

const MAX_TEXT = 8192;

export const resolvers = {
  JsonValue,
  Mutation: {
    measureBodyV2: async (
      _: unknown,
      args: { imageUrl: string; height: number; deviceId: string; highQuality?: boolean | null },
      ctx: AiContext,
    ) => {
      const account = requireAccount(ctx);
      const started = Date.now();
      const refuse = (code: string, message: string) => ({ success: false, measure: null, processingTime: null, error: { code, message } });
      if (!args.deviceId || args.deviceId.length > 128) return refuse('DEVICE_ID_REQUIRED', 'a device id of 1-128 characters is required');
      if (!(args.height >= MIN_HEIGHT_CM && args.height <= MAX_HEIGHT_CM)) {
        return refuse('INVALID_HEIGHT', `height must lie between ${MIN_HEIGHT_CM} and ${MAX_HEIGHT_CM} cm`);
      }
      try {
        const picture = loadPicture(ctx.app.files, args.imageUrl, 'imageUrl');
        const measure = await decoding('imageUrl', () => pictureWork.run(() => measureBody(picture, args.height), `account ${account.id}`));
        await aiDelay(ctx.app);
        return { success: true, measure, processingTime: Date.now() - started, error: null };
      } catch (error) {
        const e = errorOf(ctx.app, 'measureBodyV2', error);
        return refuse(e.code, e.message);
      }
    },

    styleSuggestion: async (
      _: unknown,
      args: { garmentImage: string; modelImage?: string | null; layout?: string | null; customInstruction?: string | null; aspectRatio?: string | null; sessionId?: string | null },
      ctx: AiContext,
    ) => {
      const account = requireAccount(ctx);
      const started = Date.now();
      const refuse = (code: string, message: string) => ({
        success: false, resultId: null, resultImageUrl: null, geminiModel: null, processingTime: null, dimensions: null, itemsUsed: null,
        error: { code, message },
      });
      if ((args.layout?.length ?? 0) > MAX_TEXT || (args.customInstruction?.length ?? 0) > MAX_TEXT || (args.sessionId?.length ?? 0) > 128) {
        return refuse('INVALID_INPUT', 'layout and customInstruction take at most 8192 characters, sessionId 128');
      }
      try {
        const garment = loadPicture(ctx.app.files, args.garmentImage, 'garmentImage');
        // "<job code>-lookN": a look of a finished fitting is made from the fitting's own result.
        const session = args.sessionId ? /^(.+)-look([123])$/.exec(args.sessionId) : null;
        const job = session ? ctx.app.fitting.job(account.id, session[1]!) : undefined;
        const result = job && ctx.app.fitting.resultPicture(job);
        const given = args.modelImage ? loadPicture(ctx.app.files, args.modelImage, 'modelImage') : null;
        const model = result ?? given;
        const look = chooseLook(args.layout, args.sessionId);
        const made = await decoding('garmentImage or modelImage', () =>
          pictureWork.run(
            () => styleVariant({ model: model ?? garment, garment: model ? garment : null, look, aspect: aspectOf(args.aspectRatio) }),
            `account ${account.id}`,
          ),
        );
        await aiDelay(ctx.app);
        const key = ctx.app.files.save('style', 'jpg', made.picture);
        // The first look (or the first to arrive) becomes the job's suggestion.
        if (job && result) ctx.app.fitting.attach(job.id, 'style_suggestion_key', key, session![2] === '1');
        const shape = layoutShape(args.layout);
        return {
          success: true,
          resultId: key.slice(key.indexOf('/') + 1, key.lastIndexOf('.')),
          resultImageUrl: ctx.app.files.url(key),
          geminiModel: STAND_IN_MODEL,
          processingTime: Date.now() - started,
          dimensions: { width: made.width, height: made.height },
          itemsUsed: { hasGarment: true, hasModel: model !== null, panelCount: shape.panels, layoutRows: shape.rows, layoutColumns: shape.columns },
          error: null,
        };
      } catch (error) {
        const e = errorOf(ctx.app, 'styleSuggestion', error);
        return refuse(e.code, e.message);
      }
    },

    generateVideo: async (
      _: unknown,
      args: { imageUrl: string; sourceResultId: string; highQuality?: boolean | null },
      ctx: AiContext,
    ) => {
      const account = requireAccount(ctx);
      const refuse = (message: string) => ({ success: false, message, videoUrl: null });
      const job = ctx.app.fitting.job(account.id, args.sourceResultId);
      if (!job) return refuse('JOB_NOT_FOUND');
      // One video per fitting: asking again gives the one already made.
      if (job.video_key) return { success: true, message: null, videoUrl: ctx.app.files.url(job.video_key) };
      // The video recorded on a job is always made from that job's own result (the picture imageUrl names on the kiosk).
      const picture = ctx.app.fitting.resultPicture(job);
      // Refused by its bare code, which the kiosk explains to the shopper.
      if (!picture) return refuse('JOB_NOT_COMPLETED');
      try {
        pictureSource(ctx.app.files, args.imageUrl, 'imageUrl');
        const video = await decoding('imageUrl', () => pictureToVideo(picture, args.highQuality ?? false));
        await aiDelay(ctx.app);
        const key = ctx.app.files.save('video', 'mp4', video);
        ctx.app.fitting.attach(job.id, 'video_key', key, false);
        const stored = ctx.app.fitting.job(account.id, args.sourceResultId);
        return { success: true, message: null, videoUrl: ctx.app.files.url(stored?.video_key ?? key) };
      } catch (error) {
        if (error instanceof VideoUnavailableError) return refuse('VIDEO_UNAVAILABLE');
        const e = errorOf(ctx.app, 'generateVideo', error);
        return refuse(`${e.code}: ${e.message}`);
      }
    },

    beautyFaceFilter: async (_: unknown, args: { modelImage: string }, ctx: AiContext) => {
      const started = Date.now();
      const refuse = (code: string, message: string) => ({
        success: false, resultId: null, resultImageUrl: null, geminiModel: null, dimensions: null, processingTime: null,
        error: { code, message },
      });
      let limiter = faceFilterLimiters.get(ctx.app);
      if (!limiter) faceFilterLimiters.set(ctx.app, (limiter = new AttemptLimiter(FACE_FILTER_PER_MINUTE, 60_000)));
      const caller = ctx.remoteAddress ?? '';
      if (limiter.isBlocked(caller)) return refuse('TOO_MANY_REQUESTS', 'too many face filter requests; try again in a minute');
      limiter.fail(caller);
      try {
        const picture = loadPicture(ctx.app.files, args.modelImage, 'modelImage');
        const made = await decoding('modelImage', () => pictureWork.run(() => smoothPicture(picture), `address ${caller}`));
        await aiDelay(ctx.app);
        const key = ctx.app.files.save('face-filter', 'jpg', made.picture);
        return {
          success: true,
          resultId: key.slice(key.indexOf('/') + 1, key.lastIndexOf('.')),
          resultImageUrl: ctx.app.files.url(key),
          geminiModel: STAND_IN_MODEL,
          dimensions: { width: made.width, height: made.height },
          processingTime: Date.now() - started,
          error: null,
        };
      } catch (error) {
        const e = errorOf(ctx.app, 'beautyFaceFilter', error);
        return refuse(e.code, e.message);
      }
    },
  },
};
