import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QRCodeView } from './QRCodeView';
import { renderQrPicture } from './qrPicture';

// The encoder runs for real; only the engine's canvas is stood in for, since
// the test DOM has none. Its PNG address names the canvas size and the colour
// the background was filled with.
vi.mock('./qrPicture', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./qrPicture')>();
  return { ...actual, renderQrPicture: vi.fn(actual.renderQrPicture) };
});

const ADDRESS = 'https://result.example.com/r/6d1f0c';

let logError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  const backgrounds = new WeakMap<HTMLCanvasElement, string>();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    const canvas = this;
    let fillStyle = '';
    return {
      get fillStyle() {
        return fillStyle;
      },
      set fillStyle(value: string) {
        fillStyle = value;
        if (!backgrounds.has(canvas)) backgrounds.set(canvas, value);
      },
      fillRect: () => {},
    } as unknown as CanvasRenderingContext2D;
  } as unknown as HTMLCanvasElement['getContext']);
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(function (this: HTMLCanvasElement) {
    return `data:image/png;fake,${this.width}x${this.height},${backgrounds.get(this)}`;
  });
  logError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.mocked(renderQrPicture).mockReset();
});

const spinner = () => screen.queryByTestId('qr-spinner');

describe('QRCodeView', () => {
  it.each([
    { size: undefined, shown: 300 },
    { size: 172, shown: 172 },
  ])('shows an address as a PNG picture of $shown pixels', async ({ size, shown }) => {
    render(<QRCodeView text={ADDRESS} size={size} />);
    const picture = await screen.findByRole('img');
    expect(picture.getAttribute('src')).toBe(`data:image/png;fake,${shown}x${shown},#ffffff`);
    expect(picture.getAttribute('width')).toBe(String(shown));
    expect(picture.getAttribute('height')).toBe(String(shown));
    expect(spinner()).toBeNull();
  });

  it('shows the failure text for a photo data address too big for any QR code', async () => {
    const photo = 'data:image/jpeg;base64,' + '/9j/4AAQSkZJRgABAQ'.repeat(20_000);
    render(<QRCodeView text={photo} size={172} />);
    expect(await screen.findByText('Failed to generate QR code')).toBeTruthy();
    expect(screen.queryByRole('img')).toBeNull();
    expect(logError).toHaveBeenCalledWith('[QRCode] Generation error:', expect.any(Error));
  });

  it('shows the failure text for options it cannot draw with', async () => {
    render(<QRCodeView text={ADDRESS} lightColor="white" />);
    expect(await screen.findByText('Failed to generate QR code')).toBeTruthy();
  });

  it('shows "No QR data" and no spinner for an empty text, also after a picture was shown', async () => {
    const { rerender } = render(<QRCodeView text="" />);
    expect(screen.getByText('No QR data')).toBeTruthy();
    expect(spinner()).toBeNull();

    rerender(<QRCodeView text={ADDRESS} />);
    await screen.findByRole('img');
    rerender(<QRCodeView text="" />);
    expect(screen.getByText('No QR data')).toBeTruthy();
    expect(screen.queryByRole('img')).toBeNull();
    expect(spinner()).toBeNull();
  });

  it('makes a new picture when only the light colour changes', async () => {
    const { rerender } = render(<QRCodeView text={ADDRESS} size={235} />);
    await waitFor(() => expect(screen.getByRole('img').getAttribute('src')).toMatch(/,#ffffff$/));
    rerender(<QRCodeView text={ADDRESS} size={235} lightColor="#fdf2f8" />);
    await waitFor(() => expect(screen.getByRole('img').getAttribute('src')).toMatch(/,#fdf2f8$/));
    expect(renderQrPicture).toHaveBeenCalledTimes(2);
  });

  it('shows the spinner while the picture is made and ignores an answer for older inputs', async () => {
    const answers: Array<(picture: string) => void> = [];
    vi.mocked(renderQrPicture).mockImplementation(
      () => new Promise<string>((resolve) => answers.push(resolve)) as unknown as string,
    );
    const { rerender } = render(<QRCodeView text="https://a.example/1" />);
    rerender(<QRCodeView text="https://a.example/2" />);
    await waitFor(() => expect(answers).toHaveLength(2));
    expect(spinner()).not.toBeNull();

    await act(async () => answers[1]('data:image/png;fake,newer'));
    await act(async () => answers[0]('data:image/png;fake,older'));
    expect(screen.getByRole('img').getAttribute('src')).toBe('data:image/png;fake,newer');
  });
});
