import { useState } from 'react';
import { useTranslate } from '../../frame/stores/languageStore';
import { hasLoadedOnce, markLoaded } from './stageReports';
import styles from './StagePicture.module.css';

/** The address asked for on the `retry`-th retry: with a `reload` parameter, except for data URLs. */
export function retryAddress(address: string, retry: number): string {
  if (retry === 0 || address.startsWith('data:')) return address;
  const [base, hash] = address.split(/(?=#)/);
  return `${base}${base.includes('?') ? '&' : '?'}reload=${retry}${hash ?? ''}`;
}

export interface StagePictureProps {
  address: string;
  /** "contain": the whole picture inside the panel (garments); "cover": filling it, cropped from the top. */
  fit: 'cover' | 'contain';
  onShown?(): void;
  onFailed?(): void;
}

/**
 * One picture on the stage, with a loading veil (unless it has loaded before
 * in this visit) and, when it fails, a message with a retry. Give it a `key`
 * of its address so another picture starts afresh.
 */
export function StagePicture({ address, fit, onShown, onFailed }: StagePictureProps) {
  const t = useTranslate();
  const [status, setStatus] = useState<'loading' | 'shown' | 'failed'>('loading');
  const [retry, setRetry] = useState(0);

  return (
    <div className={styles.frame} data-testid="stage-picture" data-status={status}>
      <img
        key={retry}
        data-testid="stage-image"
        className={`${styles.picture} ${fit === 'contain' ? styles.contain : styles.cover}`}
        src={retryAddress(address, retry)}
        alt=""
        draggable={false}
        onLoad={() => {
          markLoaded(address);
          setStatus('shown');
          onShown?.();
        }}
        onError={() => {
          setStatus('failed');
          onFailed?.();
        }}
      />
      {status === 'loading' && !hasLoadedOnce(address) && (
        <div className={styles.veil} data-testid="stage-loading">
          <div className={styles.pulse} />
          <p>{t('LOADING_IMAGE')}</p>
        </div>
      )}
      {status === 'failed' && (
        <div className={styles.veil} data-testid="stage-failed" role="alert">
          <p>{t('IMAGE_LOAD_FAILED')}</p>
          <button
            type="button"
            className={styles.retry}
            data-testid="stage-retry"
            onClick={() => {
              setStatus('loading');
              setRetry((n) => n + 1);
            }}
          >
            {t('RETRY')}
          </button>
        </div>
      )}
    </div>
  );
}
