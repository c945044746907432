/** The window's own title bar; it and its text are the drag region that moves the window. */
export function TitleBar() {
  return (
    <header className="app-titlebar" data-drag-region="">
      <span className="app-titlebar__name" data-drag-region="">
        Mute the noise
      </span>
    </header>
  );
}
