import { openSettingsPanel } from '../settingsPanel';
import styles from './ScreenHeader.module.css';

export interface ScreenHeaderProps {
  /** White over a pink backdrop, pink over a light page. */
  tone: 'white' | 'pink';
  /** Names the buttons' test ids: `{name}-back`, `{name}-home`. */
  name: string;
  onBack: () => void;
  onHome: () => void;
}

/** A screen's header: back, the brand logo, home and the operator settings, in the screen's tone. */
export function ScreenHeader({ tone, name, onBack, onHome }: ScreenHeaderProps) {
  const icon = tone === 'white' ? styles.white : styles.pink;
  return (
    <header className={styles.header} data-tone={tone}>
      <button type="button" className={styles.iconButton} aria-label="Back" data-testid={`${name}-back`} onClick={onBack}>
        <img className={tone === 'white' ? styles.white : undefined} src="/images/shared/icons/back-pink.png" alt="" draggable={false} />
      </button>
      <img
        className={styles.logo}
        src={tone === 'white' ? '/images/brand/group-logo-white.png' : '/images/brand/group-logo-pink.png'}
        alt="VestOra AI"
        draggable={false}
      />
      <div className={styles.buttons}>
        <button type="button" className={styles.iconButton} aria-label="Home" data-testid={`${name}-home`} onClick={onHome}>
          <img className={icon} src="/images/shared/icons/home-white.png" alt="" draggable={false} />
        </button>
        <button type="button" className={styles.iconButton} aria-label="Settings" data-testid="settings-button" onClick={openSettingsPanel}>
          <img className={icon} src="/images/shared/icons/settings-white.png" alt="" draggable={false} />
        </button>
      </div>
    </header>
  );
}
