// What makes two showings of the fitting screen the same fitting: the same
// model picture, garments, tuck style and fitting trace.

import { accessoryList, garmentAddress } from '../session/garmentRef';
import type { FittingSession } from '../session/fittingSession';
import { modelPicture } from '../job/fittingItems';

type KeyedSession = Pick<
  FittingSession,
  'frontUserImage' | 'userImage' | 'selectedTop' | 'selectedBottom' | 'selectedItem' | 'topStyle' | 'ensureFittingTrace'
>;

/** The request key of the session's outfit; makes the fitting trace when there is none. */
export function fittingRequestKey(session: KeyedSession): string {
  const trace = session.ensureFittingTrace();
  return JSON.stringify({
    userImage: garmentAddress(modelPicture(session)),
    selectedTop: garmentAddress(session.selectedTop),
    selectedBottom: garmentAddress(session.selectedBottom),
    selectedItem: accessoryList(session.selectedItem).map(garmentAddress).join(','),
    topStyle: session.topStyle,
    correlationId: trace.correlationId,
  });
}
