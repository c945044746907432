import { useState } from 'react';
import type { HostBridge } from '../common/hostBridge';
import type { InviteResponse } from '../common/hostRecords';
import { settle } from '../common/result';
import { inviteFailureText } from './accountRules';

/** An administrator's one-time, view-only invitation; a failure keeps the code shown before. */
export function FriendAccess({ bridge }: { bridge: HostBridge }) {
  const [invite, setInvite] = useState<InviteResponse | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);

  const create = async () => {
    setCreating(true);
    setError(null);
    const created = await settle(() => bridge.invoke('create_account_invite', { role: 'viewer' }));
    if (created.ok) setInvite(created.value);
    else setError(inviteFailureText(created.failure));
    setCreating(false);
  };

  return (
    <div className="settings-row friend-access">
      <div className="friend-access__header">
        <div className="settings-row__text">
          <h2 className="settings-row__title">Friend access</h2>
          <span className="settings-row__note">Creates a one-time, view-only code valid for seven days.</span>
        </div>
        <button type="button" className="settings-button" disabled={creating} onClick={() => void create()}>
          {creating ? 'Creating…' : 'Create invite'}
        </button>
      </div>
      {invite !== null && (
        <code className="invite-code">{invite.code}</code>
      )}
      {error !== null && (
        <p className="invite-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
