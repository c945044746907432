/** What the chart shows and in which colours; kept on the device. */
export interface ChartPreferences {
  upColor: string;
  downColor: string;
  showGrid: boolean;
  showOhlc: boolean;
  showMarkers: boolean;
  showCrosshair: boolean;
  showAxes: boolean;
  showContext: boolean;
  showPriceLine: boolean;
  showRiskBoxes: boolean;
}

export type DisplayFlag = Exclude<keyof ChartPreferences, 'upColor' | 'downColor'>;
export type ChartPreset = 'Full' | 'Minimal';

export const CHART_PREFERENCES_KEY = 'quarrow-chart-preferences';

export const DEFAULT_CHART_PREFERENCES: Readonly<ChartPreferences> = Object.freeze({
  upColor: '#39c883',
  downColor: '#e65f69',
  showGrid: true,
  showOhlc: true,
  showMarkers: true,
  showCrosshair: true,
  showAxes: true,
  showContext: true,
  showPriceLine: true,
  showRiskBoxes: true,
});

export const DISPLAY_FLAGS: readonly DisplayFlag[] = [
  'showGrid',
  'showOhlc',
  'showMarkers',
  'showCrosshair',
  'showAxes',
  'showContext',
  'showPriceLine',
  'showRiskBoxes',
];

/** The part of the web view's storage the preferences use. */
export type PreferenceStorage = Pick<Storage, 'getItem' | 'setItem'>;

export type SaveResult = { ok: true } | { ok: false; error: string };

const SIX_DIGIT_COLOR = /^#[0-9a-f]{6}$/i;

function colorOr(stored: unknown, fallback: string): string {
  return typeof stored === 'string' && SIX_DIGIT_COLOR.test(stored) ? stored : fallback;
}

/**
 * The stored preferences laid over the defaults; never fails. Stored members are taken as stored
 * (unknown ones are carried along), except colours that are not "#" and six hex digits.
 */
export function loadChartPreferences(storage: PreferenceStorage): ChartPreferences {
  let stored: unknown;
  try {
    const text = storage.getItem(CHART_PREFERENCES_KEY);
    stored = text === null ? null : JSON.parse(text);
  } catch {
    stored = null;
  }
  // Only an object has members to lay over the defaults (a bare text or a list has none).
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return { ...DEFAULT_CHART_PREFERENCES };
  const merged = { ...DEFAULT_CHART_PREFERENCES, ...(stored as Partial<ChartPreferences>) };
  merged.upColor = colorOr(merged.upColor, DEFAULT_CHART_PREFERENCES.upColor);
  merged.downColor = colorOr(merged.downColor, DEFAULT_CHART_PREFERENCES.downColor);
  return merged;
}

/** Writes the whole record. */
export function saveChartPreferences(storage: PreferenceStorage, preferences: ChartPreferences): SaveResult {
  try {
    storage.setItem(CHART_PREFERENCES_KEY, JSON.stringify(preferences));
    return { ok: true };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

export function applyPreset(preferences: ChartPreferences, preset: ChartPreset): ChartPreferences {
  const value = preset === 'Full';
  const next = { ...preferences };
  for (const flag of DISPLAY_FLAGS) next[flag] = value;
  return next;
}

/** "Full" when every display flag is on, "Minimal" when every one is off, else null. */
export function currentPreset(preferences: ChartPreferences): ChartPreset | null {
  if (DISPLAY_FLAGS.every((flag) => preferences[flag] === true)) return 'Full';
  if (DISPLAY_FLAGS.every((flag) => preferences[flag] === false)) return 'Minimal';
  return null;
}

export function resetColors(preferences: ChartPreferences): ChartPreferences {
  return { ...preferences, upColor: DEFAULT_CHART_PREFERENCES.upColor, downColor: DEFAULT_CHART_PREFERENCES.downColor };
}
