/** How far an arrow key scrolls a pane, as WebKit's own scrolling does. */
export const LINE_STEP_PX = 40;
/** Frames in which Home or End set the pane at its edge again while far blocks come in. */
const EDGE_FRAMES = 10;

// Page steps keep a little of the last screen in view, as WebKit's do.
const pageStep = (pane: HTMLElement): number =>
  Math.max(pane.clientHeight * 0.875, pane.clientHeight - LINE_STEP_PX);

// The scroll top a key asks for; null for a key the pane leaves alone.
function targetOf(pane: HTMLElement, event: KeyboardEvent): number | null {
  if (event.altKey || event.metaKey) return null;
  const top = pane.scrollTop;
  const end = pane.scrollHeight - pane.clientHeight;
  const plain = !event.ctrlKey && !event.shiftKey;
  switch (event.key) {
    case 'ArrowDown':
      return plain ? top + LINE_STEP_PX : null;
    case 'ArrowUp':
      return plain ? top - LINE_STEP_PX : null;
    case 'PageDown':
      return plain ? top + pageStep(pane) : null;
    case 'PageUp':
      return plain ? top - pageStep(pane) : null;
    case ' ':
      return event.ctrlKey ? null : top + (event.shiftKey ? -1 : 1) * pageStep(pane);
    case 'Home':
      return event.shiftKey ? null : 0;
    case 'End':
      return event.shiftKey ? null : end;
    default:
      return null;
  }
}

/**
 * Scrolls PANE by the keys while it holds the focus itself, at once. WebKit animates the scroll
 * of a key, and the preview's far blocks, coming into the layout on the way, set the scroll top
 * and so end the animation early: End stopped halfway down a long preview. Home and End hold the
 * edge while those blocks come in. Keys on a focused link or control inside are its own.
 */
export function scrollPaneByKeys(pane: HTMLElement): void {
  const view = pane.ownerDocument.defaultView;
  let edge: { top: () => number; frames: number } | null = null;
  const holdEdge = () => {
    if (!edge || !view) return;
    const want = Math.max(0, edge.top());
    if (Math.abs(pane.scrollTop - want) > 1) pane.scrollTop = want;
    if (--edge.frames > 0) view.requestAnimationFrame(holdEdge);
    else edge = null;
  };
  for (const type of ['wheel', 'pointerdown'] as const)
    pane.addEventListener(type, () => (edge = null), { passive: true });
  pane.addEventListener('keydown', (event) => {
    edge = null;
    if (event.target !== pane || event.defaultPrevented) return;
    const target = targetOf(pane, event);
    if (target === null) return;
    event.preventDefault();
    pane.scrollTop = Math.max(0, target);
    if (!view || (event.key !== 'Home' && event.key !== 'End')) return;
    edge = {
      top: event.key === 'Home' ? () => 0 : () => pane.scrollHeight - pane.clientHeight,
      frames: EDGE_FRAMES,
    };
    view.requestAnimationFrame(holdEdge);
  });
}
