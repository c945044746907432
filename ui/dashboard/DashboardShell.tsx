import { motion } from 'motion/react-sync';
import type { AuthUser } from '../common/hostRecords';
import { EXIT_EASE, STANDARD_EASE } from '../styles/motion';

export interface DashboardShellProps {
  user: AuthUser;
  onSignOut: () => void;
}

/** The signed-in screen that fills the expanded window. */
export function DashboardShell({ user, onSignOut }: DashboardShellProps) {
  return (
    <motion.div
      className="dashboard-shell"
      initial={{ opacity: 0, filter: 'blur(5px)' }}
      // Ends without a filter: a filter would make this the containing block of fixed menus and notices.
      animate={{ opacity: 1, filter: 'blur(0px)', transitionEnd: { filter: 'none' } }}
      exit={{ opacity: 0, filter: 'blur(6px)', transition: { duration: 0.4, ease: EXIT_EASE } }}
      transition={{ duration: 0.55, ease: STANDARD_EASE }}
    >
      <div className="dashboard-account">
        <span className="dashboard-account__name">{user.displayName}</span>
        <button type="button" className="dashboard-account__sign-out" onClick={onSignOut}>
          Sign out
        </button>
      </div>
    </motion.div>
  );
}
