import type { UpdateState } from './appUpdater';
import { updateControls } from './updateRules';

/** The update block: the updater's line, its progress, the running version, its action (Cancel beside a download) and the auto-update switch. */
export function UpdateSettings({ updater }: { updater: UpdateState }) {
  const { showsProgress, action, switchDisabled } = updateControls(updater.status, updater.availableVersion, updater.installBlocked !== null);
  return (
    <div className="settings-row update-settings">
      <div className="settings-row__text">
        <h2 className="settings-row__title">App updates</h2>
        <span className="settings-row__note update-settings__message" role="status">
          {updater.message}
        </span>
        {updater.installBlocked !== null && <span className="settings-row__note update-settings__blocked">{updater.installBlocked}</span>}
        {showsProgress && (
          <div
            className="update-progress"
            role="progressbar"
            aria-label="Update progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={updater.progress}
          >
            <span className="update-progress__fill" style={{ width: `${updater.progress}%` }} />
          </div>
        )}
      </div>
      <div className="update-settings__controls">
        <span className="update-settings__version">v{updater.currentVersion}</span>
        {action !== null && (
          <button type="button" className="settings-button update-settings__action" onClick={() => updater[action.call]()}>
            {action.label}
          </button>
        )}
        <span className="update-settings__auto">
          <span className="update-settings__auto-label" aria-hidden="true">
            Auto update
          </span>
          <button
            type="button"
            role="switch"
            aria-checked={updater.autoUpdate}
            aria-label="Automatically install updates when Quarrow opens"
            className={`settings-switch${updater.autoUpdate ? ' settings-switch--on' : ''}`}
            disabled={switchDisabled}
            onClick={() => updater.setAutoUpdate(!updater.autoUpdate)}
          >
            <span className="settings-switch__knob" />
          </button>
        </span>
      </div>
    </div>
  );
}
