import type { EditorShell } from './editor-shell';

/** When the next animation frame starts, the one that paints what the page holds now. */
function nextFrame(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(() => done(performance.now())));
}

/**
 * When the first shell's parts were first in a frame, in ms of the page's clock (the frame's start), for the start-up
 * figures of the test build: the frame, the editor's text, the preview's first block, and the
 * first "preview:rendered" (the whole preview). Null until it happened.
 */
export class StartupFigures {
  created: number | null = null;
  frame: number | null = null;
  text: number | null = null;
  previewPart: number | null = null;
  firstRender: number | null = null;
  /** The longest gap between two frames from the first one to the whole preview. */
  longestFrame = 0;

  /** Watches the frames of the first shell until its preview is whole (two minutes at most). */
  watch(shell: EditorShell): void {
    if (this.created !== null) return;
    this.created = performance.now();
    shell.eventBus.once('preview:rendered', () => {
      this.firstRender ??= performance.now();
    });
    void this.frames(shell, this.created + 120_000);
  }

  private async frames(shell: EditorShell, until: number): Promise<void> {
    let last: number | null = null;
    while (performance.now() < until) {
      const at = await nextFrame();
      if (last !== null) this.longestFrame = Math.max(this.longestFrame, at - last);
      last = at;
      this.frame ??= at;
      if (this.text === null && shell.editor.getView().contentDOM.textContent) this.text = at;
      if (
        this.previewPart === null &&
        shell.frame.previewEl.querySelector('.dreva-render')?.firstElementChild
      )
        this.previewPart = at;
      if (this.firstRender !== null && this.previewPart !== null) return;
    }
  }
}
