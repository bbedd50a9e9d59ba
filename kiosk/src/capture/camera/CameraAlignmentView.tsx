// The operator's camera alignment view: the live picture over the whole
// screen with a rule-of-thirds grid, and buttons that mirror and turn it.
// Each press changes the picture at once and is saved.

import { useTranslate } from '../../frame/stores/languageStore';
import { useCameraSettings } from './cameraSettings';
import { OpenCamera } from './OpenCamera';
import styles from './CameraAlignmentView.module.css';

const GRID_LINES = ['v1', 'v2', 'h1', 'h2'] as const;

export function CameraAlignmentView({ onClose }: { onClose(): void }) {
  const t = useTranslate();
  const isMirrored = useCameraSettings((s) => s.isMirrored);
  const setIsMirrored = useCameraSettings((s) => s.setIsMirrored);
  const rotate = useCameraSettings((s) => s.rotate);

  return (
    <div className={styles.layer} data-testid="camera-alignment">
      <OpenCamera fill aspectRatio="9:16" className={styles.camera} />
      <div className={styles.grid} aria-hidden="true">
        {GRID_LINES.map((line) => (
          <span key={line} className={`${styles.line} ${styles[line]}`} />
        ))}
      </div>
      <div className={styles.topBar}>
        <div className={styles.group}>
          <button
            type="button"
            className={styles.iconButton}
            aria-label={t('CAMERA_MIRROR')}
            aria-pressed={isMirrored}
            data-testid="camera-mirror"
            onClick={() => setIsMirrored(!isMirrored)}
          >
            <img src="/images/camera/mirror-toggle.png" alt="" draggable={false} />
          </button>
          <button type="button" className={styles.iconButton} aria-label={t('CAMERA_ROTATE')} data-testid="camera-rotate" onClick={rotate}>
            <img src="/images/shared/icons/reset-pink.png" alt="" draggable={false} />
          </button>
        </div>
        <button type="button" className={styles.iconButton} aria-label={t('CLOSE')} data-testid="camera-alignment-close" onClick={onClose}>
          <svg viewBox="0 0 24 24" width="48" height="48" aria-hidden="true">
            <path d="M6 6l12 12M18 6 6 18" fill="none" stroke="currentColor" strokeWidth="2.6" strokeLinecap="round" />
          </svg>
        </button>
      </div>
    </div>
  );
}
