import styles from './CaptureScreen.module.css';

const SIZE = 268.474;
const STROKE = 20;
const RADIUS = (SIZE - STROKE) / 2;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/**
 * The count in the middle of a grey ring whose pink arc shrinks linearly from
 * full to nothing over the countdown's seconds. `run` restarts the arc.
 */
export function CountdownRing({ count, seconds, run }: { count: number; seconds: number; run: number }) {
  return (
    <div className={styles.ring} data-testid="capture-count" data-count={count}>
      <svg width={SIZE} height={SIZE} viewBox={`0 0 ${SIZE} ${SIZE}`} aria-hidden="true">
        <circle cx={SIZE / 2} cy={SIZE / 2} r={RADIUS} fill="none" stroke="#E8E8E8" strokeWidth={STROKE} />
        <circle
          key={run}
          className={styles.ringArc}
          cx={SIZE / 2}
          cy={SIZE / 2}
          r={RADIUS}
          fill="none"
          stroke="#FF84CD"
          strokeWidth={STROKE}
          strokeDasharray={CIRCUMFERENCE}
          transform={`rotate(-90 ${SIZE / 2} ${SIZE / 2})`}
          style={{ ['--ring-length' as string]: `${CIRCUMFERENCE}px`, animationDuration: `${seconds}s` }}
        />
      </svg>
      <span className={styles.count}>{count}</span>
    </div>
  );
}
