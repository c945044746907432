import {
  applyPreset,
  currentPreset,
  resetColors,
  type ChartPreferences,
  type ChartPreset,
  type DisplayFlag,
} from '../chart/chartPreferences';

export interface ChartSettingsProps {
  preferences: ChartPreferences;
  /** Receives the whole new record at every change. */
  onChange(preferences: ChartPreferences): void;
}

const PRESETS: readonly ChartPreset[] = ['Full', 'Minimal'];

/** The display switches in the order the section shows them. */
const DISPLAY_SWITCHES: readonly { flag: DisplayFlag; label: string }[] = [
  { flag: 'showGrid', label: 'Grid' },
  { flag: 'showOhlc', label: 'OHLC values' },
  { flag: 'showMarkers', label: 'Trade markers' },
  { flag: 'showCrosshair', label: 'Crosshair' },
  { flag: 'showAxes', label: 'Axis labels' },
  { flag: 'showPriceLine', label: 'Current price' },
  { flag: 'showRiskBoxes', label: 'TP / stop zones' },
  { flag: 'showContext', label: 'Chart details' },
];

/** Chart appearance: presets, candle colours and one switch per display flag. */
export function ChartSettings({ preferences, onChange }: ChartSettingsProps) {
  const preset = currentPreset(preferences);
  return (
    <div className="settings-row chart-settings">
      <div className="chart-settings__header">
        <div className="settings-row__text">
          <h2 className="settings-row__title">Chart appearance</h2>
          <span className="settings-row__note">Saved on this device</span>
        </div>
        <div className="segmented settings-segmented chart-settings__presets" role="radiogroup" aria-label="Chart detail preset">
          {PRESETS.map((choice) => (
            <button
              key={choice}
              type="button"
              role="radio"
              aria-checked={preset === choice}
              className={preset === choice ? 'active' : ''}
              onClick={() => onChange(applyPreset(preferences, choice))}
            >
              {choice}
            </button>
          ))}
        </div>
      </div>
      <div className="chart-settings__colors">
        <ColorChoice
          label="Up candle"
          name="Up candle color"
          color={preferences.upColor}
          onPick={(upColor) => onChange({ ...preferences, upColor })}
        />
        <ColorChoice
          label="Down candle"
          name="Down candle color"
          color={preferences.downColor}
          onPick={(downColor) => onChange({ ...preferences, downColor })}
        />
        <button type="button" className="chart-settings__reset" onClick={() => onChange(resetColors(preferences))}>
          Reset colors
        </button>
      </div>
      <div className="chart-settings__switches">
        {DISPLAY_SWITCHES.map(({ flag, label }) => (
          <button
            key={flag}
            type="button"
            aria-pressed={preferences[flag]}
            className={`chart-chip${preferences[flag] ? ' chart-chip--on' : ''}`}
            onClick={() => onChange({ ...preferences, [flag]: !preferences[flag] })}
          >
            <span className="chart-chip__dot" aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}

interface ColorChoiceProps {
  label: string;
  /** The picker's accessible name. */
  name: string;
  color: string;
  onPick(color: string): void;
}

function ColorChoice({ label, name, color, onPick }: ColorChoiceProps) {
  return (
    <label className="color-choice">
      <input type="color" className="color-choice__swatch" aria-label={name} value={color} onChange={(event) => onPick(event.target.value)} />
      <span aria-hidden="true">{label}</span>
    </label>
  );
}
