import { contentHashPrefix, type MountedBlock } from './mounted-block';

/** One old element with the block it showed; handed out at most once. */
export interface ReuseEntry {
  element: Element;
  prev: MountedBlock;
  used: boolean;
  /** Its place among the old elements. */
  at: number;
}

/** Old elements of the mount, findable by content hash and rendered HTML. */
export class ReuseIndex {
  private readonly entries: ReuseEntry[] = [];
  // Where the entry after the last one handed out stands, in old DOM order.
  private cursor = 0;
  private taken = 0;
  // Built on first use: a small edit's region looks few blocks up.
  private prefixes: Map<string, ReuseEntry[]> | null = null;
  private htmls: Map<string, ReuseEntry[]> | null = null;
  private lengths: Set<number> | null = null;

  /**
   * Pairs the i-th previous block with the i-th element child; nothing when the counts differ.
   * `known` is the caller's record of those children, which saves reading a long child list.
   */
  constructor(mount: Element | null, previous: readonly MountedBlock[], known?: readonly Element[]) {
    // Without a mount, `known` are the elements of exactly these blocks.
    const count = mount ? mount.childElementCount : (known?.length ?? 0);
    if (count !== previous.length) return;
    const elements = known && known.length === count ? known : Array.from(mount!.children);
    previous.forEach((prev, i) => {
      this.entries.push({ element: elements[i], prev, used: false, at: i });
    });
  }

  private get byPrefix(): Map<string, ReuseEntry[]> {
    if (!this.prefixes) {
      this.prefixes = new Map();
      for (const e of this.entries) if (e.prev.hash) pushTo(this.prefixes, contentHashPrefix(e.prev.hash), e);
    }
    return this.prefixes;
  }

  private get byHtml(): Map<string, ReuseEntry[]> {
    if (!this.htmls) {
      this.htmls = new Map();
      for (const e of this.entries) if (e.prev.renderedHtml) pushTo(this.htmls, e.prev.renderedHtml, e);
    }
    return this.htmls;
  }

  // The lengths of the old HTML: telling them costs no hash of a long block's text.
  private get htmlLengths(): Set<number> {
    if (!this.lengths) {
      this.lengths = new Set();
      for (const e of this.entries) if (e.prev.renderedHtml) this.lengths.add(e.prev.renderedHtml.length);
    }
    return this.lengths;
  }

  /** The first free entry, in old DOM order, with the same content hash that `accept` agrees to. */
  takePrefix(hash: string, accept: (entry: ReuseEntry) => boolean): ReuseEntry | undefined {
    const list = this.byPrefix.get(contentHashPrefix(hash));
    if (!list) return undefined;
    dropUsed(list);
    // A refused candidate stays free: another table may still hand it out.
    const entry = list.find((e) => !e.used && accept(e));
    if (entry) this.take(entry);
    return entry;
  }

  /** The first free entry, in old DOM order, whose block rendered this HTML. */
  takeHtml(html: string): ReuseEntry | undefined {
    // A long document's blocks are not all hashed to find the few old elements: once those are
    // handed out, or when no old HTML is as long, none can match.
    if (this.taken === this.entries.length) return undefined;
    if (!this.htmlLengths.has(html.length)) return undefined;
    const list = this.byHtml.get(html);
    if (!list) return undefined;
    dropUsed(list);
    const entry = list.shift();
    if (entry) this.take(entry);
    return entry;
  }

  /** The first free entry after the last one handed out, in old DOM order; not handed out yet. */
  nextFree(): ReuseEntry | undefined {
    while (this.cursor < this.entries.length && this.entries[this.cursor].used) this.cursor++;
    return this.entries[this.cursor];
  }

  /** Hands out an entry. */
  take(entry: ReuseEntry): void {
    if (!entry.used) this.taken++;
    entry.used = true;
    this.cursor = entry.at + 1;
  }
}

function pushTo(map: Map<string, ReuseEntry[]>, key: string, entry: ReuseEntry): void {
  const list = map.get(key);
  if (list) list.push(entry);
  else map.set(key, [entry]);
}

function dropUsed(list: ReuseEntry[]): void {
  while (list.length > 0 && list[0].used) list.shift();
}
