/** Entry types a timeline bracket may name after its last colon. */
export const TIMELINE_ITEM_TYPES: ReadonlySet<string> = new Set([
  'info',
  'tip',
  'success',
  'warning',
  'danger',
  'caution',
  'important',
]);

/** The type of an entry whose bracket names none. */
export const DEFAULT_TIMELINE_ITEM_TYPE = 'info';

/** A timeline line with a bracket and a title. */
export const TIMELINE_ENTRY_LINE = /^ {0,3}-\s+\[([^\]]+)\]\s+(.*)$/;

// A task-list item has the same shape; its one-character bracket keeps it out of the entries.
const TASK_LINE = /^ {0,3}-\s+\[(?: |x|X|\/|>|<|-|!)\]\s/;

/** The time and type read from an entry's bracket. */
export interface TimelineStamp {
  time: string;
  itemType: string;
}

/** A timeline entry line: its bracket text and its title. */
export interface TimelineEntryLine {
  bracket: string;
  title: string;
}

/** Reads a line as a timeline entry; nothing for other lines and for task-list items. */
export function matchTimelineEntry(line: string): TimelineEntryLine | null {
  if (TASK_LINE.test(line)) return null;
  const match = TIMELINE_ENTRY_LINE.exec(line);
  return match ? { bracket: match[1], title: match[2].trim() } : null;
}

/** Splits "time:type" when the part after the last colon is an entry type; else all of it is the time. */
export function parseTimelineStamp(bracket: string): TimelineStamp {
  const text = bracket.trim();
  const colon = text.lastIndexOf(':');
  if (colon >= 1) {
    const itemType = text.slice(colon + 1);
    if (TIMELINE_ITEM_TYPES.has(itemType)) return { time: text.slice(0, colon), itemType };
  }
  return { time: text, itemType: DEFAULT_TIMELINE_ITEM_TYPE };
}
