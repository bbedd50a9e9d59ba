import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { PersonalColorAnalysis } from './analysisResult';
import { drawCard } from './cardDrawing';
import { CARD_WIDTH, EVENT_LOGO, PARTNER_LOGO, PersonalColorCard, type CardPictures } from './PersonalColorCard';
import { fetchImageAsBase64 } from './personalColorService';
import styles from './PersonalColorCard.module.css';

interface Ready {
  promise: Promise<void>;
  resolve: () => void;
}

function readySignal(): Ready {
  let resolve = () => {};
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

/**
 * The printable card of `analysis`, kept off screen, and the function that
 * draws it. The logos and the picture are turned into data URLs first;
 * `draw` waits for them. `picturesReady` tells when they are in.
 */
export function useCardDrawer(
  analysis: PersonalColorAnalysis | null,
  picture: string | null,
): { card: ReactNode; draw: () => Promise<string>; picturesReady: boolean } {
  const [pictures, setPictures] = useState<CardPictures | null>(null);
  const cardRef = useRef<HTMLDivElement>(null);
  const ready = useRef<Ready>(readySignal());

  useEffect(() => {
    let current = true;
    setPictures(null);
    ready.current = readySignal();
    void Promise.all([
      fetchImageAsBase64(EVENT_LOGO),
      fetchImageAsBase64(PARTNER_LOGO),
      picture ? fetchImageAsBase64(picture) : Promise.resolve(null),
    ]).then(([eventLogo, partnerLogo, converted]) => {
      if (current) setPictures({ eventLogo, partnerLogo, picture: converted });
    });
    return () => {
      current = false;
    };
  }, [picture]);

  useEffect(() => {
    if (pictures && cardRef.current) ready.current.resolve();
  }, [pictures, analysis]);

  const draw = useCallback(async () => {
    await ready.current.promise;
    if (!cardRef.current) throw new Error('The card is not on the page');
    return drawCard(cardRef.current);
  }, []);

  const card =
    analysis && pictures ? (
      <div className={styles.stage} style={{ width: CARD_WIDTH }} aria-hidden="true">
        <PersonalColorCard ref={cardRef} analysis={analysis} pictures={pictures} />
      </div>
    ) : null;
  return { card, draw, picturesReady: pictures !== null };
}
