// The two update dialogs. Both follow the update store, and at most one of
// them is open at a time:
// - the update notice, while a release is known: the versions, "Update Now"
//   (the download percentage while it runs) and "Later"; a failure of the
//   download is shown in it too;
// - the result of a check the operator asked for that found no release: up to
//   date, not available outside the desktop application, or the failure.

import { useTranslate } from '../../frame/stores/languageStore';
import { MessageDialog } from '../../frame/dialog/MessageDialog';
import { NOT_DESKTOP_APP } from './updateRules';
import { useUpdateStore } from './updateStore';

function useFailureText(): string | null {
  const t = useTranslate();
  const error = useUpdateStore((s) => s.error);
  if (error === null) return null;
  return error === NOT_DESKTOP_APP ? t('SETTINGS_UPDATE_NOT_DESKTOP_APP') : error;
}

export function UpdateNotice() {
  const t = useTranslate();
  const { isNoticeVisible, availableUpdate, isDownloading, downloadProgress, error, installUpdate, clearNotice } =
    useUpdateStore();
  const failure = useFailureText();
  if (!isNoticeVisible || !availableUpdate) return null;

  const description =
    failure ??
    `${t('SETTINGS_UPDATE_AVAILABLE')}\n\nv${availableUpdate.currentVersion} → v${availableUpdate.version}`;
  return (
    <MessageDialog
      open
      title={t('SETTINGS_UPDATE')}
      description={description}
      icon={error ? 'warning' : 'download'}
      confirmLabel={isDownloading ? `${downloadProgress}%` : t('SETTINGS_UPDATE_NOW')}
      onConfirm={() => (isDownloading || error ? clearNotice() : void installUpdate())}
      cancelLabel={isDownloading ? undefined : t('SETTINGS_UPDATE_LATER')}
      onCancel={isDownloading ? undefined : clearNotice}
    />
  );
}

export function UpdateResultDialog() {
  const t = useTranslate();
  const { isNoticeVisible, availableUpdate, isChecking, isUpToDate, error, clearNotice } = useUpdateStore();
  const failure = useFailureText();
  if (!isNoticeVisible || availableUpdate || isChecking) return null;

  return (
    <MessageDialog
      open
      title={t('SETTINGS_UPDATE')}
      description={failure ?? (isUpToDate ? t('SETTINGS_UP_TO_DATE') : t('SETTINGS_UPDATE_AVAILABLE'))}
      icon={error ? 'warning' : isUpToDate ? 'check' : 'download'}
      confirmLabel={t('CONFIRM')}
      onConfirm={clearNotice}
    />
  );
}

/** Both update dialogs; draw once wherever updates can be asked for. */
export function UpdateDialogs() {
  return (
    <>
      <UpdateNotice />
      <UpdateResultDialog />
    </>
  );
}
