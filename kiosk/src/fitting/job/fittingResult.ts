// A finished fitting job read back as the outfit it was made from: the result
// picture, the model picture, the garments with the sizes the job was made in,
// and the job's video, card and style suggestion.

import type { BodyMeasurements, FittingRole, JobClosetItem, JobFitting } from '../../backend/documents';
import { isRecord } from '../../analysis/size/sizeTable';
import type { GarmentRecord, GarmentRef } from '../session/garmentRef';

export interface FittingResult {
  resultImageUrl: string | null;
  userImage: string | null;
  selectedTop: GarmentRef | null;
  selectedBottom: GarmentRef | null;
  selectedItem: GarmentRef[];
  videoUrl: string | null;
  personalColorCardUrl: string | null;
  styleSuggestionUrl: string | null;
  measurements: BodyMeasurements | null;
}

/** The sizes in force in the visit, used when the job does not say. */
export interface VisitSizes {
  selectedTopSize?: string | null;
  selectedBottomSize?: string | null;
}

const DEFAULT_SIZE = 'S';

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** The job's metadata as a record: parsed when it is JSON text; anything unreadable counts as none. */
export function jobMetadata(metadata: unknown): Record<string, unknown> | null {
  if (typeof metadata === 'string') {
    try {
      const parsed: unknown = JSON.parse(metadata);
      return isRecord(parsed) ? parsed : null;
    } catch {
      return null;
    }
  }
  return isRecord(metadata) ? metadata : null;
}

const sizeLabelOf = (value: unknown): string | null => (isRecord(value) ? text(value.sizeLabel) : null);

function asGarment(item: JobClosetItem, size: string | null): GarmentRecord {
  const photo = item.closetPhoto;
  return {
    url: text(item.image_url) ?? text(item.closetPhotoUrl) ?? '',
    closetName: photo?.closetName,
    closetId: photo?.closetId,
    subcategory: photo?.subcategory,
    detail: photo?.detail,
    price: photo?.price,
    metadata: photo?.metadata,
    ...(size ? { size } : {}),
    recommendedSize: item.recommendedSize,
  };
}

export function readFittingResult(job: JobFitting, visit: VisitSizes = {}): FittingResult {
  const metadata = jobMetadata(job.metadata);
  const topSize =
    sizeLabelOf(metadata?.topMeasurements) ?? text(metadata?.garmentSize) ?? text(visit.selectedTopSize) ?? DEFAULT_SIZE;
  const bottomSize = sizeLabelOf(metadata?.bottomMeasurements) ?? text(visit.selectedBottomSize) ?? DEFAULT_SIZE;
  const sizeFor: Partial<Record<FittingRole, string>> = { TOP: topSize, BOTTOM: bottomSize };

  // Per role, in answer order; an item without an address or with one already listed is left out.
  const byRole = new Map<string, GarmentRecord[]>();
  for (const item of Array.isArray(job.closetItems) ? job.closetItems : []) {
    if (!item) continue;
    const garment = asGarment(item, sizeFor[item.role] ?? null);
    const listed = byRole.get(item.role) ?? [];
    if (garment.url === '' || listed.some((other) => other.url === garment.url)) continue;
    byRole.set(item.role, [...listed, garment]);
  }
  const first = (role: FittingRole) => byRole.get(role)?.[0] ?? null;
  const measurements = metadata?.measurements;

  return {
    resultImageUrl: text(job.resultImageUrl),
    userImage: first('POSE')?.url ?? null,
    selectedTop: first('TOP'),
    selectedBottom: first('BOTTOM'),
    selectedItem: byRole.get('ACCESSORY') ?? [],
    videoUrl: text(job.videoUrl),
    personalColorCardUrl: text(job.personalColorCardUrl),
    styleSuggestionUrl: text(job.styleSuggestionUrl),
    measurements: isRecord(measurements) ? (measurements as BodyMeasurements) : null,
  };
}
