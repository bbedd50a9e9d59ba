import { useEffect, useRef, useState } from 'react';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { CloseIcon } from '../../frame/layout/icons';
import { QRCodeView } from '../../frame/qr/QRCodeView';
import { useLanguageStore, useTranslate } from '../../frame/stores/languageStore';
import type { PersonalColorAnalysis } from './analysisResult';
import { saveCardFor } from './cardSaving';
import { PERSONAL_COLOR_PATH } from './personalColorAddress';
import { ColourPanels, RecommendedItems, ResultSummary } from './ResultSections';
import { ScreenHeader } from '../../frame/layout/ScreenHeader';
import { useCardDrawer } from './useCardDrawer';
import styles from './ResultPage.module.css';

/** Shown instead of CONFIRM when there is no picture to analyse again. */
export const RETAKE_NEEDED_TEXT = '다시 촬영 후 이용 가능합니다';

export const QR_SIZE = 235;
/** From the result page's showing to the automatic card save. */
export const AUTO_SAVE_DELAY_MS = 1200;

/** The screen's own address reopening analysis `analysisId`: what the QR code carries when no card could be saved. */
export function ownResultAddress(analysisId: string): string {
  return `${window.location.origin}${PERSONAL_COLOR_PATH}?analysisId=${encodeURIComponent(analysisId)}`;
}

type Panel = { kind: 'closed' } | { kind: 'saving' } | { kind: 'shown'; text: string };

/**
 * The save button over the picture, and the QR panel it opens in the
 * picture's place: at once with a saved card, else after saving one (or, when
 * that fails, with the screen's own address).
 */
function SaveSlot({
  analysisId,
  cardUrl,
  saveCard,
}: {
  analysisId: string;
  cardUrl: string | null;
  saveCard: () => Promise<string | null>;
}) {
  const t = useTranslate();
  const [panel, setPanel] = useState<Panel>({ kind: 'closed' });
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const open = () => {
    if (cardUrl) {
      setPanel({ kind: 'shown', text: cardUrl });
      return;
    }
    setPanel({ kind: 'saving' });
    void saveCard()
      .catch(() => null)
      .then((saved) => {
        if (mounted.current) setPanel((p) => (p.kind === 'saving' ? { kind: 'shown', text: saved ?? ownResultAddress(analysisId) } : p));
      });
  };

  if (panel.kind === 'closed') {
    return (
      <button type="button" className={styles.saveButton} data-testid="pc-save" onClick={open}>
        {t('SAVE_RESULT')}
      </button>
    );
  }
  return (
    <div className={styles.qrPanel} data-testid="pc-qr-panel">
      <button type="button" className={styles.qrClose} aria-label={t('CLOSE')} data-testid="pc-qr-close" onClick={() => setPanel({ kind: 'closed' })}>
        <CloseIcon size={28} />
      </button>
      {panel.kind === 'saving' ? (
        <div className={styles.saving} data-testid="pc-saving">
          <div className={styles.spinner} />
          <p>{t('PROCESSING')}</p>
        </div>
      ) : (
        <div data-testid="pc-qr" data-text={panel.text}>
          <QRCodeView text={panel.text} size={QR_SIZE} />
        </div>
      )}
    </div>
  );
}

export interface ResultPageProps {
  analysis: PersonalColorAnalysis;
  analysisId: string;
  picture: string | null;
  cardUrl: string | null;
  /** The wide button goes back to the visit (GO_BACK) rather than home (CONFIRM). */
  goesBack: boolean;
  onBack: () => void;
  onHome: () => void;
}

/**
 * The card of the shown analysis: saved automatically once the page has shown
 * for a moment in the shopper's language, and on the save button's request.
 */
function useResultCard(analysis: PersonalColorAnalysis, analysisId: string, picture: string | null, cardUrl: string | null) {
  const { card, draw } = useCardDrawer(analysis, picture);
  const languageSettled = useLanguageStore.persist?.hasHydrated?.() ?? true;

  useEffect(() => {
    if (cardUrl || !languageSettled) return;
    const timer = setTimeout(() => {
      saveCardFor(analysisId, draw).catch((error: unknown) =>
        console.error('[PersonalColorSummary] Background card generation failed:', error),
      );
    }, AUTO_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [analysisId, cardUrl, languageSettled, draw]);

  const saveCard = () =>
    saveCardFor(analysisId, draw).catch((error: unknown) => {
      console.error('[PersonalColorSummary] Card image capture/upload failed:', error);
      return null;
    });
  return { card, saveCard };
}

export function ResultPage({ analysis, analysisId, picture, cardUrl, goesBack, onBack, onHome }: ResultPageProps) {
  const t = useTranslate();
  const { card, saveCard } = useResultCard(analysis, analysisId, picture, cardUrl);
  const disabled = !picture;
  const label = goesBack ? t('GO_BACK') : disabled ? RETAKE_NEEDED_TEXT : t('CONFIRM');
  return (
    <div className={styles.page} data-testid="pc-result">
      <ScreenHeader tone="pink" name="pc" onBack={onBack} onHome={onHome} />
      <div className={styles.scroll}>
        <div className={styles.column}>
          <ResultSummary
            analysis={analysis}
            picture={picture}
            pictureSlot={<SaveSlot analysisId={analysisId} cardUrl={cardUrl} saveCard={saveCard} />}
          />
          <ColourPanels analysis={analysis} />
          <RecommendedItems analysis={analysis} />
          <button
            type="button"
            className={styles.wideButton}
            data-testid="pc-finish"
            disabled={disabled}
            onClick={goesBack ? onBack : onHome}
          >
            {label}
          </button>
        </div>
      </div>
      <BrandFooter />
      {card}
    </div>
  );
}
