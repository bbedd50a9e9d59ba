import { useEffect, type ReactNode } from 'react';
import { exitApplication } from '../../backend/deviceIdentity';
import { networkStatusStore, startNetworkMonitor, useNetworkStatus } from '../../backend/networkStatus';
import { LogOutIcon, RefreshIcon, WifiOffIcon } from '../layout/icons';
import { PinkBackdrop } from '../layout/PinkBackdrop';
import { useTranslate } from '../stores/languageStore';
import styles from './NetworkStatusProvider.module.css';

/** Blocks the screen while the back end cannot be reached; only retry or leaving the application get past it. */
export function ServerUnavailableOverlay() {
  const translate = useTranslate();
  const isChecking = useNetworkStatus((s) => s.isChecking);
  return (
    <div className={styles.overlay} role="alertdialog" aria-modal="true" data-testid="network-overlay">
      <PinkBackdrop>
        <div className={styles.center}>
          <div className={styles.card}>
            <WifiOffIcon size={120} className={styles.wifi} />
            <h2 className={styles.title}>{translate('NETWORK_SERVER_ERROR_TITLE')}</h2>
            <p className={styles.description}>{translate('NETWORK_SERVER_ERROR_DESC')}</p>
            <button
              type="button"
              className={styles.retry}
              disabled={isChecking}
              data-testid="network-retry"
              onClick={() => void networkStatusStore.getState().retryConnection()}
            >
              <RefreshIcon size={40} className={isChecking ? styles.spinning : undefined} />
              {translate('NETWORK_RETRY')}
            </button>
            <button type="button" className={styles.exit} data-testid="network-exit" onClick={() => void exitApplication()}>
              <LogOutIcon size={40} />
              {translate('SETTINGS_KIOSK_OFF')}
            </button>
          </div>
        </div>
      </PinkBackdrop>
    </div>
  );
}

/** Runs the background probe for the life of the interface and lays the overlay above everything it holds. */
export function NetworkStatusProvider({ children }: { children?: ReactNode }) {
  const isOverlayShown = useNetworkStatus((s) => s.isOverlayShown);
  useEffect(() => startNetworkMonitor(), []);
  return (
    <>
      {children}
      {isOverlayShown && <ServerUnavailableOverlay />}
    </>
  );
}
