import { EMOJI_CATEGORY_LISTS, EMOJI_ENTRIES } from './emoji-table.generated';

/** Short code (without colons) to emoji; a Map, so only the table's own codes are found. */
export const emojiTable: ReadonlyMap<string, string> = new Map(EMOJI_ENTRIES);

/** The emoji picker's tabs in order, each with its short codes in emoji order. */
export const emojiCategories: ReadonlyMap<string, readonly string[]> = new Map(EMOJI_CATEGORY_LISTS);

/** The emoji of a short code written in a document: as written, then in lower case. */
export function lookupEmoji(name: string): string | undefined {
  return emojiTable.get(name) ?? emojiTable.get(name.toLowerCase());
}
