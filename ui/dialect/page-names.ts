/** Hands out names "PREFIX1", "PREFIX2", ... for the life of the page. */
export class PageNameCounter {
  private count = 0;

  constructor(private readonly prefix: string) {}

  /** The next name; every call gives a new one. */
  next(): string {
    this.count += 1;
    return `${this.prefix}${this.count}`;
  }
}

// Radio groups and exclusive details elements are matched by name across the whole page, and the
// preview and the assistant's previews are separate transformers on one page: so these two counters
// are shared by every parser object and never reset.
/** Names of tab groups ("dreva-tabs-1", ...). */
export const tabGroupNames = new PageNameCounter('dreva-tabs-');
/** Names of accordions ("dreva-collapse-1", ...). */
export const accordionNames = new PageNameCounter('dreva-collapse-');

/** The name of the next tab group rendered on the page. */
export function nextTabGroupName(): string {
  return tabGroupNames.next();
}

/** The name of the next accordion rendered on the page. */
export function nextAccordionName(): string {
  return accordionNames.next();
}
