// The three sections of an analysis result: the summary, the colour panels
// and the recommended items. The result page shows them on screen; the
// printable card draws them in print form (960 pixels wide, the summary's
// picture without its button).

import type { ReactNode } from 'react';
import { FabricIcon, GlassesIcon, ShoeIcon, TieIcon, type IconProps } from '../../frame/layout/icons';
import { useTranslate } from '../../frame/stores/languageStore';
import {
  colourPanels,
  recommendations,
  seasonTagKey,
  type ColorSwatch,
  type PersonalColorAnalysis,
  type RecommendationKey,
} from './analysisResult';
import { useTermTranslator } from './termTranslator';
import styles from './ResultSections.module.css';

interface SectionProps {
  analysis: PersonalColorAnalysis;
  /** Drawn for the printable card. */
  print?: boolean;
}

const formClass = (base: string, print?: boolean) => (print ? `${base} ${styles.print}` : base);

export function ResultSummary({
  analysis,
  picture,
  print,
  pictureSlot,
}: SectionProps & {
  /** The analysed picture; none leaves the frame empty. */
  picture: string | null;
  /** Drawn over the picture on screen (the save button, or the QR panel in its place). */
  pictureSlot?: ReactNode;
}) {
  const t = useTranslate();
  const terms = useTermTranslator();
  const pccsTone = terms(analysis.pccs_tone);
  return (
    <section className={formClass(styles.summary, print)} data-testid="pc-summary">
      <div className={styles.pictureFrame}>
        {picture && <img className={styles.picture} src={picture} alt="" draggable={false} crossOrigin={print ? 'anonymous' : undefined} />}
        {!print && pictureSlot}
      </div>
      <div className={styles.summaryText}>
        <p className={styles.lead}>{t('YOUR_PERSONAL_COLOR_IS')}</p>
        <h2 className={styles.resultName} data-testid="pc-result-name">
          {terms(analysis.result_name)}
        </h2>
        <p className={styles.pccs}>
          {t('PCCS_TONE')} : {pccsTone}
        </p>
        <ul className={styles.tags} data-testid="pc-tags">
          <li>#{terms(analysis.base_tone)}</li>
          <li>#{t(seasonTagKey(analysis.season))}</li>
          <li>#{pccsTone}</li>
        </ul>
      </div>
    </section>
  );
}

function Swatches({ colours }: { colours: ColorSwatch[] }) {
  const terms = useTermTranslator();
  return (
    <ul className={styles.swatches}>
      {colours.map((colour, index) => (
        <li key={`${colour.hex}-${index}`} className={styles.swatch}>
          <span className={styles.chip} style={{ backgroundColor: colour.hex }} />
          <span className={styles.swatchName}>{terms(colour.name)}</span>
        </li>
      ))}
    </ul>
  );
}

export function ColourPanels({ analysis, print }: SectionProps) {
  const t = useTranslate();
  const panels = colourPanels(analysis);
  return (
    <section className={formClass(styles.colours, print)} data-testid="pc-colours">
      <div className={styles.panel} data-testid="pc-best">
        <h3 className={styles.panelTitle}>{t('BEST_COLOR')}</h3>
        <Swatches colours={panels.best} />
      </div>
      <div className={styles.panelRow}>
        <div className={styles.panel} data-testid="pc-basic">
          <h3 className={styles.panelTitle}>{t('SECOND_BEST_COLOR')}</h3>
          <Swatches colours={panels.basic} />
        </div>
        <div className={styles.panel} data-testid="pc-worst">
          <h3 className={styles.panelTitle}>{t('WORST_COLOR')}</h3>
          <Swatches colours={panels.worst} />
        </div>
      </div>
    </section>
  );
}

const ITEM_ICONS: Record<RecommendationKey, (props: IconProps) => ReactNode> = {
  RECOMMEND_EYEWEAR: GlassesIcon,
  RECOMMEND_TIE_COLOR: TieIcon,
  RECOMMEND_MATERIAL: FabricIcon,
  RECOMMEND_FOOTWEAR: ShoeIcon,
};

export function RecommendedItems({ analysis, print }: SectionProps) {
  const t = useTranslate();
  const terms = useTermTranslator();
  return (
    <section className={formClass(styles.items, print)} data-testid="pc-items">
      <h3 className={styles.itemsTitle}>{t('RECOMMENDED_ITEMS_TITLE')}</h3>
      <div className={styles.tiles}>
        {recommendations(analysis).map(({ key, text, isStandIn }) => {
          const Glyph = ITEM_ICONS[key];
          return (
            <div key={key} className={styles.tile} data-testid={`pc-item-${key}`}>
              <span className={styles.tileIcon}>
                <Glyph size={40} />
              </span>
              <span className={styles.tileLabel}>{t(key)}</span>
              <span className={styles.tileText}>{isStandIn ? text : terms(text)}</span>
            </div>
          );
        })}
      </div>
    </section>
  );
}
