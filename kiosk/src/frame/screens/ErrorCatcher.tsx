import { Component, type ErrorInfo, type ReactNode } from 'react';
import styles from './ErrorCatcher.module.css';

interface State {
  error: Error | null;
}

/**
 * Replaces the current screen with a failure page when building or updating it
 * throws. Its texts are the same in every language. "Reload" reloads the
 * interface at the current address; the stored settings, sign-in and
 * selection come back with it.
 */
export class ErrorCatcher extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error ?? '')) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[ErrorBoundary]', error, info.componentStack);
  }

  private reload = () => {
    this.setState({ error: null });
    window.location.reload();
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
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
