import { describe, expect, it } from 'vitest';
import {
  CAPITAL_MESSAGE,
  DAILY_LIMIT_MESSAGE,
  initialFields,
  LOSS_OVER_CAPITAL_MESSAGE,
  parseMoney,
  riskSummary,
  saveFailureText,
  validateFields,
  type EditorFields,
} from './editorRules';

const BLANK: EditorFields = { capital: '', maxDailyLoss: '', maxDailyWin: '', riskMultiplier: 1 };

describe('the editor checks', () => {
  it('blank fields and the slider at 1 send nulls and 1', () => {
    expect(validateFields({ ...BLANK, capital: '   ' })).toEqual({
      ok: true,
      settings: { capital: null, maxDailyLoss: null, maxDailyWin: null, riskMultiplier: 1 },
    });
  });

  it.each<[string, Partial<EditorFields>, string | null]>([
    ['capital of exactly 100', { capital: '100' }, null],
    ['capital of exactly 10,000,000', { capital: '10000000' }, null],
    ['capital one step above the top', { capital: '10000100' }, CAPITAL_MESSAGE],
    ['capital below 100', { capital: '99.99' }, CAPITAL_MESSAGE],
    ['capital that is no number', { capital: '12k' }, CAPITAL_MESSAGE],
    ['a daily loss of 0', { maxDailyLoss: '0' }, DAILY_LIMIT_MESSAGE],
    ['a daily win above 1,000,000', { maxDailyWin: '1000001' }, DAILY_LIMIT_MESSAGE],
    ['a daily win that is no number', { maxDailyWin: 'lots' }, DAILY_LIMIT_MESSAGE],
    ['a loss of 5,001 with a capital of 2,000', { capital: '2000', maxDailyLoss: '5001' }, LOSS_OVER_CAPITAL_MESSAGE],
    ['a win of 5,001 with a capital of 2,000', { capital: '2000', maxDailyWin: '5001' }, null],
    ['a loss equal to the capital', { capital: '2000', maxDailyLoss: '2000' }, null],
    ['a bad capital and a bad limit: capital first', { capital: '5', maxDailyLoss: '0' }, CAPITAL_MESSAGE],
    ['a bad limit and a loss over capital: limits first', { capital: '200', maxDailyLoss: '300', maxDailyWin: '0' }, DAILY_LIMIT_MESSAGE],
  ])('%s', (_case, fields, message) => {
    const result = validateFields({ ...BLANK, ...fields });
    expect(result.ok ? null : result.message).toBe(message);
  });

  it('sends the numbers as typed, with the multiplier', () => {
    expect(validateFields({ capital: ' 2500.5 ', maxDailyLoss: '250', maxDailyWin: '', riskMultiplier: 1.3 })).toEqual({
      ok: true,
      settings: { capital: 2500.5, maxDailyLoss: 250, maxDailyWin: null, riskMultiplier: 1.3 },
    });
  });
});

describe('the text of a money field', () => {
  it.each<[string, number | null]>([
    ['', null],
    ['  ', null],
    ['5000', 5000],
    [' 2500.5 ', 2500.5],
    ['.5', 0.5],
    ['5,000', 5000],
    ['1,234,567.89', 1234567.89],
    ['5 000', 5000],
    ['5\u00a0000', 5000],
    ['10 000 000', 10_000_000],
    ['-5,000', -5000],
  ])('%j reads %s', (text, value) => {
    expect(parseMoney(text)).toBe(value);
  });

  // Typed by mistake: none of these may read as blank, which would mean "no limit".
  it.each(['1e', '1e3', '2-5', '5,00', '50,00,000', '5,000 000', '5.000,50', '12k', '$5,000', ',500', '5,', 'Infinity', '0x10'])(
    '%j is no number',
    (text) => {
      expect(parseMoney(text)).toBeNaN();
    },
  );

  it.each<[string, Partial<EditorFields>, string | null]>([
    ['a grouped daily loss', { capital: '25,000', maxDailyLoss: '5,000' }, null],
    ['a mistyped daily loss', { maxDailyLoss: '2-5' }, DAILY_LIMIT_MESSAGE],
    ['a mistyped capital', { capital: '1e' }, CAPITAL_MESSAGE],
  ])('%s', (_case, fields, message) => {
    const result = validateFields({ ...BLANK, ...fields });
    expect(result.ok ? null : result.message).toBe(message);
  });
});

describe('the fields at opening', () => {
  it.each([
    ['no settings', undefined, BLANK],
    ['null settings', null, BLANK],
    ['settings with defaults', { capital: null, maxDailyLoss: null, maxDailyWin: null, riskMultiplier: 0.7 }, { ...BLANK, riskMultiplier: 0.7 }],
    ['full settings', { capital: 25000, maxDailyLoss: 500.5, maxDailyWin: 1200, riskMultiplier: 1.5 }, { capital: '25000', maxDailyLoss: '500.5', maxDailyWin: '1200', riskMultiplier: 1.5 }],
  ])('%s', (_case, settings, fields) => {
    expect(initialFields(settings)).toEqual(fields);
  });
});

describe('the risk label', () => {
  it.each([
    [0.5, 'Conservative · 0.5×'],
    [0.8, 'Conservative · 0.8×'],
    [0.85, 'Balanced · 0.9×'],
    [0.9, 'Balanced · 0.9×'],
    [1, 'Balanced · 1.0×'],
    [1.2, 'Aggressive · 1.2×'],
    [1.6, 'Aggressive · 1.6×'],
    [1.65, 'High risk · 1.7×'],
    [1.7, 'High risk · 1.7×'],
    [2, 'High risk · 2.0×'],
  ])('%d reads %s', (multiplier, text) => {
    expect(riskSummary(multiplier)).toBe(text);
  });
});

describe('a failed save', () => {
  it.each([
    [new Error('Capital must be at least 100'), 'Capital must be at least 100'],
    ['Bot not found', 'Bot not found'],
    [{ code: 422 }, 'Could not save the bot settings'],
  ])('shows %s as %s', (failure, text) => {
    expect(saveFailureText(failure)).toBe(text);
  });
});
