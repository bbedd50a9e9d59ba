import { useEffect } from 'react';
import { useMusic } from '../../../frame/sound/useMusic';
import { MUSIC_WORKING } from '../../../frame/sound/soundFiles';
import { useTranslate } from '../../../frame/stores/languageStore';
import { useResultScreen } from '../resultScreenContext';
import { showVideoStage, useVideoState } from './fittingVideo';
import { WAITING_LAYER_FROM } from '../../../frame/progress/waitingLayer';
import { GenerationProgress } from './GenerationProgress';

/**
 * The stage while the video is being made. The screen shows it exactly while
 * a request is in flight, so its going away for good before the request ended
 * means the screen was left: the request is dropped then.
 */
export function VideoProgress() {
  const t = useTranslate();
  const { stagePicture } = useResultScreen();
  const progress = useVideoState((s) => s.progress);
  useMusic(MUSIC_WORKING, true);
  useEffect(showVideoStage, []);
  return (
    <GenerationProgress
      picture={stagePicture}
      progress={progress}
      caption={t(progress < WAITING_LAYER_FROM.video ? 'VIDEO_IN_PROGRESS' : 'PLEASE_WAIT_DOTS')}
      testId="video-progress"
    />
  );
}
