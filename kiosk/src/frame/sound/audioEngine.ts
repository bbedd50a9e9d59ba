// Every sound of the kiosk (effects, voice, music) is played here, through the
// Web Audio API: one audio context for the run, made on the first sound; each
// file fetched and decoded once into a buffer kept for the run; each play a
// buffer source node through its own gain node (volume and mute). No media
// element is ever made or torn down for a sound, so no media pipeline can hold
// the page's thread while one is replaced or released.
//
// Tests hand the sound code an engine of their own through `setAudioEngine`.

/** How a play finished: played to its end, stopped by its owner, refused by the engine, or its file could not be fetched or decoded. */
export type PlayEnd = 'ended' | 'stopped' | 'refused' | 'failed';

export interface PlayOptions {
  loop?: boolean;
  /** Gain from 0 to 1. */
  volume: number;
  muted?: boolean;
  /** Seconds into the file to start at. */
  offset?: number;
}

/** One play of one file. */
export interface SoundHandle {
  /** Stops it (before it starts, it never starts); `ended` settles with "stopped" unless it already settled. */
  stop(): void;
  setVolume(volume: number): void;
  setMuted(muted: boolean): void;
  /** Seconds into the file now (within the file while it loops); the start offset until it sounds. */
  position(): number;
  /** Settles once, never rejects. */
  readonly ended: Promise<PlayEnd>;
}

export interface AudioEngine {
  /** Starts `file` as soon as it is loaded. */
  play(file: string, options: PlayOptions): SoundHandle;
}

type AudioContextClass = typeof AudioContext;

/** Longest wait for a suspended context to run before a play counts as refused. */
const RESUME_WAIT_MS = 1000;
const GESTURES = ['pointerdown', 'touchend', 'keydown', 'click'] as const;

/** Decoded audio kept for later plays, in bytes; the least recently played files beyond it are decoded again when next played. */
export const BUFFER_BUDGET_BYTES = 64 * 1024 * 1024;

let context: AudioContext | null | undefined;
/** Decoded files, least recently played first. */
const buffers = new Map<string, Promise<AudioBuffer>>();
const bufferBytes = new Map<string, number>();

function contextClass(): AudioContextClass | undefined {
  if (typeof window === 'undefined') return undefined;
  const w = window as typeof window & { webkitAudioContext?: AudioContextClass };
  return w.AudioContext ?? w.webkitAudioContext;
}

/** Resumes `ctx` on the next user gesture while it is not running. */
function resumeOnGesture(ctx: AudioContext): void {
  const resume = () => {
    if (ctx.state === 'running') {
      for (const type of GESTURES) window.removeEventListener(type, resume, true);
      return;
    }
    ctx.resume().catch(() => {});
  };
  for (const type of GESTURES) window.addEventListener(type, resume, true);
}

/** The run's audio context, made on first use; null (warned once) when the engine has none. */
function audioContext(): AudioContext | null {
  if (context !== undefined) return context;
  const Class = contextClass();
  try {
    context = Class ? new Class() : null;
  } catch (error) {
    console.warn('[Sound] Cannot create an audio context:', error);
    context = null;
  }
  if (!context) console.warn('[Sound] No audio context; sounds are skipped');
  else resumeOnGesture(context);
  return context;
}

/** Whether `ctx` runs, resuming it first if needed (at most RESUME_WAIT_MS). */
async function running(ctx: AudioContext): Promise<boolean> {
  if (ctx.state === 'running') return true;
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    ctx.resume().catch(() => {}),
    new Promise<void>((resolve) => (timer = setTimeout(resolve, RESUME_WAIT_MS))),
  ]);
  clearTimeout(timer);
  return (ctx.state as AudioContextState) === 'running'; // changed by resume()
}

async function fetchAndDecode(ctx: AudioContext, file: string): Promise<AudioBuffer> {
  const response = await fetch(file);
  if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
  return ctx.decodeAudioData(await response.arrayBuffer());
}

/** Forgets the least recently played decoded files while the kept ones exceed the budget (the newest always stays). */
function trimBuffers(): void {
  let total = 0;
  for (const bytes of bufferBytes.values()) total += bytes;
  for (const [file, bytes] of bufferBytes) {
    if (total <= BUFFER_BUDGET_BYTES || bufferBytes.size === 1) return;
    bufferBytes.delete(file);
    buffers.delete(file);
    total -= bytes;
  }
}

/** The decoded file, fetched on first request and shared by later ones; a failed file is fetched again next time. */
function decoded(ctx: AudioContext, file: string): Promise<AudioBuffer> {
  let buffer = buffers.get(file);
  if (buffer) {
    // most recently played last
    buffers.delete(file);
    buffers.set(file, buffer);
    const bytes = bufferBytes.get(file);
    if (bytes !== undefined) {
      bufferBytes.delete(file);
      bufferBytes.set(file, bytes);
    }
    return buffer;
  }
  const loading = fetchAndDecode(ctx, file);
  buffers.set(file, loading);
  loading.then(
    (audio) => {
      if (buffers.get(file) !== loading) return;
      bufferBytes.set(file, audio.length * audio.numberOfChannels * 4);
      trimBuffers();
    },
    (error: unknown) => {
      console.warn(`[Sound] Cannot load ${file}:`, error);
      if (buffers.get(file) === loading) buffers.delete(file);
    },
  );
  return loading;
}

function settledHandle(end: PlayEnd, offset: number): SoundHandle {
  return { stop() {}, setVolume() {}, setMuted() {}, position: () => offset, ended: Promise.resolve(end) };
}

function play(file: string, { loop = false, volume, muted = false, offset = 0 }: PlayOptions): SoundHandle {
  const ctx = audioContext();
  if (!ctx) return settledHandle('refused', offset);
  const gain = ctx.createGain();
  let level = volume;
  let silent = muted;
  gain.gain.value = silent ? 0 : level;
  gain.connect(ctx.destination);

  let node: AudioBufferSourceNode | null = null;
  let startedAt = 0;
  let settled = false;
  let settle!: (end: PlayEnd) => void;
  const ended = new Promise<PlayEnd>((resolve) => (settle = resolve));
  const finish = (end: PlayEnd) => {
    if (settled) return;
    settled = true;
    if (node) {
      node.onended = null;
      if (end === 'stopped') {
        try {
          node.stop();
        } catch {
          // already stopped
        }
      }
      node.disconnect();
    }
    gain.disconnect();
    settle(end);
  };

  decoded(ctx, file).then(
    async (buffer) => {
      if (settled) return;
      if (!(await running(ctx))) return finish('refused');
      if (settled) return;
      try {
        const source = ctx.createBufferSource();
        source.buffer = buffer;
        source.loop = loop;
        source.connect(gain);
        source.onended = () => finish('ended');
        node = source;
        const from = buffer.duration > 0 ? offset % buffer.duration : 0;
        startedAt = ctx.currentTime - from;
        source.start(0, from);
      } catch (error) {
        console.warn(`[Sound] Cannot start ${file}:`, error);
        finish('refused');
      }
    },
    () => finish('failed'),
  );

  return {
    stop: () => finish('stopped'),
    setVolume: (value) => {
      level = value;
      gain.gain.value = silent ? 0 : level;
    },
    setMuted: (value) => {
      silent = value;
      gain.gain.value = silent ? 0 : level;
    },
    position: () => {
      const duration = node?.buffer?.duration;
      if (!node || !duration) return offset;
      const elapsed = ctx.currentTime - startedAt;
      return loop ? elapsed % duration : Math.min(elapsed, duration);
    },
    ended,
  };
}

const webAudioEngine: AudioEngine = { play };
let engine: AudioEngine = webAudioEngine;

/** Plays `file` with the current engine. */
export function playSound(file: string, options: PlayOptions): SoundHandle {
  return engine.play(file, options);
}

/** For tests: play through `replacement` instead, or again through Web Audio when null. */
export function setAudioEngine(replacement: AudioEngine | null): void {
  engine = replacement ?? webAudioEngine;
}

