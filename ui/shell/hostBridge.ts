/** The object the desktop host installs on `window` before any page script runs. */
export interface QuarrowHost {
  invoke(command: string, args?: object): Promise<unknown>;
}

declare global {
  interface Window {
    quarrowHost?: QuarrowHost;
  }
}

function detectHost(): QuarrowHost | null {
  const candidate: unknown = window.quarrowHost;
  if (typeof candidate !== 'object' || candidate === null) {
    return null;
  }
  return typeof (candidate as Partial<QuarrowHost>).invoke === 'function'
    ? (candidate as QuarrowHost)
    : null;
}

// Read once at start: a host that appears later does not turn a browser preview into a host page.
const host = detectHost();

/** True when the page runs inside the desktop host; constant for the life of the page. */
export const isInsideHost: boolean = host !== null;

/**
 * Calls a host command. Resolves with the host's answer and rejects with the host's failure value
 * unchanged; outside the host it rejects without calling anything.
 */
export async function invoke(command: string, args?: object): Promise<unknown> {
  if (host === null) {
    throw new Error('The desktop host is not available');
  }
  return host.invoke(command, args);
}
