import type { PartialParse } from '@lezer/common';

// A parse with nested languages reports position 0 until its base parse is done, so an editor
// parse cut off by its time budget kept nothing: the tree counted as parsed to 0, its last block
// as unfinished, and the next parse read that block again (all of a long last paragraph, one step
// and the whole cost of a keystroke there). Stopped where the base parse has read, the parse
// still finishes the nested parses up to there: that is the position the Markdown parse alone
// reports.

/** The nested-language parse's base parse, which Lezer keeps out of its typings. */
interface MixedParse {
  baseParse?: PartialParse | null;
}

/** INNER, reporting as its position how far its base parse has read while that runs. */
export class BaseReadParse implements PartialParse {
  constructor(private readonly inner: PartialParse) {}

  advance() {
    return this.inner.advance();
  }

  get parsedPos(): number {
    const base = (this.inner as MixedParse).baseParse;
    return base ? base.parsedPos : this.inner.parsedPos;
  }

  stopAt(pos: number): void {
    this.inner.stopAt(pos);
  }

  get stoppedAt(): number | null {
    return this.inner.stoppedAt;
  }
}
