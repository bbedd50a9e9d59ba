// Screen recording: the desktop host toggles the system's screen recorder.
// One record per running interface, in memory only and shared by every
// opening of the settings panel, so a recording outlives the panel.

import { useEffect, useState } from 'react';
import { create } from 'zustand';
import { invokeHost, isDesktopShell } from '../../backend/host';

export interface ScreenRecordingState {
  isRecording: boolean;
  /** When the recording started (ms since the epoch), or null. */
  startTime: number | null;
}

export const useScreenRecording = create<ScreenRecordingState>()(() => ({ isRecording: false, startTime: null }));

export const RECORDING_TICK_MS = 1000;

/** Sends the recorder toggle; outside the desktop shell there is no recorder and the toggle counts as done. */
async function toggleRecorder(): Promise<void> {
  if (isDesktopShell()) await invokeHost('toggle_game_bar_recording');
}

/** Starts the recording, or stops it; a refused start changes nothing, a stop always ends the record. */
export async function toggleScreenRecording(): Promise<void> {
  if (!useScreenRecording.getState().isRecording) {
    try {
      await toggleRecorder();
      useScreenRecording.setState({ isRecording: true, startTime: Date.now() });
    } catch (error) {
      console.error('Failed to start recording:', error);
    }
    return;
  }
  try {
    await toggleRecorder();
  } catch (error) {
    console.error('Failed to stop recording:', error);
  }
  useScreenRecording.setState({ isRecording: false, startTime: null });
}

/** Minutes and seconds, each at least two digits: 00:00, 01:05, 120:00. */
export function formatElapsed(totalSeconds: number): string {
  const seconds = Math.max(0, Math.floor(totalSeconds));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`;
}

/** Whole seconds since the recording started, redrawn every second while it runs; null when not recording. */
export function useRecordingSeconds(): number | null {
  const startTime = useScreenRecording((s) => (s.isRecording ? s.startTime : null));
  const [seconds, setSeconds] = useState(() => secondsSince(startTime));
  useEffect(() => {
    setSeconds(secondsSince(startTime));
    if (startTime === null) return;
    const timer = setInterval(() => setSeconds(secondsSince(startTime)), RECORDING_TICK_MS);
    return () => clearInterval(timer);
  }, [startTime]);
  return seconds;
}

function secondsSince(startTime: number | null): number | null {
  return startTime === null ? null : Math.max(0, Math.floor((Date.now() - startTime) / 1000));
}
