/** Adds a DOM listener and gives the function that removes it again. */
export function addDomListener(
  target: EventTarget,
  type: string,
  handler: (event: any) => void,
  options?: AddEventListenerOptions,
): () => void {
  target.addEventListener(type, handler, options);
  return () => target.removeEventListener(type, handler, options);
}

/** Runs and forgets every release function of a list. */
export function releaseAll(list: Array<() => void>): void {
  for (const off of list.splice(0)) off();
}
