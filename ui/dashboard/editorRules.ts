/** The bot editor's fields, their checks and the risk label of the multiplier. */
import { formatFixed } from '../common/format';
import type { BotSettings } from '../common/hostRecords';

export interface EditorFields {
  capital: string;
  maxDailyLoss: string;
  maxDailyWin: string;
  riskMultiplier: number;
}

export const CAPITAL_MESSAGE = 'Capital must be between $100 and $10,000,000.';
export const DAILY_LIMIT_MESSAGE = 'Daily limits must be blank or between $1 and $1,000,000.';
export const LOSS_OVER_CAPITAL_MESSAGE = 'Maximum daily loss cannot be greater than capital.';

function fieldText(value: number | null | undefined): string {
  return typeof value === 'number' ? String(value) : '';
}

/** The fields as the bot's settings fill them: blank for defaults and no limits, a multiplier of 1. */
export function initialFields(settings: BotSettings | null | undefined): EditorFields {
  return {
    capital: fieldText(settings?.capital),
    maxDailyLoss: fieldText(settings?.maxDailyLoss),
    maxDailyWin: fieldText(settings?.maxDailyWin),
    riskMultiplier: typeof settings?.riskMultiplier === 'number' ? settings.riskMultiplier : 1,
  };
}

// Digits with an optional sign and decimals; the whole part either plain or grouped by threes with
// commas or with spaces (United States grouping, or spaces as many people type it).
const PLAIN = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;
const GROUPED = /^[+-]?\d{1,3}(?:(?:,\d{3})+|(?: \d{3})+)(?:\.\d*)?$/;
const SPACES = /[\s\u00a0\u202f]/g;

/**
 * The field's text as a number: blank gives null; `5000`, `5,000`, `5 000` and `5,000.50` give their
 * value; any other text gives NaN, which the checks refuse.
 */
export function parseMoney(text: string): number | null {
  const trimmed = text.trim().replace(SPACES, ' ');
  if (trimmed === '') return null;
  if (PLAIN.test(trimmed)) return Number(trimmed);
  if (GROUPED.test(trimmed)) return Number(trimmed.replace(/[, ]/g, ''));
  return Number.NaN;
}

function outside(value: number | null, min: number, max: number): boolean {
  return value !== null && !(Number.isFinite(value) && value >= min && value <= max);
}

export type Validation = { ok: true; settings: BotSettings } | { ok: false; message: string };

/** The settings to send, or the first failed check's message. */
export function validateFields(fields: EditorFields): Validation {
  const capital = parseMoney(fields.capital);
  const maxDailyLoss = parseMoney(fields.maxDailyLoss);
  const maxDailyWin = parseMoney(fields.maxDailyWin);
  if (outside(capital, 100, 10_000_000)) return { ok: false, message: CAPITAL_MESSAGE };
  if (outside(maxDailyLoss, 1, 1_000_000) || outside(maxDailyWin, 1, 1_000_000)) {
    return { ok: false, message: DAILY_LIMIT_MESSAGE };
  }
  if (capital !== null && maxDailyLoss !== null && maxDailyLoss > capital) {
    return { ok: false, message: LOSS_OVER_CAPITAL_MESSAGE };
  }
  return { ok: true, settings: { capital, maxDailyLoss, maxDailyWin, riskMultiplier: fields.riskMultiplier } };
}

export function riskLabel(multiplier: number): string {
  if (multiplier < 0.85) return 'Conservative';
  if (multiplier < 1.2) return 'Balanced';
  if (multiplier < 1.65) return 'Aggressive';
  return 'High risk';
}

/** "Balanced · 1.0×" */
export function riskSummary(multiplier: number): string {
  return `${riskLabel(multiplier)} · ${formatFixed(multiplier, 1)}×`;
}

/** The text of a failed save: an error's message, else the failure itself when it is text. */
export function saveFailureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  return 'Could not save the bot settings';
}
