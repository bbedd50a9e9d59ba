import { useEffect, useState } from 'react';
import { renderQrPicture } from './qrPicture';
import styles from './QRCodeView.module.css';

export interface QRCodeViewProps {
  /** The text to encode, usually an address; empty shows "No QR data". */
  text: string;
  /** Width and height of the square, in design pixels. */
  size?: number;
  /** Quiet zone round the symbol, in modules. */
  margin?: number;
  /** Colour of light modules and of the margin (hex); dark modules are always black. */
  lightColor?: string;
}

export const QR_ERROR_TEXT = 'Failed to generate QR code';
export const QR_EMPTY_TEXT = 'No QR data';

interface ViewState {
  picture: string | null;
  busy: boolean;
  error: string | null;
}

/**
 * Shows a text as a QR code in a square: a spinner while the picture is being
 * made, a short error text when it cannot be made, the picture otherwise.
 * Made again whenever an input changes; a picture for older inputs is dropped.
 */
export function QRCodeView({ text, size = 300, margin = 1, lightColor = '#ffffff' }: QRCodeViewProps) {
  const [view, setView] = useState<ViewState>({ picture: null, busy: text !== '', error: null });

  useEffect(() => {
    if (text === '') {
      setView({ picture: null, busy: false, error: null });
      return;
    }
    let current = true;
    setView((previous) => ({ ...previous, busy: true, error: null }));
    Promise.resolve()
      .then(() => renderQrPicture(text, { size, margin, lightColor }))
      .then(
        (picture) => {
          if (current) setView({ picture, busy: false, error: null });
        },
        (error: unknown) => {
          console.error('[QRCode] Generation error:', error);
          if (current) setView({ picture: null, busy: false, error: QR_ERROR_TEXT });
        },
      );
    return () => {
      current = false;
    };
  }, [text, size, margin, lightColor]);

  const square = { width: size, height: size };

  if (view.busy) {
    return (
      <div className={`${styles.square} ${styles.placeholder}`} style={square} aria-busy="true">
        <div className={styles.spinner} data-testid="qr-spinner" />
      </div>
    );
  }
  if (view.error || !view.picture) {
    return (
      <div className={`${styles.square} ${styles.placeholder}`} style={square}>
        <p className={styles.message} role={view.error ? 'alert' : undefined}>
          {view.error ?? QR_EMPTY_TEXT}
        </p>
      </div>
    );
  }
  return (
    <div className={styles.square} style={square}>
      <img className={styles.picture} src={view.picture} width={size} height={size} alt="QR code" draggable={false} />
    </div>
  );
}
