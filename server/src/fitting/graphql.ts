// GraphQL of the virtual fitting jobs: submit (virtualFittingV5), status,
// the job list (a finished job's result and the device's recent durations)
// and timeline events. Every operation needs the operator's token and sees
// only the jobs of its account. Uses the JsonValue scalar and AiError type
// declared in ../ai/graphql.ts.
import type { App } from '../app.ts';
import { fail, requireAccount, type AiContext } from '../ai/common.ts';
import { STATUSES, type JobRow, type JobStatus, type SubmitInput, type TimelineEventInput } from './jobs.ts';

export const typeDefs = /* GraphQL */ `
  extend type Query {
    getJobFittingStatus(jobCode: String!, highQuality: Boolean): JobFittingStatus!
    getAllJobFittings(
      offset: Int
      limit: Int
      search: String
      highQuality: Boolean
      deviceId: String
      status: String
      sort: String
    ): JobFittingList!
  }

  extend type Mutation {
    virtualFittingV5(
      items: [FittingItemInput!]!
      topStyle: String
      deviceId: String!
      measurements: MeasurementsV5Input
      analysisTime: Float
      highQuality: Boolean
      topMeasurements: TopMeasurementsInput
      bottomMeasurements: BottomMeasurementsInput
      garmentSize: String
      fit: String
      sizeGuide: String
      jobFittingId: String
      trace: FittingTraceInput
    ): VirtualFittingPayload!
    appendFittingTimelineEvents(jobCode: String!, events: [FittingTimelineEventInput!]!): AppendTimelinePayload!
  }

  input FittingItemInput {
    role: String!
    url: String
    closetPhotoId: String
    closetPhotoUrl: String
  }

  input MeasurementsV5Input {
    height: Float
    shoulder_width: Float
    chest_circumference: Float
    waist_circumference: Float
    hip_circumference: Float
    arm_length: Float
    leg_length: Float
    upper_body_length: Float
    annotatedImageUrl: String
  }

  input TopMeasurementsInput {
    sizeLabel: String!
    lengthCm: Float!
    shoulderCm: Float!
    chestFlatCm: Float!
    sleeveCm: Float!
  }

  input BottomMeasurementsInput {
    sizeLabel: String!
    pantLengthCm: Float!
    waistFlatCm: Float!
    hipFlatCm: Float!
    thighFlatCm: Float!
    hemFlatCm: Float!
  }

  input FittingTimelineEventInput {
    eventId: String!
    name: String!
    clientElapsedMs: Float!
    durationMs: Float
    count: Int
    width: Int
    height: Int
    encodedBytes: Int
    outcome: String
  }

  input FittingTraceInput {
    correlationId: String!
    events: [FittingTimelineEventInput!]!
  }

  type VirtualFittingPayload {
    success: Boolean!
    "The job code."
    resultId: String
    "Always null here: the picture comes with the status once the job has completed."
    resultImageUrl: String
    error: AiError
  }

  type JobFittingStatus {
    success: Boolean!
    "QUEUED, PROCESSING, COMPLETED or FAILED."
    status: String!
    phase: String
    resultImageUrl: String
    "CODE: explanation, when FAILED."
    error: String
  }

  type JobFittingList {
    items: [JobFitting!]!
    totalCount: Int!
  }

  type JobFitting {
    jobCode: String!
    deviceId: String!
    status: String!
    phase: String
    error: String
    resultImageUrl: String
    personalColorCardUrl: String
    styleSuggestionUrl: String
    videoUrl: String
    "topStyle, measurements, analysisTime, highQuality, topMeasurements, bottomMeasurements, garmentSize."
    metadata: JsonValue
    "Milliseconds from acceptance to completion; null until completed."
    processingTime: Float
    createdAt: String!
    closetItems: [JobClosetItem!]!
  }

  type JobClosetItem {
    role: String!
    image_url: String
    closetPhotoUrl: String
    recommendedSize: String
    closetPhoto: JobClosetPhoto
  }

  type JobClosetPhoto {
    closetName: String
    closetId: String
    subcategory: String
    detail: JsonValue
    price: Float
    metadata: JsonValue
  }

  type AppendTimelinePayload {
    success: Boolean!
    message: String
  }
`;

const MAX_LIMIT = 50;

function jobView(app: App, job: JobRow) {
  const url = (key: string | null) => (key ? app.files.url(key) : null);
  return {
    jobCode: job.job_code,
    deviceId: job.device_id,
    status: job.status,
    phase: job.phase,
    error: job.error,
    resultImageUrl: job.status === 'COMPLETED' ? url(job.result_key) : null,
    personalColorCardUrl: url(job.personal_color_card_key),
    styleSuggestionUrl: url(job.style_suggestion_key),
    videoUrl: url(job.video_key),
    metadata: JSON.parse(job.metadata) as unknown,
    processingTime: job.status === 'COMPLETED' ? job.processing_ms : null,
    createdAt: new Date(job.created_at).toISOString(),
    closetItems: () =>
      app.fitting.items(job.id).map((item) => {
        const details = item.closet_photo_id ? app.fitting.garmentDetails(item.closet_photo_id) : undefined;
        return {
          role: item.role,
          image_url: url(item.file_key),
          closetPhotoUrl: item.closet_photo_id ? url(item.file_key) : null,
          recommendedSize: item.recommended_size,
          closetPhoto: item.closet_photo_id
            ? {
                closetName: details?.closetName ?? null,
                closetId: item.closet_photo_id,
                subcategory: details?.subcategory ?? null,
                detail: details?.detail ?? null,
                price: details?.price ?? null,
                metadata: details?.metadata ?? null,
              }
            : null,
        };
      }),
  };
}

export const resolvers = {
  Query: {
    getJobFittingStatus: (_: unknown, args: { jobCode: string }, ctx: AiContext) => {
      const account = requireAccount(ctx);
      const job = ctx.app.fitting.job(account.id, args.jobCode);
      if (!job) {
        return { success: false, status: 'FAILED', phase: null, resultImageUrl: null, error: 'JOB_NOT_FOUND: no such job for this account' };
      }
      return {
        success: job.status !== 'FAILED',
        status: job.status,
        phase: job.phase,
        resultImageUrl: job.status === 'COMPLETED' && job.result_key ? ctx.app.files.url(job.result_key) : null,
        error: job.status === 'FAILED' ? job.error : null,
      };
    },

    getAllJobFittings: (
      _: unknown,
      args: { offset?: number | null; limit?: number | null; search?: string | null; deviceId?: string | null; status?: string | null; sort?: string | null },
      ctx: AiContext,
    ) => {
      const account = requireAccount(ctx);
      const offset = args.offset ?? 0;
      const limit = args.limit ?? 10;
      if (!(offset >= 0 && offset <= 100_000)) throw fail('INVALID_INPUT', 'offset must lie between 0 and 100000');
      if (!(limit >= 1 && limit <= MAX_LIMIT)) throw fail('INVALID_INPUT', `limit must lie between 1 and ${MAX_LIMIT}`);
      if (args.status != null && !(STATUSES as readonly string[]).includes(args.status)) {
        throw fail('INVALID_INPUT', `status must be one of ${STATUSES.join(', ')}`);
      }
      const sort = args.sort ?? 'createdAt:desc';
      if (sort !== 'createdAt:desc' && sort !== 'createdAt:asc') throw fail('INVALID_INPUT', 'sort must be createdAt:desc or createdAt:asc');
      const { rows, total } = ctx.app.fitting.list(account.id, {
        offset,
        limit,
        search: args.search?.slice(0, 64) || null,
        deviceId: args.deviceId?.slice(0, 128) || null,
        status: (args.status as JobStatus | null) ?? null,
        newestFirst: sort === 'createdAt:desc',
      });
      return { items: rows.map((row) => jobView(ctx.app, row)), totalCount: total };
    },
  },

  Mutation: {
    virtualFittingV5: (_: unknown, args: SubmitInput, ctx: AiContext) => {
      const account = requireAccount(ctx);
      const outcome = ctx.app.fitting.submit(account, args);
      return outcome.ok
        ? { success: true, resultId: outcome.jobCode, resultImageUrl: null, error: null }
        : { success: false, resultId: null, resultImageUrl: null, error: { code: outcome.code, message: outcome.message } };
    },

    appendFittingTimelineEvents: (_: unknown, args: { jobCode: string; events: TimelineEventInput[] }, ctx: AiContext) => {
      const account = requireAccount(ctx);
      const outcome = ctx.app.fitting.appendEvents(account.id, args.jobCode, args.events);
      return outcome.ok ? { success: true, message: null } : { success: false, message: `${outcome.code}: ${outcome.message}` };
    },
  },
};
