import { describe, expect, it } from 'vitest';
import {
  applyPreset,
  CHART_PREFERENCES_KEY,
  currentPreset,
  DEFAULT_CHART_PREFERENCES,
  loadChartPreferences,
  resetColors,
  saveChartPreferences,
  type PreferenceStorage,
} from './chartPreferences';

function storageHolding(text: string | null): PreferenceStorage & { written: Map<string, string> } {
  const written = new Map<string, string>();
  return {
    written,
    getItem: (key) => (key === CHART_PREFERENCES_KEY ? text : null),
    setItem: (key, value) => void written.set(key, value),
  };
}

describe('loading', () => {
  it.each([
    ['nothing stored', null],
    ['text that is not JSON', '{"showGrid": fal'],
    ['null', 'null'],
    ['false', 'false'],
    ['a bare text', '"red"'],
    ['a list', '[false, false]'],
  ])('%s gives the defaults', (_name, text) => {
    expect(loadChartPreferences(storageHolding(text))).toEqual(DEFAULT_CHART_PREFERENCES);
  });

  it('a partial record keeps the defaults of the members it lacks', () => {
    expect(loadChartPreferences(storageHolding('{"showGrid":false}'))).toEqual({
      ...DEFAULT_CHART_PREFERENCES,
      showGrid: false,
    });
  });

  it.each([
    ['red', '#39c883'],
    ['#abc', '#39c883'],
    ['#39c8833d', '#39c883'],
    [12345, '#39c883'],
    ['#AABBCC', '#AABBCC'],
    ['#0a0e13', '#0a0e13'],
  ])('upColor %j loads as %s', (stored, expected) => {
    const loaded = loadChartPreferences(storageHolding(JSON.stringify({ upColor: stored, downColor: stored, showAxes: false })));
    expect(loaded.upColor).toBe(expected);
    expect(loaded.downColor).toBe(expected === '#39c883' ? '#e65f69' : expected);
    expect(loaded.showAxes).toBe(false);
  });

  it('takes flags as stored and carries unknown members along to the next save', () => {
    const storage = storageHolding('{"showOhlc":"yes","zoom":3}');
    const loaded = loadChartPreferences(storage);
    expect(loaded).toMatchObject({ showOhlc: 'yes', zoom: 3 });
    expect(saveChartPreferences(storage, loaded)).toEqual({ ok: true });
    expect(JSON.parse(storage.written.get(CHART_PREFERENCES_KEY)!)).toEqual({ ...DEFAULT_CHART_PREFERENCES, showOhlc: 'yes', zoom: 3 });
  });

  it('a storage that throws on reading gives the defaults', () => {
    const storage: PreferenceStorage = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => undefined,
    };
    expect(loadChartPreferences(storage)).toEqual(DEFAULT_CHART_PREFERENCES);
  });
});

describe('saving', () => {
  it('writes the whole record, and reports a storage failure as a value', () => {
    const storage = storageHolding(null);
    const preferences = { ...DEFAULT_CHART_PREFERENCES, upColor: '#112233' };
    expect(saveChartPreferences(storage, preferences)).toEqual({ ok: true });
    expect(loadChartPreferences(storageHolding(storage.written.get(CHART_PREFERENCES_KEY)!))).toEqual(preferences);

    const full: PreferenceStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('The quota has been exceeded.');
      },
    };
    expect(saveChartPreferences(full, preferences)).toEqual({ ok: false, error: 'The quota has been exceeded.' });
  });
});

describe('presets and colours', () => {
  const custom = { ...DEFAULT_CHART_PREFERENCES, upColor: '#0000ff', downColor: '#ff0000', showGrid: false };

  it('presets set the eight flags and leave the colours', () => {
    const minimal = applyPreset(custom, 'Minimal');
    expect(minimal).toEqual({
      upColor: '#0000ff',
      downColor: '#ff0000',
      showGrid: false,
      showOhlc: false,
      showMarkers: false,
      showCrosshair: false,
      showAxes: false,
      showContext: false,
      showPriceLine: false,
      showRiskBoxes: false,
    });
    expect(currentPreset(minimal)).toBe('Minimal');
    const full = applyPreset(minimal, 'Full');
    expect(currentPreset(full)).toBe('Full');
    expect(full.upColor).toBe('#0000ff');
  });

  it.each([
    ['the defaults', DEFAULT_CHART_PREFERENCES, 'Full'],
    ['one flag off', { ...DEFAULT_CHART_PREFERENCES, showRiskBoxes: false }, null],
    ['one flag on', { ...applyPreset(DEFAULT_CHART_PREFERENCES, 'Minimal'), showContext: true }, null],
    ['a flag stored as a text', { ...DEFAULT_CHART_PREFERENCES, showGrid: 'true' as unknown as boolean }, null],
  ])('current preset of %s', (_name, preferences, expected) => {
    expect(currentPreset(preferences)).toBe(expected);
  });

  it('reset colours keeps the flags', () => {
    expect(resetColors(custom)).toEqual({ ...DEFAULT_CHART_PREFERENCES, showGrid: false });
  });
});
