import type { ComponentType, ReactNode } from 'react';
import { CloseIcon, MaximizeIcon, PaletteIcon, RulerIcon } from '../../frame/layout/icons';
import { useTranslate } from '../../frame/stores/languageStore';
import styles from './ButtonColumn.module.css';

export interface RoundButtonProps {
  title: string;
  testId: string;
  disabled?: boolean;
  /** Drawn pressed (a toggle that is on). */
  active?: boolean;
  onClick(): void;
  children: ReactNode;
}

/** One round button of the stage's button column. */
export function RoundButton({ title, testId, disabled, active, onClick, children }: RoundButtonProps) {
  return (
    <button
      type="button"
      className={`${styles.round} ${active ? styles.active : ''}`}
      title={title}
      aria-label={title}
      data-testid={testId}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export interface ButtonColumnProps {
  recommend: boolean;
  /** Full screen is not offered while a video is being generated, nor without a picture. */
  fullScreenDisabled: boolean;
  /** Body analysis and personal colour are not offered while a video is made, or while one garment is shown. */
  tripsDisabled: boolean;
  /** Personal colour needs a model picture. */
  hasModelPicture: boolean;
  onFullScreen(): void;
  onMeasure(): void;
  onPersonalColor(): void;
  onCloseRecommend(): void;
  VideoButton?: ComponentType;
  RecommendButton?: ComponentType;
}

/** The round buttons at the stage's top right. */
export function ButtonColumn(props: ButtonColumnProps) {
  const t = useTranslate();
  const { recommend, fullScreenDisabled, tripsDisabled, hasModelPicture, VideoButton, RecommendButton } = props;
  const fullScreen = (
    <RoundButton title="Full screen" testId="button-fullscreen" disabled={fullScreenDisabled} onClick={props.onFullScreen}>
      <MaximizeIcon size={44} />
    </RoundButton>
  );
  if (recommend) {
    return (
      <div className={styles.column}>
        <RoundButton title={t('CLOSE')} testId="button-close-recommend" onClick={props.onCloseRecommend}>
          <CloseIcon size={44} />
        </RoundButton>
        {fullScreen}
      </div>
    );
  }
  return (
    <div className={styles.column}>
      {fullScreen}
      <RoundButton title={t('MEASURE_SIZE')} testId="button-measure" disabled={tripsDisabled} onClick={props.onMeasure}>
        <RulerIcon size={44} />
      </RoundButton>
      <RoundButton
        title={t('PERSONAL_COLOR')}
        testId="button-personal-color"
        disabled={tripsDisabled || !hasModelPicture}
        onClick={props.onPersonalColor}
      >
        <PaletteIcon size={44} />
      </RoundButton>
      {VideoButton && <VideoButton />}
      {RecommendButton && <RecommendButton />}
    </div>
  );
}
