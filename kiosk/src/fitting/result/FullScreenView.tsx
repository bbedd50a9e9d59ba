import type { ReactNode } from 'react';
import { CloseIcon } from '../../frame/layout/icons';
import styles from './FullScreenView.module.css';

export interface FullScreenViewProps {
  picture: string;
  /** Garments are shown whole with a margin; other pictures fill the screen, cropped from the top. */
  whole: boolean;
  onClose(): void;
  /** Drawn over the picture: the video, or the style suggestion controls. */
  children?: ReactNode;
}

/** The stage picture on a black layer over the whole screen. */
export function FullScreenView({ picture, whole, onClose, children }: FullScreenViewProps) {
  return (
    <div className={styles.layer} data-testid="fullscreen">
      {picture && <img className={`${styles.picture} ${whole ? styles.whole : styles.fill}`} src={picture} alt="" draggable={false} />}
      {children}
      <button type="button" className={styles.close} aria-label="Close" data-testid="fullscreen-close" onClick={onClose}>
        <CloseIcon size={52} />
      </button>
    </div>
  );
}
