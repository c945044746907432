import * as m from 'motion/react-m';
import { useIsPresent } from 'motion/react-sync';
import { useEffect, useRef, type ReactNode } from 'react';
import { STANDARD_EASE } from '../styles/motion';
import { tabStops, trapTab } from './dialogFocus';

export interface ModalDialogProps {
  /** The dialog's class; its backdrop takes the same with `-backdrop`. */
  className: string;
  /** The id of the element that names the dialog. */
  titleId: string;
  onClose(): void;
  /** Where the focus goes on closing when what had it before the dialog opened is gone. */
  returnFocus?: (() => HTMLElement | null) | undefined;
  children: ReactNode;
}

/**
 * A modal dialog over the dashboard: it rises in over a fading backdrop and takes the focus (its element
 * marked `data-autofocus`, else its first control). Tab stays inside; Escape, wherever the focus is, and
 * a press on the backdrop close it; once it starts to leave, the focus goes back where it was.
 */
export function ModalDialog({ className, titleId, onClose, returnFocus, children }: ModalDialogProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const present = useIsPresent();
  const latest = useRef({ onClose, returnFocus });
  latest.current = { onClose, returnFocus };

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!present || dialog === null) return;
    const page = dialog.ownerDocument;
    const before = page.activeElement instanceof HTMLElement ? page.activeElement : null;
    (dialog.querySelector<HTMLElement>('[data-autofocus]') ?? tabStops(dialog)[0] ?? dialog).focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        latest.current.onClose();
      } else if (event.key === 'Tab') {
        trapTab(dialog, event);
      }
    };
    page.addEventListener('keydown', onKey, true);
    return () => {
      page.removeEventListener('keydown', onKey, true);
      const back = before?.isConnected === true ? before : (latest.current.returnFocus?.() ?? null);
      back?.focus();
    };
  }, [present]);

  return (
    <m.div
      className={`${className}-backdrop`}
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.18 }}
      onPointerDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <m.div
        ref={dialogRef}
        className={className}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        initial={{ opacity: 0, y: 12, scale: 0.98 }}
        animate={{ opacity: 1, y: 0, scale: 1 }}
        exit={{ opacity: 0, y: 12, scale: 0.98 }}
        transition={{ duration: 0.24, ease: STANDARD_EASE }}
      >
        {children}
      </m.div>
    </m.div>
  );
}
