import type { EditorShell } from './editor-shell';

/** The next painted frame's time: a task posted from an animation frame runs once it is painted. */
export function nextPaint(): Promise<number> {
  return new Promise((done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        done(performance.now());
      };
      channel.port2.postMessage(null);
    }),
  );
}

/**
 * When the first shell's parts were first painted, in ms of the page's clock, for the start-up
 * figures of the test build: the frame, the editor's text, the preview's first block, and the
 * first "preview:rendered" (the whole preview). Null until it happened.
 */
export class StartupFigures {
  created: number | null = null;
  frame: number | null = null;
  text: number | null = null;
  previewPart: number | null = null;
  firstRender: number | null = null;
  /** The longest gap between two painted frames from the first frame to the whole preview. */
  longestFrame = 0;

  /** Watches the painted frames of the first shell until its preview is whole (two minutes at most). */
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
      const at = await nextPaint();
      if (last !== null) this.longestFrame = Math.max(this.longestFrame, at - last);
      last = at;
      this.frame ??= at;
      if (this.text === null && shell.editor.getView().contentDOM.textContent) this.text = at;
      if (this.previewPart === null && shell.previewEl.firstElementChild?.firstElementChild)
        this.previewPart = at;
      if (this.firstRender !== null && this.previewPart !== null) return;
    }
  }
}
