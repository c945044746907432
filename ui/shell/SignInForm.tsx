import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import { useEffect, useId, useRef, useState, type FormEvent, type Ref } from 'react';
import { DEFAULT_FADE, EXIT_EASE, STANDARD_EASE } from '../styles/motion';
import type { SignInOutcome } from './sessionFlow';
import {
  checkSignIn,
  DISPLAY_NAME_MAX_LENGTH,
  PASSWORD_MAX_LENGTH,
  REGISTER_PASSWORD_MIN_LENGTH,
  tooShortNotice,
  type AuthMode,
  type SignInRequest,
} from './signInRules';

const MODE_TEXTS = {
  login: {
    heading: 'Login to your account',
    line: 'Access your trading dashboard',
    passwordPlaceholder: 'Password',
    passwordAutoComplete: 'current-password',
    submit: 'Login',
    busy: 'Signing in…',
    switchTo: 'Create an account',
  },
  register: {
    heading: 'Create your account',
    line: 'A private invite is required',
    passwordPlaceholder: 'Password · 12+ characters',
    passwordAutoComplete: 'new-password',
    submit: 'Create account',
    busy: 'Creating account…',
    switchTo: 'Back to login',
  },
} as const;

export interface SignInFormProps {
  /** Enter with a short rise and fade instead of simply being there. */
  animateIn: boolean;
  /** Shown in the error line from the start. */
  initialError: string | null;
  /** The shell is clearing the form after a sign-in: the form stays disabled and busy. */
  leaving: boolean;
  /** Asks the host; a signed-in user is taken over by the shell, which then sets `leaving`. */
  signIn: (request: SignInRequest) => Promise<SignInOutcome>;
}

interface FieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  autoComplete: string;
  disabled: boolean;
  inputRef?: Ref<HTMLInputElement>;
  type?: 'text' | 'password';
  inputMode?: 'email';
  maxLength?: number;
  minLength?: number;
  spellCheck?: boolean;
  /** A validation notice shown at the field and tied to it for assistive technology. */
  notice?: string | null;
}

function Field({ label, onChange, inputRef, notice = null, ...input }: FieldProps) {
  const id = useId();
  const noticeId = `${id}-notice`;
  return (
    <div className="login-form__field">
      <label className="visually-hidden" htmlFor={id}>
        {label}
      </label>
      <input
        {...input}
        id={id}
        ref={inputRef}
        className="login-form__input"
        {...(notice === null ? {} : { 'aria-invalid': true, 'aria-describedby': noticeId })}
        onChange={(event) => onChange(event.target.value)}
      />
      {notice !== null && (
        <p id={noticeId} className="login-form__notice" role="alert">
          {notice}
        </p>
      )}
    </div>
  );
}

/** Sign-in with e-mail and password, or registration with an invitation code. */
export function SignInForm({ animateIn, initialError, leaving, signIn }: SignInFormProps) {
  const [mode, setMode] = useState<AuthMode>('login');
  const [displayName, setDisplayName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [inviteCode, setInviteCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(initialError);
  const [passwordNotice, setPasswordNotice] = useState<string | null>(null);
  // Guards against a second submit before the busy state has been drawn.
  const callRunning = useRef(false);
  const displayNameInput = useRef<HTMLInputElement>(null);
  const emailInput = useRef<HTMLInputElement>(null);
  const passwordInput = useRef<HTMLInputElement>(null);

  const registering = mode === 'register';
  const texts = MODE_TEXTS[mode];
  const disabled = busy || leaving;

  useEffect(() => {
    (mode === 'register' ? displayNameInput : emailInput).current?.focus();
  }, [mode]);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (callRunning.current || leaving) {
      return;
    }
    setPasswordNotice(null);
    const check = checkSignIn(mode, { displayName, email, password, inviteCode });
    if (check.kind === 'password-too-short') {
      // The field's own words, shown in the page: the web view's bubble cannot be relied on.
      const input = passwordInput.current;
      setPasswordNotice(tooShortNotice(input?.validationMessage ?? ''));
      input?.focus();
      return;
    }
    if (check.kind === 'incomplete') {
      setError(check.message);
      return;
    }
    callRunning.current = true;
    setBusy(true);
    setError(null);
    const outcome = await signIn(check.request);
    callRunning.current = false;
    setBusy(false);
    if (outcome.kind === 'failed') {
      setError(outcome.message);
    }
  }

  function changePassword(value: string) {
    setPassword(value);
    setPasswordNotice(null);
  }

  function switchMode() {
    setMode(registering ? 'login' : 'register');
    setError(null);
    setPassword('');
    setPasswordNotice(null);
  }

  return (
    <m.form
      className={`login-form auth-form--${mode}`}
      noValidate
      onSubmit={(event) => void submit(event)}
      initial={animateIn ? { opacity: 0, y: 8 } : false}
      animate={{ opacity: 1, y: 0, filter: 'none' }}
      exit={{ opacity: 0, y: -5, filter: 'blur(7px)', transition: { duration: 0.4, ease: EXIT_EASE } }}
      transition={{ duration: 0.42, ease: STANDARD_EASE }}
    >
      <div className="login-form__heading">
        <h1 className="login-form__title">{texts.heading}</h1>
        <p className="login-form__line">{texts.line}</p>
      </div>
      <div className="login-form__fields">
        {registering && (
          <Field
            label="Display name"
            value={displayName}
            onChange={setDisplayName}
            placeholder="Display name"
            autoComplete="name"
            maxLength={DISPLAY_NAME_MAX_LENGTH}
            disabled={disabled}
            inputRef={displayNameInput}
          />
        )}
        <Field
          label="Email"
          value={email}
          onChange={setEmail}
          placeholder="Email"
          autoComplete="email"
          inputMode="email"
          disabled={disabled}
          inputRef={emailInput}
        />
        <Field
          label="Password"
          type="password"
          value={password}
          onChange={changePassword}
          placeholder={texts.passwordPlaceholder}
          autoComplete={texts.passwordAutoComplete}
          maxLength={PASSWORD_MAX_LENGTH}
          {...(registering ? { minLength: REGISTER_PASSWORD_MIN_LENGTH } : {})}
          disabled={disabled}
          inputRef={passwordInput}
          notice={passwordNotice}
        />
        {registering && (
          <Field
            label="Invitation code"
            value={inviteCode}
            onChange={setInviteCode}
            placeholder="Invitation code"
            autoComplete="off"
            spellCheck={false}
            disabled={disabled}
          />
        )}
      </div>
      <button type="submit" className="login-form__submit" disabled={disabled}>
        {disabled ? texts.busy : texts.submit}
      </button>
      <button type="button" className="login-form__switch" disabled={disabled} onClick={switchMode}>
        {texts.switchTo}
      </button>
      <AnimatePresence>
        {error !== null && (
          <m.p
            key="form-error"
            className="form-error"
            role="alert"
            initial={{ opacity: 0 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0 }}
            transition={DEFAULT_FADE}
          >
            {error}
          </m.p>
        )}
      </AnimatePresence>
    </m.form>
  );
}
