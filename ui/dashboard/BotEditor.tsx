import { useId, useState, type FormEvent } from 'react';
import { formatFixed } from '../common/format';
import type { BotSettings, BotSnapshot } from '../common/hostRecords';
import { initialFields, riskLabel, saveFailureText, validateFields, type EditorFields } from './editorRules';
import { ModalDialog } from './ModalDialog';

export interface BotEditorProps {
  bot: BotSnapshot;
  onClose(): void;
  /** Rejects with the host's message when saving fails. */
  onSave(settings: BotSettings): Promise<void>;
  /** Where the focus goes on closing when the control that opened the editor is gone. */
  returnFocus?: (() => HTMLElement | null) | undefined;
}

/** The modal dialog in which a bot's capital, daily limits and risk multiplier are changed. */
export function BotEditor({ bot, onClose, onSave, returnFocus }: BotEditorProps) {
  const [fields, setFields] = useState<EditorFields>(() => initialFields(bot.settings));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const titleId = useId();
  const set = (change: Partial<EditorFields>) => setFields((current) => ({ ...current, ...change }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const checked = validateFields(fields);
    if (!checked.ok) {
      setError(checked.message);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await onSave(checked.settings);
    } catch (failure) {
      setError(saveFailureText(failure));
      setSaving(false);
    }
  };

  return (
    <ModalDialog className="bot-editor" titleId={titleId} onClose={onClose} returnFocus={returnFocus}>
      <header className="bot-editor__header">
        <div>
          <span className="bot-editor__caption">Edit bot</span>
          <h2 id={titleId} className="bot-editor__title">
            {bot.name}
          </h2>
        </div>
        <button type="button" className="dialog-close" aria-label="Close bot editor" onClick={onClose}>
          ×
        </button>
      </header>
      <form className="bot-editor__form" noValidate onSubmit={(event) => void submit(event)}>
        <MoneyField
          autoFocus
          label="Capital "
          placeholder="Use bot default"
          value={fields.capital}
          onChange={(capital) => set({ capital })}
        />
        <p className="bot-editor__note">Scales allocation without resetting the bot’s historical equity.</p>
        <div className="bot-editor__pair">
          <MoneyField label="Max loss / day " placeholder="No limit" value={fields.maxDailyLoss} onChange={(maxDailyLoss) => set({ maxDailyLoss })} />
          <MoneyField label="Max win / day " placeholder="No limit" value={fields.maxDailyWin} onChange={(maxDailyWin) => set({ maxDailyWin })} />
        </div>
        <p className="bot-editor__note">Daily limits use realized P&amp;L in New York time and block new entries; exits remain active.</p>
        <div className="risk-box">
          <label className="bot-editor__label risk-box__label">
            <span>
              Position risk{' '}
              <strong className="risk-box__value">
                {riskLabel(fields.riskMultiplier)} · {formatFixed(fields.riskMultiplier, 1)}×
              </strong>
            </span>
            <input
              type="range"
              aria-label="Position risk multiplier"
              min={0.5}
              max={2}
              step={0.1}
              value={fields.riskMultiplier}
              onChange={(event) => set({ riskMultiplier: Number(event.target.value) })}
            />
          </label>
          <div className="risk-box__ticks" aria-hidden="true">
            <span>0.5×</span>
            <span>Default</span>
            <span>2×</span>
          </div>
          <p className="bot-editor__note">Changes position size only. Entry rules, stops, and hard contract caps stay intact.</p>
        </div>
        {error !== null && (
          <p className="bot-editor-error" role="alert">
            {error}
          </p>
        )}
        <footer className="bot-editor__footer">
          <button type="button" className="bot-editor__cancel" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="bot-editor__save" disabled={saving}>
            {saving ? 'Saving…' : 'Save changes'}
          </button>
        </footer>
      </form>
    </ModalDialog>
  );
}

interface MoneyFieldProps {
  /** The field that takes the focus when the editor opens. */
  autoFocus?: boolean;
  label: string;
  placeholder: string;
  value: string;
  onChange(value: string): void;
}

/** A text field with a decimal keyboard: its raw text is kept, so that the checks see what was typed. */
function MoneyField({ autoFocus = false, label, placeholder, value, onChange }: MoneyFieldProps) {
  return (
    <label className="bot-editor__label">
      <span>
        {label}
        <span className="bot-editor__tag">Optional</span>
      </span>
      <span className="money-field">
        <span className="money-field__sign" aria-hidden="true">
          $
        </span>
        <input
          type="text"
          inputMode="decimal"
          data-autofocus={autoFocus || undefined}
          autoComplete="off"
          spellCheck={false}
          placeholder={placeholder}
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
      </span>
    </label>
  );
}
