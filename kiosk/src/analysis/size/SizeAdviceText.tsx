import { useTranslate } from '../../frame/stores/languageStore';
import { sizeSentences } from './sizeSentences';
import styles from './SizeAdviceText.module.css';

/** The one or two sentences of the size advice for `fitSize`, the sizes in pink bold. */
export function SizeAdviceText({ fitSize, className }: { fitSize: string; className?: string }) {
  const t = useTranslate();
  return (
    <div className={className}>
      {sizeSentences(fitSize, (key) => t(key)).map((s) => (
        <p key={s.key} className={styles.sentence}>
          {s.before}
          {s.size !== null && <strong className={styles.size}>{s.size}</strong>}
          {s.after}
        </p>
      ))}
    </div>
  );
}
