/** Name of the slot that only the test executable's bootstrap defines on the page. */
export const TEST_PAGE_SLOT = '__DREVA_TEST_PAGE__';

/**
 * Hands the page's parts to the end-to-end checks when the test executable asked for them; a
 * release page has no slot, so nothing is exposed there.
 */
export function exposeToTestPage(parts: Record<string, unknown>, scope: object = globalThis): boolean {
  const slot = (scope as Record<string, unknown>)[TEST_PAGE_SLOT];
  if (typeof slot !== 'object' || slot === null) return false;
  // Descriptors, not values: a getter keeps answering with the current editor shell's part.
  Object.defineProperties(slot, Object.getOwnPropertyDescriptors(parts));
  return true;
}
