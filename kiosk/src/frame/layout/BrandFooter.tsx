import { useAuthStore } from '../stores/authStore';
import styles from './BrandFooter.module.css';

/** The partner logo strip at the foot of the home and content screens, shown while an operator is signed in. */
export function BrandFooter({ hidden = false }: { hidden?: boolean }) {
  const isLoggedIn = useAuthStore((s) => s.isLoggedIn);
  if (!isLoggedIn || hidden) return null;
  return (
    <footer className={styles.footer} data-testid="brand-footer">
      <img className={styles.logo} src="/images/brand/quorvane-logo.png" alt="QuorVane" draggable={false} />
    </footer>
  );
}
