/** Desktop notifications of the page's Notification API, shown by the host while the window is in the background. */

export interface DesktopAlerts {
  /** True while the window is not focused or is minimized. */
  inBackground(): boolean;
  /** Asks for permission inside the user's click, when it has not been decided yet. */
  prepare(): void;
  /** Shows a notification when permitted; `onActivate` runs when the user activates it. */
  show(alert: { title: string; body: string; tag: string }, onActivate: () => void): void;
}

/** The page's own notifications; the host grants them to the app's page alone. */
export function pageDesktopAlerts(): DesktopAlerts {
  const supported = typeof Notification === 'function';
  return {
    inBackground: () => !document.hasFocus() || document.visibilityState === 'hidden',
    prepare: () => {
      if (supported && Notification.permission === 'default') void Notification.requestPermission();
    },
    show: ({ title, body, tag }, onActivate) => {
      if (!supported || Notification.permission !== 'granted') return;
      const notification = new Notification(title, { body, tag });
      notification.onclick = () => {
        window.focus();
        onActivate();
        notification.close();
      };
    },
  };
}
