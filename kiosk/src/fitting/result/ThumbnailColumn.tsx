import { useTranslate } from '../../frame/stores/languageStore';
import { garmentAddress } from '../session/garmentRef';
import {
  garmentThumbnails,
  isThumbnailShown,
  modelThumbnailShowsResult,
  type GarmentThumbnail,
  type ResultOutfit,
  type ResultView,
} from './viewRules';
import styles from './ThumbnailColumn.module.css';

export interface ThumbnailColumnProps {
  outfit: ResultOutfit;
  view: ResultView;
  hasResult: boolean;
  collapsed: boolean;
  onCollapse(collapsed: boolean): void;
  onModel(): void;
  onGarment(thumbnail: GarmentThumbnail): void;
}

/**
 * The thumbnails at the stage's top left: the model picture (or the fitted
 * one, to go back to it) with its compare caption, then each garment, which
 * can be folded away.
 */
export function ThumbnailColumn({ outfit, view, hasResult, collapsed, onCollapse, onModel, onGarment }: ThumbnailColumnProps) {
  const t = useTranslate();
  const showsResult = modelThumbnailShowsResult(view);
  const modelPicture = showsResult ? outfit.resultImage || garmentAddress(outfit.userImage) : garmentAddress(outfit.userImage);
  const garments = garmentThumbnails(outfit);

  return (
    <div className={styles.column} data-testid="thumbnails" data-collapsed={collapsed}>
      {modelPicture && (
        <button type="button" className={styles.thumb} data-testid="thumb-model" disabled={!hasResult} onClick={onModel}>
          <img src={modelPicture} alt="" draggable={false} />
          {hasResult && (
            <span className={styles.caption}>
              {t('CLICK_TO')}
              <br />
              {t(showsResult ? 'VIEW_RESULT' : 'COMPARE')}
            </span>
          )}
        </button>
      )}
      {garments.length > 0 && collapsed && (
        <button type="button" className={styles.tab} aria-label="Show garments" data-testid="thumbs-open" onClick={() => onCollapse(false)}>
          ▼
        </button>
      )}
      {!collapsed &&
        garments.map((thumbnail, index) => (
          <div key={`${thumbnail.kind}:${thumbnail.address}`} className={styles.garment}>
            <button
              type="button"
              className={`${styles.thumb} ${styles.white} ${isThumbnailShown(outfit, view, thumbnail) ? styles.shown : ''}`}
              data-testid={`thumb-${thumbnail.kind}`}
              data-shown={isThumbnailShown(outfit, view, thumbnail)}
              onClick={() => onGarment(thumbnail)}
            >
              <img className={styles.whole} src={thumbnail.address} alt="" draggable={false} />
            </button>
            {index === garments.length - 1 && (
              <button type="button" className={styles.tab} aria-label="Hide garments" data-testid="thumbs-close" onClick={() => onCollapse(true)}>
                ▲
              </button>
            )}
          </div>
        ))}
    </div>
  );
}
