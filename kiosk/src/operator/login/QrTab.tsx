// The sign-in card's QR tab: a code for the administration site's approval
// page, polled until the operator approves it on a phone. Showing the tab asks
// for a session (the held one while it is still valid); leaving it lets an
// expired session go. A session that can no longer sign in (refused by the
// back end, or confirmed after its token was lost) ends in the error view,
// whose refresh makes a new one.

import { useEffect } from 'react';
import { RefreshIcon, WifiOffIcon } from '../../frame/layout/icons';
import { QRCodeView } from '../../frame/qr/QRCodeView';
import { useAuthStore } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import { loginErrorText } from './loginErrors';
import { qrLoginAddress, useQrSessionPolling } from './qrPolling';
import styles from './LoginScreen.module.css';

export const LOGIN_QR_SIZE = 280;

export function QrTab() {
  const tr = useTranslate();
  const isLoading = useAuthStore((s) => s.isLoading);
  const sessionError = useAuthStore((s) => s.qrSessionError);
  const sessionId = useAuthStore((s) => s.qrSessionId);
  const status = useAuthStore((s) => s.qrSessionStatus);
  const checkQrSessionStatus = useAuthStore((s) => s.checkQrSessionStatus);

  useEffect(() => {
    const { createQrSession, cancelQrSession } = useAuthStore.getState();
    void createQrSession();
    return () => {
      void cancelQrSession();
    };
  }, []);

  useQrSessionPolling(sessionId, status === 'PENDING', checkQrSessionStatus);

  const refresh = () => void useAuthStore.getState().createQrSession();

  let content = null;
  if (isLoading) {
    content = (
      <div className={styles.qrWaiting} data-testid="qr-waiting">
        <div className={styles.spinner} />
        <p>{tr('PLEASE_WAIT_DOTS')}</p>
      </div>
    );
  } else if (sessionError) {
    content = (
      <div className={styles.qrProblem} data-testid="qr-error">
        <p className={styles.qrErrorText} role="alert">
          {loginErrorText(sessionError, tr)}
        </p>
        <button type="button" className={styles.refresh} onClick={refresh}>
          {tr('LOGIN_QR_REFRESH')}
        </button>
      </div>
    );
  } else if (status === 'EXPIRED') {
    content = (
      <div className={styles.qrProblem} data-testid="qr-expired">
        <div className={styles.expiredBox}>
          <WifiOffIcon size={72} />
          <p>{tr('LOGIN_QR_EXPIRED')}</p>
        </div>
        <button type="button" className={styles.refresh} onClick={refresh}>
          <RefreshIcon size={32} />
          {tr('LOGIN_QR_REFRESH')}
        </button>
      </div>
    );
  } else if (sessionId) {
    content = (
      <div className={styles.qrShown} data-testid="qr-code">
        <div className={styles.qrFrame}>
          <QRCodeView text={qrLoginAddress(sessionId)} size={LOGIN_QR_SIZE} margin={1} />
        </div>
        <p className={styles.qrGuide}>{tr('LOGIN_QR_GUIDE')}</p>
      </div>
    );
  }

  return <div className={styles.qrArea}>{content}</div>;
}
