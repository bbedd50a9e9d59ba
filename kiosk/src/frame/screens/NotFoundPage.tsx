import styles from './NotFoundPage.module.css';

/** Any path outside the route table. No buttons: the inactivity return brings the kiosk back to standby. */
export function NotFoundPage() {
  return (
    <div className={styles.page}>
      <h1 className={styles.code}>404</h1>
      <div className={styles.divider} />
      <p className={styles.text}>This page could not be found.</p>
    </div>
  );
}
