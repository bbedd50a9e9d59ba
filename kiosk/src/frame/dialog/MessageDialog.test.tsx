import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MessageDialog, type MessageDialogProps } from './MessageDialog';

function renderDialog(props: Partial<MessageDialogProps> = {}) {
  const onConfirm = vi.fn();
  const view = render(
    <MessageDialog
      open
      title="Exit App"
      description="Are you sure you want to close the kiosk?"
      icon="exit"
      confirmLabel="Exit"
      onConfirm={onConfirm}
      {...props}
    />,
  );
  return { ...view, onConfirm };
}

afterEach(() => {
  cleanup();
  document.getElementById('overlay-root')?.remove();
});

describe('MessageDialog', () => {
  it('is a modal dialog named by its title, with the confirm button focused', () => {
    renderDialog();
    const dialog = screen.getByRole('dialog', { name: 'Exit App' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(within(dialog).getByText('Are you sure you want to close the kiosk?')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Exit' }));
  });

  it('shows nothing while closed', () => {
    renderDialog({ open: false });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    { buttons: 'cancel label and action', cancelLabel: 'Cancel', withAction: true, shown: ['Cancel', 'Exit'] },
    { buttons: 'cancel label without action', cancelLabel: 'Cancel', withAction: false, shown: ['Exit'] },
    { buttons: 'cancel action without label', cancelLabel: undefined, withAction: true, shown: ['Exit'] },
    { buttons: 'confirm only', cancelLabel: undefined, withAction: false, shown: ['Exit'] },
  ])('with $buttons shows $shown', ({ cancelLabel, withAction, shown }) => {
    renderDialog({ cancelLabel, onCancel: withAction ? vi.fn() : undefined });
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(shown);
  });

  it('runs each button its own action', () => {
    const onCancel = vi.fn();
    const { onConfirm } = renderDialog({ cancelLabel: 'Cancel', onCancel });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Exit' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('stays open when the layer outside the card is tapped or Escape is pressed', () => {
    const onCancel = vi.fn();
    const { onConfirm } = renderDialog({ cancelLabel: 'Cancel', onCancel });
    const layer = screen.getByRole('dialog').parentElement!;
    fireEvent.pointerDown(layer);
    fireEvent.click(layer);
    fireEvent.keyDown(layer, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onCancel).not.toHaveBeenCalled();
  });

  it.each([
    { place: 'the frame overlay container', withRoot: true },
    { place: 'the document body', withRoot: false },
  ])('is placed in $place', ({ withRoot }) => {
    const root = document.createElement('div');
    root.id = 'overlay-root';
    if (withRoot) document.body.append(root);
    const { container } = renderDialog();
    const dialog = screen.getByRole('dialog');
    expect(container.contains(dialog)).toBe(false);
    expect(root.contains(dialog)).toBe(withRoot);
  });

  it.each([
    { kind: 'built-in warning', icon: 'warning' as const, find: () => document.querySelector('svg[data-icon="warning"]') },
    { kind: 'given element', icon: <span data-testid="own-icon">★</span>, find: () => screen.queryByTestId('own-icon') },
  ])('shows a $kind icon', ({ icon, find }) => {
    renderDialog({ icon });
    expect(find()).not.toBeNull();
  });
});
