import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorCatcher } from './ErrorCatcher';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Broken({ error }: { error: unknown }): never {
  throw error;
}

describe('ErrorCatcher', () => {
  it.each([
    [new Error('Cannot read the garment'), 'Cannot read the garment'],
    [new Error(''), 'An unexpected error occurred'],
    ['a bare text', 'a bare text'],
  ])('replaces a failing screen with the failure page (%s)', (error, shown) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <ErrorCatcher>
        <Broken error={error} />
      </ErrorCatcher>,
    );
    expect(screen.getByRole('heading').textContent).toBe('Something went wrong');
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByRole('button').textContent).toBe('Reload');
    expect(logged.mock.calls.some((call) => call[0] === '[ErrorBoundary]')).toBe(true);
  });

  it('shows the screen itself while nothing fails', () => {
    render(
      <ErrorCatcher>
        <p>fine</p>
      </ErrorCatcher>,
    );
    expect(screen.getByText('fine')).toBeTruthy();
  });
});
