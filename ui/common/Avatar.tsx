import { initials } from './pictureRules';

/** The user's picture when there is one, otherwise their initials. */
export function AvatarFace({ picture, displayName }: { picture: string | null; displayName: string }) {
  return picture === null ? <>{initials(displayName)}</> : <img className="avatar-picture" src={picture} alt="" />;
}
