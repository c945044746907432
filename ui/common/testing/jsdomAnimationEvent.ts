// jsdom has no AnimationEvent, and without it React listens for a prefixed end event instead: the
// component tests' animationend events would then reach no handler. Tests run in Node have no window.
if (typeof window !== 'undefined' && !('AnimationEvent' in window)) {
  Object.assign(window, { AnimationEvent: class AnimationEvent extends Event {} });
}
