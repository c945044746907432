import * as m from 'motion/react-m';
import type { ReactNode } from 'react';
import { STANDARD_EASE } from '../styles/motion';

export interface ModalDialogProps {
  /** The dialog's class; its backdrop takes the same with `-backdrop`. */
  className: string;
  /** The id of the element that names the dialog. */
  titleId: string;
  onClose(): void;
  children: ReactNode;
}

/**
 * A modal dialog over the dashboard: it rises in over a fading backdrop, and a press on the backdrop
 * or Escape closes it. Where the focus goes is the dialog's own choice.
 */
export function ModalDialog({ className, titleId, onClose, children }: ModalDialogProps) {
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
        className={className}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        initial={{ opacity: 0, y: 12, scale: 0.98 }}
        animate={{ opacity: 1, y: 0, scale: 1 }}
        exit={{ opacity: 0, y: 12, scale: 0.98 }}
        transition={{ duration: 0.24, ease: STANDARD_EASE }}
        onKeyDown={(event) => event.key === 'Escape' && onClose()}
      >
        {children}
      </m.div>
    </m.div>
  );
}
