// Size advice for the current visit: the outfit and the measurement record
// held by the fitting session.

import { useMemo } from 'react';
import type { GarmentRef } from '../../fitting/session/garmentRef';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { adviseSize, sizeAdviceEntries, type SizeAdviceEntry } from './recommendSize';
import type { SizeRole } from './sizeCharts';

/** The advised size of one garment against the visit's measurements (the back end's own size first). */
export function adviseSizeForVisit(role: SizeRole, garment: GarmentRef | null | undefined): string | null {
  return adviseSize(role, garment, useFittingSession.getState().measurements);
}

/** The advice entries of the visit's outfit; redraws when the outfit or the measurements change. */
export function useSizeAdvice(): SizeAdviceEntry[] {
  const selectedTop = useFittingSession((s) => s.selectedTop);
  const selectedBottom = useFittingSession((s) => s.selectedBottom);
  const selectedItem = useFittingSession((s) => s.selectedItem);
  const measurements = useFittingSession((s) => s.measurements);
  return useMemo(
    () => sizeAdviceEntries({ selectedTop, selectedBottom, selectedItem }, measurements),
    [selectedTop, selectedBottom, selectedItem, measurements],
  );
}
