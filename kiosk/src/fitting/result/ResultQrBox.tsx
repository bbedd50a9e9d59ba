import { QRCodeView } from '../../frame/qr/QRCodeView';
import { useTranslate } from '../../frame/stores/languageStore';
import styles from './ResultQrBox.module.css';

/** Shown in the square while there is no address to hand over. */
export const QR_PLACEHOLDER = 'QR코드';
export const RESULT_QR_SIZE = 172;

/** The white box across the top of the result screen: a QR code of `address` and what it is for. */
export function ResultQrBox({ address }: { address: string }) {
  const t = useTranslate();
  return (
    <section className={styles.box} data-testid="result-qr" data-address={address}>
      <div className={styles.square}>
        {address ? (
          <QRCodeView text={address} size={RESULT_QR_SIZE} margin={1} lightColor="#ffffff" />
        ) : (
          <div className={styles.placeholder} style={{ width: RESULT_QR_SIZE, height: RESULT_QR_SIZE }}>
            {QR_PLACEHOLDER}
          </div>
        )}
      </div>
      <div className={styles.texts}>
        <p className={styles.save}>
          <span className={styles.arrow}>◀</span> {t('QR_SAVE_FITTING_RESULT')}
        </p>
        <p className={styles.warning}>{t('QR_SAVE_WARNING')}</p>
      </div>
    </section>
  );
}
