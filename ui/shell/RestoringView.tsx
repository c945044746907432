import * as m from 'motion/react-m';
import { DEFAULT_FADE } from '../styles/motion';

/** The spinner and its text while the saved session is being restored. */
export function RestoringView({ text }: { text: string }) {
  return (
    <m.div
      className="auth-restoring"
      role="status"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={DEFAULT_FADE}
    >
      <span className="auth-restoring__spinner" aria-hidden="true" />
      <p className="auth-restoring__text">{text}</p>
    </m.div>
  );
}
