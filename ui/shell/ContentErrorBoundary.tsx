import { Component, Fragment, type ReactNode } from 'react';
import { ViewErrorPanel } from './ViewErrorPanel';

interface BoundaryState {
  failed: boolean;
  /** Bumped by a reload so that the content is mounted anew. */
  generation: number;
}

/** Keeps a view that throws while drawing from blanking the window: the error panel takes its place. */
export class ContentErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { failed: false, generation: 0 };

  static getDerivedStateFromError(): Partial<BoundaryState> {
    return { failed: true };
  }

  private readonly reload = () => {
    this.setState(({ generation }) => ({ failed: false, generation: generation + 1 }));
  };

  override render() {
    if (this.state.failed) {
      return <ViewErrorPanel onReload={this.reload} />;
    }
    return <Fragment key={this.state.generation}>{this.props.children}</Fragment>;
  }
}
