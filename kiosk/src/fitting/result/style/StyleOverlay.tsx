import { useEffect } from 'react';
import { useMusic } from '../../../frame/sound/useMusic';
import { MUSIC_WORKING } from '../../../frame/sound/soundFiles';
import { useSoundStore } from '../../../frame/sound/soundStore';
import { WarningIcon } from '../../../frame/layout/icons';
import { useTranslate } from '../../../frame/stores/languageStore';
import { useResultScreen } from '../resultScreenContext';
import { GenerationProgress } from '../video/GenerationProgress';
import { garmentAddress } from '../../session/garmentRef';
import { closeStyleOverlay, useStyleOverlay } from './styleSuggestion';
import styles from './StyleOverlay.module.css';

/**
 * The overlay over the stage while the looks are made ("loading", with no way
 * out but the end of the requests) and when none came back ("error", closed
 * with CLOSE). Leaving the screen drops a generation still running.
 */
export function StyleOverlay() {
  const t = useTranslate();
  const { outfit } = useResultScreen();
  const { status, progress, error } = useStyleOverlay();
  const loading = status === 'loading';
  useMusic(MUSIC_WORKING, loading);

  useEffect(() => {
    if (!loading) return;
    void useSoundStore.getState().playVoice('style_suggestion_generating');
    return () => useSoundStore.getState().stopVoice(['style_suggestion_generating']);
  }, [loading]);
  useEffect(() => closeStyleOverlay, []);

  if (status === 'idle') return null;
  return (
    <div className={styles.overlay} data-testid="style-overlay" data-status={status}>
      {loading ? (
        <GenerationProgress
          picture={outfit.resultImage || garmentAddress(outfit.userImage)}
          progress={progress}
          caption={t('AI_RECOMMENDING')}
          testId="style-progress"
        />
      ) : (
        <div className={styles.error} role="alert">
          <WarningIcon size={88} className={styles.warning} />
          <h2 className={styles.title}>{t('AI_RECOMMEND_FAILED')}</h2>
          <p className={styles.text}>{t(error ?? 'AI_RECOMMEND_FAILED_DESC')}</p>
          <button type="button" className={styles.close} data-testid="style-overlay-close" onClick={closeStyleOverlay}>
            {t('CLOSE')}
          </button>
        </div>
      )}
    </div>
  );
}
