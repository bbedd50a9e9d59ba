import { useEffect, useState } from 'react';
import { useLocation } from 'wouter';
import { PersonalColorAutoSaveCard } from '../../analysis/personalColor/PersonalColorAutoSaveCard';
import { MessageDialog } from '../../frame/dialog/MessageDialog';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { PinkBackdrop } from '../../frame/layout/PinkBackdrop';
import { MUSIC_WORKING } from '../../frame/sound/soundFiles';
import { useMusic } from '../../frame/sound/useMusic';
import { useRepeatingVoice } from '../../frame/sound/useRepeatingVoice';
import { ScreenHeader } from '../../frame/layout/ScreenHeader';
import { useTranslate } from '../../frame/stores/languageStore';
import { useFittingSession } from '../session/fittingSession';
import { garmentAddress } from '../session/garmentRef';
import { readsAsTimeout } from './fittingFailure';
import { FittingProgress } from './FittingProgress';
import { canFit, useFittingJob } from './useFittingJob';
import styles from './FittingScreen.module.css';

/**
 * The fitting screen ("/fitting"): the chosen outfit becomes an AI try-on
 * picture. One job runs for it while an estimated progress is shown; the
 * finished picture is fetched, then the result screen opens.
 */
export function FittingScreen() {
  const t = useTranslate();
  const [, navigate] = useLocation();
  // Checked once on entry: without a model picture and something to wear there is nothing to fit.
  const [ready] = useState(() => canFit(useFittingSession.getState()));
  const picture = useFittingSession((s) => garmentAddress(s.userImage ?? s.frontUserImage));
  const run = useFittingJob(ready, (address) => navigate(address, { replace: true }));
  const failed = run.phase === 'failed';

  useEffect(() => {
    if (!ready) navigate('/selection', { replace: true });
    // The result screen's code loads while the job runs, so that the screen opens at once when it ends.
    else void import('../result/ResultScreen').catch(() => {});
  }, [ready, navigate]);

  useRepeatingVoice('fitting_in_progress', ready, 0, 0, 1);
  useMusic(MUSIC_WORKING, ready && !failed);

  const back = () => {
    useFittingSession.getState().clearFittingTrace();
    navigate('/selection');
  };
  const home = () => {
    useFittingSession.getState().resetAll();
    navigate('/');
  };

  if (!ready) return null;

  return (
    <PinkBackdrop className={styles.screen}>
      <div data-testid="fitting-screen" data-phase={run.phase} className={styles.column}>
        <ScreenHeader tone="white" name="fitting" onBack={back} onHome={home} />

        <h1 className={styles.title}>{t('CHECK_FITTING_RESULT')}</h1>
        <FittingProgress picture={picture} progress={run.progress} showProgress={!failed} />
      </div>
      <BrandFooter />

      <MessageDialog
        open={failed}
        icon="alert"
        title={t('NETWORK_SERVER_ERROR_TITLE')}
        description={run.failure ? (readsAsTimeout(run.failure) ? t('FITTING_TIMEOUT') : run.failure.message) : ''}
        confirmLabel={t('RETRY')}
        onConfirm={back}
      />
      {/* A personal colour analysis of this visit gets its card saved anew for this job. */}
      <PersonalColorAutoSaveCard />
    </PinkBackdrop>
  );
}
