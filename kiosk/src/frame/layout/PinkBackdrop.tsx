import type { ReactNode } from 'react';
import styles from './PinkBackdrop.module.css';

/** The light screens' backdrop: the pattern over a pink vertical gradient, covering the screen. */
export function PinkBackdrop({ children, className }: { children?: ReactNode; className?: string }) {
  return <div className={className ? `${styles.backdrop} ${className}` : styles.backdrop}>{children}</div>;
}
