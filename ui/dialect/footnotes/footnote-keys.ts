/** Store key prefix of a note's content. */
export const FOOTNOTE_KEY_PREFIX = 'fn_';
/** Store key of the numbered notes. */
export const FOOTNOTE_ITEMS_KEY = 'footnoteItems';
/** Store key of the record of blocks holding references, which the finalizer keeps. */
export const FOOTNOTE_REF_HOLDERS_KEY = '__footnoteRefHolders';
/** Store key of the blocks whose references the last numbering changed. */
export const FOOTNOTE_RENUMBERED_KEY = '__footnoteRenumbered';
/** Store key of each numbered note's position in the list, by the store key of its content. */
export const FOOTNOTE_ITEM_INDEX_KEY = '__footnoteItemIndex';
/** Store key of the positions at which the last numbering replaced notes of the list. */
export const FOOTNOTE_ITEMS_CHANGE_KEY = '__footnoteItemsChange';
/** Store key saying the finalizer is registered on this store. */
export const FOOTNOTE_HOOK_KEY = '__footnoteFinalizerHook';
/** Name of the numbering finalizer. */
export const FOOTNOTES_FINALIZER = 'footnotes';
/** Node type of a reference. */
export const FOOTNOTE_REF_TYPE = 'footnote_ref';
/** Node type of a definition. */
export const FOOTNOTE_DEF_TYPE = 'footnote_def';
/** Node type of the synthesized section. */
export const FOOTNOTES_TYPE = 'footnotes';

/** The store key of a note's content. */
export function footnoteKey(id: string): string {
  return FOOTNOTE_KEY_PREFIX + id;
}
