/** Stands in for a view that failed to draw, with a way to draw it again. */
export function ViewErrorPanel({ onReload }: { onReload: () => void }) {
  return (
    <div className="view-error" role="alert">
      <p className="view-error__title">This view could not be shown</p>
      <button type="button" className="view-error__reload" onClick={onReload}>
        Reload view
      </button>
    </div>
  );
}
