import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { OVERLAY_ROOT_ID } from '../canvas/DesignCanvas';
import {
  AlertIcon,
  CheckIcon,
  DownloadIcon,
  InfoIcon,
  LogOutIcon,
  RefreshIcon,
  WarningIcon,
  type IconProps,
} from '../layout/icons';
import styles from './MessageDialog.module.css';

export type MessageDialogIconName = 'warning' | 'alert' | 'exit' | 'info' | 'refresh' | 'check' | 'download';

export interface MessageDialogProps {
  open: boolean;
  title: ReactNode;
  description: ReactNode;
  /** A built-in symbol by name, or any element. */
  icon?: MessageDialogIconName | ReactNode;
  confirmLabel: ReactNode;
  onConfirm: () => void;
  /** Shown only together with `onCancel`. */
  cancelLabel?: ReactNode;
  onCancel?: () => void;
}

const BUILT_IN_ICONS: Record<MessageDialogIconName, (props: IconProps) => ReactNode> = {
  warning: WarningIcon,
  alert: AlertIcon,
  info: InfoIcon,
  download: DownloadIcon,
  exit: LogOutIcon,
  refresh: RefreshIcon,
  check: CheckIcon,
};

function isIconName(icon: unknown): icon is MessageDialogIconName {
  return typeof icon === 'string' && Object.prototype.hasOwnProperty.call(BUILT_IN_ICONS, icon);
}

function DialogIcon({ icon }: { icon: MessageDialogProps['icon'] }) {
  if (!isIconName(icon)) return <>{icon}</>;
  const Glyph = BUILT_IN_ICONS[icon];
  return <Glyph size={40} className={styles.symbol} data-icon={icon} />;
}

/**
 * The kiosk's confirmation and message dialog. While open it lies above every
 * screen on a dimmed, blurred layer, inside the scaled design canvas when the
 * frame provides its overlay container. It closes only through its buttons:
 * the layer ignores taps and there is no close cross.
 */
export function MessageDialog({
  open,
  title,
  description,
  icon = 'warning',
  confirmLabel,
  onConfirm,
  cancelLabel,
  onCancel,
}: MessageDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const descriptionId = useId();

  useEffect(() => {
    if (open) confirmRef.current?.focus();
  }, [open]);

  if (!open || typeof document === 'undefined') return null;

  const withCancel = cancelLabel !== undefined && cancelLabel !== null && cancelLabel !== '' && onCancel !== undefined;
  const target = document.getElementById(OVERLAY_ROOT_ID) ?? document.body;

  return createPortal(
    <div className={styles.layer}>
      <div
        className={styles.card}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={descriptionId}
      >
        <div className={styles.header}>
          {icon !== null && icon !== undefined && <div className={styles.iconBox}>
              <DialogIcon icon={icon} />
            </div>}
          <h2 id={titleId} className={styles.title}>
            {title}
          </h2>
        </div>
        <div id={descriptionId} className={styles.description}>
          {description}
        </div>
        <div className={withCancel ? styles.buttonPair : styles.buttonSingle}>
          {withCancel && (
            <button type="button" className={styles.cancel} onClick={onCancel}>
              {cancelLabel}
            </button>
          )}
          <button type="button" ref={confirmRef} className={styles.confirm} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>,
    target,
  );
}
