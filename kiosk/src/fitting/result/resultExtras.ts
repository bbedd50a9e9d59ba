// The pieces mounted into the result screen (see `ResultExtras`).

import type { ResultExtras } from './resultScreenContext';
import { RecommendButton } from './style/RecommendButton';
import { RecommendControls } from './style/RecommendControls';
import { StyleOverlay } from './style/StyleOverlay';
import { VideoButton } from './video/VideoButton';
import { VideoErrorDialog } from './video/VideoErrorDialog';
import { VideoLayer } from './video/VideoLayer';
import { VideoProgress } from './video/VideoProgress';

export const RESULT_EXTRAS: ResultExtras = {
  VideoLayer,
  VideoProgress,
  VideoButton,
  RecommendButton,
  StyleOverlay,
  RecommendControls,
  Dialogs: VideoErrorDialog,
};
