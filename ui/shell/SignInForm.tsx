import { AnimatePresence, motion } from 'motion/react-sync';
import { useEffect, useId, useRef, useState, type FormEvent, type Ref } from 'react';
import { failureText } from './failureText';
import { invoke, isInsideHost } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { DEFAULT_FADE, EXIT_EASE, STANDARD_EASE } from '../styles/motion';

type AuthMode = 'login' | 'register';

export const DISPLAY_NAME_MAX_LENGTH = 48;
export const PASSWORD_MAX_LENGTH = 128;
export const REGISTER_PASSWORD_MIN_LENGTH = 12;

export const INCOMPLETE_MESSAGE = 'Complete every field to continue.';
export const OUTSIDE_HOST_MESSAGE = 'Account access is available in the native Quarrow app.';
const AUTH_FAILURE_FALLBACK = 'Authentication failed. Try again.';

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
  onSignedIn: (user: AuthUser) => void;
}

function isBlank(value: string): boolean {
  return value.trim() === '';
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
}

function Field({ label, onChange, inputRef, ...input }: FieldProps) {
  const id = useId();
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
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

/** Sign-in with e-mail and password, or registration with an invitation code. */
export function SignInForm({ animateIn, initialError, leaving, onSignedIn }: SignInFormProps) {
  const [mode, setMode] = useState<AuthMode>('login');
  const [displayName, setDisplayName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [inviteCode, setInviteCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(initialError);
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
    if (registering && password.length > 0 && password.length < REGISTER_PASSWORD_MIN_LENGTH) {
      // The field reports it in the web view's own words.
      passwordInput.current?.reportValidity();
      return;
    }
    if (isBlank(email) || password === '' || (registering && (isBlank(displayName) || isBlank(inviteCode)))) {
      setError(INCOMPLETE_MESSAGE);
      return;
    }
    if (!isInsideHost) {
      setError(OUTSIDE_HOST_MESSAGE);
      return;
    }
    callRunning.current = true;
    setBusy(true);
    setError(null);
    try {
      const user = registering
        ? await invoke('auth_register', { displayName, email, password, inviteCode })
        : await invoke('auth_login', { email, password });
      onSignedIn(user);
    } catch (failure) {
      setError(failureText(failure, AUTH_FAILURE_FALLBACK));
    } finally {
      callRunning.current = false;
      setBusy(false);
    }
  }

  function switchMode() {
    setMode(registering ? 'login' : 'register');
    setError(null);
    setPassword('');
  }

  return (
    <motion.form
      className={`login-form auth-form--${mode}`}
      noValidate
      onSubmit={(event) => void submit(event)}
      initial={animateIn ? { opacity: 0, y: 8, filter: 'blur(0px)' } : false}
      animate={{ opacity: 1, y: 0, filter: 'blur(0px)' }}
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
          onChange={setPassword}
          placeholder={texts.passwordPlaceholder}
          autoComplete={texts.passwordAutoComplete}
          maxLength={PASSWORD_MAX_LENGTH}
          {...(registering ? { minLength: REGISTER_PASSWORD_MIN_LENGTH } : {})}
          disabled={disabled}
          inputRef={passwordInput}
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
      <motion.button
        type="submit"
        className="login-form__submit"
        disabled={disabled}
        {...(disabled ? {} : { whileHover: { scale: 0.99 }, whileTap: { scale: 0.97 } })}
        transition={{ duration: 0.16, ease: STANDARD_EASE }}
      >
        {disabled ? texts.busy : texts.submit}
      </motion.button>
      <button type="button" className="login-form__switch" disabled={disabled} onClick={switchMode}>
        {texts.switchTo}
      </button>
      <AnimatePresence>
        {error !== null && (
          <motion.p
            key="form-error"
            className="form-error"
            role="alert"
            initial={{ opacity: 0 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0 }}
            transition={DEFAULT_FADE}
          >
            {error}
          </motion.p>
        )}
      </AnimatePresence>
    </motion.form>
  );
}
