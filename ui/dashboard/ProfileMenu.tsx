import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import { AvatarFace } from '../common/Avatar';
import type { AuthUser } from '../common/hostRecords';
import { initials } from '../common/pictureRules';
import { STANDARD_EASE } from '../styles/motion';

export interface ProfileMenuProps {
  open: boolean;
  user: AuthUser;
  /** The user's picture on this device, shown in place of the initials. */
  picture: string | null;
  onOpen(): void;
  onSignOut(): void;
}

/** The avatar at the bottom left and its menu with the user's name and "Sign out". */
export function ProfileMenu({ open, user, picture, onOpen, onSignOut }: ProfileMenuProps) {
  return (
    <div className="profile-shell">
      <AnimatePresence>
        {open && (
          <m.div
            key="profile"
            className="profile-popover"
            initial={{ opacity: 0, y: 5, scale: 0.98 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={{ opacity: 0, y: 5, scale: 0.98 }}
            transition={{ duration: 0.16, ease: STANDARD_EASE }}
          >
            {/* Cut with an ellipsis when too long; the whole text shows on hover. */}
            <strong className="profile-popover__name" title={user.displayName}>
              {user.displayName}
            </strong>
            <span className="profile-popover__email" title={user.email}>
              {user.email}
            </span>
            <button type="button" className="profile-popover__sign-out" autoFocus onClick={onSignOut}>
              <svg viewBox="0 0 18 18" fill="none" stroke="currentColor" strokeWidth={1.35} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
                <path d="M7 4H4.5A1.5 1.5 0 0 0 3 5.5v7A1.5 1.5 0 0 0 4.5 14H7m4-2 3-3-3-3m3 3H7" />
              </svg>
              Sign out
            </button>
          </m.div>
        )}
      </AnimatePresence>
      <button
        type="button"
        className="profile-avatar"
        aria-label="Open profile menu"
        aria-expanded={open}
        data-initials={picture === null ? initials(user.displayName) : undefined}
        onClick={onOpen}
      >
        {picture !== null && <AvatarFace picture={picture} displayName={user.displayName} />}
      </button>
    </div>
  );
}
