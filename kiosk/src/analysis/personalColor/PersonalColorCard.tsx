// The printable result card: 1,080 design pixels wide on white, the event
// logo on top, the result's three sections in print form, the partner logo at
// the foot. It is drawn off screen and exported as a picture; every picture in
// it is given as a data URL so that drawing it does not wait on the network.

import { forwardRef } from 'react';
import type { PersonalColorAnalysis } from './analysisResult';
import { ColourPanels, RecommendedItems, ResultSummary } from './ResultSections';
import styles from './PersonalColorCard.module.css';

export const EVENT_LOGO = '/images/brand/group-logo-pink.png';
export const PARTNER_LOGO = '/images/brand/quorvane-logo-black.png';
export const CARD_WIDTH = 1080;

export interface CardPictures {
  eventLogo: string;
  partnerLogo: string;
  picture: string | null;
}

export const PersonalColorCard = forwardRef<HTMLDivElement, { analysis: PersonalColorAnalysis; pictures: CardPictures }>(
  function PersonalColorCard({ analysis, pictures }, ref) {
    return (
      <div ref={ref} className={styles.card} data-testid="pc-card">
        <img className={styles.eventLogo} src={pictures.eventLogo} alt="" />
        <div className={styles.sections}>
          <ResultSummary analysis={analysis} picture={pictures.picture} print />
          <ColourPanels analysis={analysis} print />
          <RecommendedItems analysis={analysis} print />
        </div>
        <img className={styles.partnerLogo} src={pictures.partnerLogo} alt="" />
      </div>
    );
  },
);
