import { useEffect } from 'react';
import { MessageDialog } from '../../../frame/dialog/MessageDialog';
import { useTranslate } from '../../../frame/stores/languageStore';
import { clearVideoError, useVideoState } from './fittingVideo';
import { videoErrorKey } from './videoErrors';

/**
 * A failed video: the back end's refusal in the shopper's language when the
 * kiosk knows it (any other text as it came), with one button that clears it.
 */
export function VideoErrorDialog() {
  const t = useTranslate();
  const error = useVideoState((s) => s.error);
  // An error belongs to the visit of the screen that asked.
  useEffect(() => clearVideoError, []);
  return (
    <MessageDialog
      open={error !== null}
      icon="alert"
      title={t('NETWORK_SERVER_ERROR_TITLE')}
      description={error === null ? '' : t(videoErrorKey(error))}
      confirmLabel={t('CONFIRM')}
      onConfirm={clearVideoError}
    />
  );
}
