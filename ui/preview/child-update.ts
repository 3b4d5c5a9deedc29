import { HYDRATED_ATTR, mathKey, PLACEHOLDERS } from './graph-hydrator';

/**
 * How an old block element takes a fresh one's content while keeping the children both share:
 * the old children from `oldFirst` up to `oldAfter` go, and the fresh ones from `freshFirst` up
 * to `freshAfter` come in their place (null: the end of the list).
 */
export interface ChildUpdate {
  fresh: Element;
  oldFirst: ChildNode | null;
  oldAfter: ChildNode | null;
  freshFirst: ChildNode | null;
  freshAfter: ChildNode | null;
}

/**
 * What keeps the children OLD shares with FRESH at its start and end, when those are most of
 * FRESH's children and both elements have the same tag and attribute names; null otherwise.
 * A paragraph of thousands of typeset formulas took seconds to lay out again as a new element,
 * where an edit in it changes one child. Reads both trees, changes neither.
 */
export function planChildUpdate(old: Element, fresh: Element): ChildUpdate | null {
  if (old.localName !== fresh.localName || old.namespaceURI !== fresh.namespaceURI) return null;
  if (!sameAttributeNames(old, fresh)) return null;
  let kept = 0;
  let oldFirst = old.firstChild;
  let freshFirst = fresh.firstChild;
  while (oldFirst && freshFirst && sameShown(oldFirst, freshFirst)) {
    oldFirst = oldFirst.nextSibling;
    freshFirst = freshFirst.nextSibling;
    kept++;
  }
  // The end is matched only within what the start left, so that no child is kept twice.
  let oldAfter: ChildNode | null = null;
  let freshAfter: ChildNode | null = null;
  let oldLast = old.lastChild;
  let freshLast = fresh.lastChild;
  while (
    oldFirst &&
    freshFirst &&
    oldLast &&
    freshLast &&
    oldAfter !== oldFirst &&
    freshAfter !== freshFirst &&
    sameShown(oldLast, freshLast)
  ) {
    oldAfter = oldLast;
    freshAfter = freshLast;
    oldLast = oldLast.previousSibling;
    freshLast = freshLast.previousSibling;
    kept++;
  }
  if (2 * kept <= fresh.childNodes.length) return null;
  return { fresh, oldFirst, oldAfter, freshFirst, freshAfter };
}

/**
 * Brings OLD to the fresh element's attributes and children as planned; the elements taken out
 * go to `removed`, those put in to `added`.
 */
export function applyChildUpdate(
  old: Element,
  update: ChildUpdate,
  added: Element[],
  removed: Element[],
): void {
  takeAttributes(old, update.fresh);
  for (let node = update.oldFirst; node && node !== update.oldAfter;) {
    const next = node.nextSibling;
    if (node.nodeType === Node.ELEMENT_NODE) removed.push(node as Element);
    node.remove();
    node = next;
  }
  for (let node = update.freshFirst; node && node !== update.freshAfter;) {
    const next = node.nextSibling;
    if (node.nodeType === Node.ELEMENT_NODE) added.push(node as Element);
    old.insertBefore(node, update.oldAfter);
    node = next;
  }
}

/** Whether two elements have the same attribute names in the same order. */
export function sameAttributeNames(a: Element, b: Element): boolean {
  const x = a.attributes;
  const y = b.attributes;
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) if (x[i].name !== y[i].name) return false;
  return true;
}

/** Gives BEFORE the attribute values of AFTER, which has the same attribute names. */
export function takeAttributes(before: Element, after: Element): void {
  for (const { name, value } of Array.from(after.attributes)) {
    if (before.getAttribute(name) !== value) before.setAttribute(name, value);
  }
}

/**
 * Whether an old node shows what a freshly parsed one will show once hydrated: the same markup,
 * where a typeset formula stands for a placeholder of the same formula (hydration would put the
 * typeset one in its place).
 */
export function sameShown(old: Node, fresh: Node): boolean {
  if (old.nodeType !== fresh.nodeType) return false;
  if (old.nodeType !== Node.ELEMENT_NODE) return old.nodeValue === fresh.nodeValue;
  const a = old as Element;
  const b = fresh as Element;
  if (a.getAttribute(HYDRATED_ATTR) === 'math') {
    return (
      b.matches(PLACEHOLDERS.math.selector) && !b.hasAttribute(HYDRATED_ATTR) && mathKey(a) === mathKey(b)
    );
  }
  if (a.localName !== b.localName || a.namespaceURI !== b.namespaceURI || !sameAttributes(a, b)) return false;
  if (a.childNodes.length !== b.childNodes.length) return false;
  for (let x = a.firstChild, y = b.firstChild; x && y; x = x.nextSibling, y = y.nextSibling) {
    if (!sameShown(x, y)) return false;
  }
  return true;
}

// The same attributes with the same values in the same order: the same serialised tag.
function sameAttributes(a: Element, b: Element): boolean {
  if (!sameAttributeNames(a, b)) return false;
  const x = a.attributes;
  const y = b.attributes;
  for (let i = 0; i < x.length; i++) if (x[i].value !== y[i].value) return false;
  return true;
}
