import { openSettingsPanel } from '../../frame/settingsPanel';
import styles from './ScreenHeader.module.css';

/**
 * The screen's header: back, the brand logo, home and the operator settings;
 * white over the waiting page's pink backdrop, pink over the result page.
 */
export function ScreenHeader({ tone, onBack, onHome }: { tone: 'white' | 'pink'; onBack: () => void; onHome: () => void }) {
  const icon = tone === 'white' ? styles.white : styles.pink;
  return (
    <header className={styles.header} data-tone={tone}>
      <button type="button" className={styles.iconButton} aria-label="Back" data-testid="pc-back" onClick={onBack}>
        <img className={tone === 'white' ? styles.white : undefined} src="/images/shared/icons/back-pink.png" alt="" draggable={false} />
      </button>
      <img
        className={styles.logo}
        src={tone === 'white' ? '/images/brand/group-logo-white.png' : '/images/brand/group-logo-pink.png'}
        alt="VestOra AI"
        draggable={false}
      />
      <div className={styles.buttons}>
        <button type="button" className={styles.iconButton} aria-label="Home" data-testid="pc-home" onClick={onHome}>
          <img className={icon} src="/images/shared/icons/home-white.png" alt="" draggable={false} />
        </button>
        <button type="button" className={styles.iconButton} aria-label="Settings" data-testid="settings-button" onClick={openSettingsPanel}>
          <img className={icon} src="/images/shared/icons/settings-white.png" alt="" draggable={false} />
        </button>
      </div>
    </header>
  );
}
