import { useLocation } from 'wouter';
import { PinkBackdrop } from '../layout/PinkBackdrop';
import { titleFor } from '../routes';
import styles from './PendingScreen.module.css';

/**
 * Stands in for a screen whose module is not part of this build yet: it names
 * the screen and offers the way out the screen itself would (`exitTo`).
 */
export function PendingScreen({ exitTo }: { exitTo: string }) {
  const [path, navigate] = useLocation();
  return (
    <PinkBackdrop>
      <div className={styles.body}>
        <h1 className={styles.title}>{titleFor(path).split(' | ')[0]}</h1>
        <button type="button" className={styles.exit} data-testid="pending-exit" onClick={() => navigate(exitTo)}>
          <img src="/images/shared/icons/home-white.png" alt="" width={76} height={76} />
        </button>
      </div>
    </PinkBackdrop>
  );
}
