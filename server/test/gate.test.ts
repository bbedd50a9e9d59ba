// The pool of heavy picture work: bounded, and fair between callers.
import { describe, expect, it } from 'vitest';
import { Gate } from '../src/ai/common.ts';

/** A task that runs until released, recording when it starts. */
function tasks(started: string[]) {
  const releases = new Map<string, () => void>();
  const task = (name: string) => () =>
    new Promise<string>((resolve) => {
      started.push(name);
      releases.set(name, () => resolve(name));
    });
  const release = async (name: string) => {
    releases.get(name)!();
    // Let the finished task hand its slot on.
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  return { task, release };
}

describe('picture work pool', () => {
  it('runs at most its limit at once and takes waiting callers in turn', async () => {
    const started: string[] = [];
    const { task, release } = tasks(started);
    const gate = new Gate(1);
    const runs = [
      ...['a1', 'a2', 'a3', 'a4'].map((n) => gate.run(task(n), 'A')),
      gate.run(task('b1'), 'B'),
      gate.run(task('c1'), 'C'),
    ];
    await Promise.resolve();
    expect(started).toEqual(['a1']);
    for (const name of ['a1', 'a2', 'b1', 'c1', 'a3']) await release(name);
    // B and C wait behind one more of A's, not behind all of them.
    expect(started).toEqual(['a1', 'a2', 'b1', 'c1', 'a3', 'a4']);
    await release('a4');
    expect(await Promise.all(runs)).toEqual(['a1', 'a2', 'a3', 'a4', 'b1', 'c1']);
  });

  it('frees its slot when a task fails', async () => {
    const gate = new Gate(1);
    await expect(gate.run(() => Promise.reject(new Error('broken picture')), 'A')).rejects.toThrow('broken picture');
    expect(await gate.run(async () => 'next', 'B')).toBe('next');
  });
});
