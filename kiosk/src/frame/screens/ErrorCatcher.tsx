import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useInactivityReturns } from '../inactivity/InactivityWatcher';
import styles from './ErrorCatcher.module.css';

interface Props {
  children: ReactNode;
  /** A failure is cleared (the children are built again) whenever this value changes. */
  resetKey?: unknown;
  /** Shows nothing instead of the failure page when the children fail (for a part that may go missing). */
  quiet?: boolean;
}

interface State {
  error: Error | null;
}

/**
 * Replaces the current screen with a failure page when building or updating it
 * throws. Its texts are the same in every language. "Reload" reloads the
 * interface at the current address; the stored settings, sign-in and
 * selection come back with it. A change of `resetKey` clears the failure.
 */
export class ErrorCatcher extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error ?? '')) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[ErrorBoundary]', error, info.componentStack);
  }

  componentDidUpdate(previous: Props) {
    if (this.state.error && previous.resetKey !== this.props.resetKey) this.setState({ error: null });
  }

  private reload = () => {
    this.setState({ error: null });
    window.location.reload();
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    if (this.props.quiet) return null;
    return (
      <div className={styles.page} role="alert">
        <h1 className={styles.heading}>Something went wrong</h1>
        <p className={styles.message}>{error.message || 'An unexpected error occurred'}</p>
        <button type="button" className={styles.reload} onClick={this.reload}>
          Reload
        </button>
      </div>
    );
  }
}

/**
 * The catcher around the screens: the inactivity return clears its failure
 * page, so an unattended kiosk comes back to standby.
 */
export function ScreensCatcher({ children }: { children: ReactNode }) {
  const returns = useInactivityReturns();
  return <ErrorCatcher resetKey={returns}>{children}</ErrorCatcher>;
}
