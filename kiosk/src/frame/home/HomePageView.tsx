import { useEffect, useState } from 'react';
import { useLocation } from 'wouter';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { BrandFooter } from '../layout/BrandFooter';
import { PinkBackdrop } from '../layout/PinkBackdrop';
import { prewarmCamera } from '../prewarm';
import { openSettingsPanel } from '../settingsPanel';
import { useSoundStore } from '../sound/soundStore';
import { useRepeatingVoice } from '../sound/useRepeatingVoice';
import { runStartAction } from '../startAction';
import { useAuthStore } from '../stores/authStore';
import { LanguageMenu } from './LanguageMenu';
import styles from './HomePageView.module.css';

const SHAKE_MS = 300;

function SoundToggle() {
  const isMuted = useSoundStore((s) => s.isMuted);
  const toggleMute = useSoundStore((s) => s.toggleMute);
  const [shaking, setShaking] = useState(false);

  useEffect(() => {
    if (!shaking) return;
    const timer = setTimeout(() => setShaking(false), SHAKE_MS);
    return () => clearTimeout(timer);
  }, [shaking]);

  return (
    <button
      type="button"
      className={styles.iconButton}
      aria-pressed={isMuted}
      aria-label={isMuted ? 'Sound off' : 'Sound on'}
      data-testid="sound-toggle"
      onClick={() => {
        toggleMute();
        setShaking(true);
      }}
    >
      <img
        className={shaking ? styles.shake : undefined}
        src={isMuted ? '/images/shared/icons/sound-off.png' : '/images/shared/icons/sound-on.png'}
        alt=""
        draggable={false}
      />
    </button>
  );
}

/** Where a visit begins: a fresh visit on every entry, the language and sound choices, and "Start!". */
export function HomePageView() {
  const [, navigate] = useLocation();

  useEffect(() => {
    useFittingSession.getState().resetAll();
    if (useAuthStore.getState().isLoggedIn) prewarmCamera();
  }, []);
  useRepeatingVoice('home_press_start', true, 800, 15000, 2);

  return (
    <PinkBackdrop>
      <div className={styles.scanLines} aria-hidden="true" />
      <header className={styles.header}>
        <LanguageMenu />
        <div className={styles.headerButtons}>
          <SoundToggle />
          <button type="button" className={styles.iconButton} aria-label="Settings" data-testid="settings-button" onClick={openSettingsPanel}>
            <img src="/images/shared/icons/settings-white.png" alt="" draggable={false} />
          </button>
          <button type="button" className={styles.iconButton} aria-label="Home" data-testid="home-button" onClick={() => navigate('/')}>
            <img src="/images/shared/icons/home-white.png" alt="" draggable={false} />
          </button>
        </div>
      </header>
      <img className={styles.logo} src="/images/home/fashion-logo.webp" alt="VestOra" draggable={false} />
      <div className={styles.hero}>
        <img className={styles.model} src="/images/home/heromodel-3.png" alt="" draggable={false} />
        <button type="button" className={styles.start} data-testid="start-button" onClick={() => void runStartAction('home', navigate)}>
          Start!
        </button>
      </div>
      <BrandFooter />
    </PinkBackdrop>
  );
}
