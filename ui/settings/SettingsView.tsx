import * as m from 'motion/react-m';
import { useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import type { ChartPreferences } from '../chart/chartPreferences';
import { AvatarFace } from '../common/Avatar';
import type { HostBridge } from '../common/hostBridge';
import { CHART_ATTRIBUTION_URL } from '../common/hostContract';
import type { AuthUser, BotSnapshot } from '../common/hostRecords';
import type { PictureFromFile } from '../common/pictureFile';
import type { KeyValueStorage, LocalProfile, TextSize } from '../common/preferences';
import { STANDARD_EASE } from '../styles/motion';
import '../styles/settings.css';
import { DESCRIPTION_MAX_LENGTH, mayInvite, profileToSave, USERNAME_MAX_LENGTH } from './accountRules';
import type { UpdateState } from './appUpdater';
import { ChartSettings } from './ChartSettings';
import { FriendAccess } from './FriendAccess';
import { PerformanceSummary } from './PerformanceSummary';
import { UpdateSettings } from './UpdateSettings';

export interface SettingsViewProps {
  bots: readonly BotSnapshot[];
  /** The signed-in user, named as the local profile names them. */
  user: AuthUser;
  profileDescription: string;
  onProfileSave(profile: LocalProfile): void;
  /** The user's picture on this device, a PNG data URL. */
  picture: string | null;
  /** Keeps a new picture; null returns the avatar to the initials. */
  onPictureChange(picture: string | null): void;
  pictureFromFile: PictureFromFile;
  textSize: TextSize;
  onTextSizeChange(size: TextSize): void;
  chartPreferences: ChartPreferences;
  onChartPreferencesChange(preferences: ChartPreferences): void;
  updater: UpdateState;
  /** Creates invitations. */
  bridge: HostBridge;
  /** Keeps the summary period. */
  storage: KeyValueStorage;
}

const TEXT_SIZES: readonly { size: TextSize; label: string }[] = [
  { size: 'small', label: 'S' },
  { size: 'medium', label: 'M' },
  { size: 'large', label: 'L' },
];

/** The dashboard's settings screen: performance over all bots, the account and the on-device choices. */
export function SettingsView(props: SettingsViewProps) {
  const { user, updater, textSize } = props;
  const [username, setUsername] = useState(user.displayName);
  const [description, setDescription] = useState(props.profileDescription);
  const [applied, setApplied] = useState(false);
  const [pictureError, setPictureError] = useState<string | null>(null);
  const fileField = useRef<HTMLInputElement>(null);
  const savable = profileToSave(username, description);

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (savable === null) return;
    setUsername(savable.displayName);
    setDescription(savable.description);
    props.onProfileSave(savable);
    setApplied(true);
  };

  const takePicture = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Choosing the same file again must fire another change.
    event.target.value = '';
    if (file === undefined) return;
    const picture = await props.pictureFromFile(file);
    setPictureError(picture.ok ? null : picture.failure);
    if (picture.ok) props.onPictureChange(picture.value);
  };

  return (
    <m.div
      className="settings-view"
      initial={{ opacity: 0, y: 8 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.3, ease: STANDARD_EASE }}
    >
      <header className="settings-heading">
        <span className="settings-heading__caption">Account</span>
        <h1 className="settings-heading__title">Settings</h1>
      </header>

      <PerformanceSummary bots={props.bots} storage={props.storage} />

      <form className="settings-form dashboard-panel" aria-label="Account and display" onSubmit={save}>
        <div className="settings-row account-row">
          <span className="settings-avatar" aria-hidden="true">
            <AvatarFace picture={props.picture} displayName={user.displayName} />
          </span>
          <div className="account-row__names">
            <strong className="account-row__name">{user.displayName}</strong>
            <span className="account-row__email">
              {user.email} · {user.role}
            </span>
            {pictureError !== null && (
              <span className="account-row__error" role="alert">
                {pictureError}
              </span>
            )}
          </div>
          <div className="account-row__buttons">
            {props.picture !== null && (
              <button
                type="button"
                className="settings-button settings-button--quiet"
                onClick={() => {
                  setPictureError(null);
                  props.onPictureChange(null);
                }}
              >
                Remove
              </button>
            )}
            <button type="button" className="settings-button" onClick={() => fileField.current?.click()}>
              Choose image
            </button>
            <input ref={fileField} type="file" accept="image/*" hidden onChange={(event) => void takePicture(event)} />
          </div>
        </div>

        <UpdateSettings updater={updater} />

        <div className="settings-row text-size-row">
          <div className="settings-row__text">
            <h2 className="settings-row__title">Dashboard text</h2>
            <span className="settings-row__note">Changes apply instantly</span>
          </div>
          <div className="segmented settings-segmented text-size-switch" role="radiogroup" aria-label="Dashboard text size">
            {TEXT_SIZES.map(({ size, label }) => (
              <button
                key={size}
                type="button"
                role="radio"
                aria-checked={textSize === size}
                className={textSize === size ? 'active' : ''}
                onClick={() => props.onTextSizeChange(size)}
              >
                {label}
              </button>
            ))}
          </div>
        </div>

        <ChartSettings preferences={props.chartPreferences} onChange={props.onChartPreferencesChange} />

        <div className="settings-row profile-fields">
          <label className="settings-field">
            <span className="settings-field__label">Username</span>
            <input
              className="settings-field__input"
              value={username}
              maxLength={USERNAME_MAX_LENGTH}
              autoComplete="nickname"
              onChange={(event) => {
                setUsername(event.target.value);
                setApplied(false);
              }}
            />
          </label>
          <label className="settings-field">
            <span className="settings-field__label">Description</span>
            <textarea
              className="settings-field__input settings-field__input--area"
              rows={4}
              value={description}
              maxLength={DESCRIPTION_MAX_LENGTH}
              onChange={(event) => {
                setDescription(event.target.value);
                setApplied(false);
              }}
            />
          </label>
        </div>

        {mayInvite(user) && <FriendAccess bridge={props.bridge} />}

        <div className="settings-form__footer">
          <button type="submit" className={`settings-save${applied ? ' settings-save--applied' : ''}`} disabled={savable === null}>
            {applied ? 'Applied' : 'Save changes'}
          </button>
        </div>

        <p className="settings-attribution">
          Charts by{' '}
          <a href={CHART_ATTRIBUTION_URL} target="_blank" rel="noreferrer">
            TradingView Lightweight Charts™
          </a>
        </p>
      </form>
    </m.div>
  );
}
