import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { PresetPicker, sortPresetsNewestFirst } from './PresetPicker';

const preset = (id: string, name: string, createdAt: string) => ({ id, name, createdAt });

beforeEach(() => useLanguageStore.setState({ language: 'en' }));
afterEach(cleanup);

describe('PresetPicker', () => {
  it('orders by creation, newest first, with unreadable dates last in their given order', () => {
    const presets = [
      preset('a', 'A', '2024-03-01T00:00:00Z'),
      preset('x', 'X', 'not a date'),
      preset('b', 'B', '2025-01-15T09:30:00.000Z'),
      preset('y', 'Y', ''),
      preset('c', 'C', '2024-12-31T23:59:59Z'),
    ];
    expect(sortPresetsNewestFirst(presets).map((p) => p.id)).toEqual(['b', 'c', 'a', 'x', 'y']);
    expect(presets.map((p) => p.id)).toEqual(['a', 'x', 'b', 'y', 'c']); // the store's list stays as it was
  });

  it('lists the rows, outlines the current one, and chooses with the name as shown', () => {
    const onChoose = vi.fn();
    render(
      <PresetPicker
        presets={[preset('1', 'Old', '2024-01-01T00:00:00Z'), preset('2', '', '2025-01-01T00:00:00Z')]}
        currentPresetId="1"
        onChoose={onChoose}
        onBack={vi.fn()}
      />,
    );
    const rows = screen.getAllByRole('listitem').map((row) => row.textContent);
    expect(rows).toEqual(['Kiosk', 'Old']);
    expect(screen.getByRole('button', { name: 'Old' }).getAttribute('aria-current')).toBe('true');
    expect(screen.getByRole('button', { name: 'Kiosk' }).getAttribute('aria-current')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Kiosk' }));
    expect(onChoose).toHaveBeenCalledWith('2', 'Kiosk');
  });

  it.each([{ presets: null }, { presets: [] }])('shows the empty notice for $presets and still goes back', ({ presets }) => {
    const onBack = vi.fn();
    render(<PresetPicker presets={presets} onChoose={vi.fn()} onBack={onBack} />);
    expect(screen.getByText('No registered presets.')).toBeTruthy();
    expect(screen.queryByRole('list')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Go Back' }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});
