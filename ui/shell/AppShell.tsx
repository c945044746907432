import { isInsideHost } from './hostBridge';

export function AppShell() {
  return (
    <main className={`app-root ${isInsideHost ? 'native-app' : 'browser-preview'}`}>
      <section className="placeholder-card" aria-label="Quarrow">
        <h1 className="placeholder-card__title">Quarrow</h1>
        <p className="placeholder-card__status">
          <span className="placeholder-card__dot" aria-hidden="true" />
          {isInsideHost ? 'Connected to the desktop host' : 'Browser preview'}
        </p>
      </section>
    </main>
  );
}
