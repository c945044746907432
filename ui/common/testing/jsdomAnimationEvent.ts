// jsdom has no AnimationEvent, and without it React listens for a prefixed end event instead: the
// component tests' animationend events would then reach no handler.
if (!('AnimationEvent' in window)) Object.assign(window, { AnimationEvent: class AnimationEvent extends Event {} });
