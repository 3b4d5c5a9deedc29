/** What a collapsible group's header says. */
export interface CollapseHeader {
  accordion: boolean;
  expand: boolean;
  title: string;
}

const LEADING_FLAG = /^(accordion|expand)(?:\s+|$)/;

/** Reads the leading accordion and expand words and the title after them; accordion wins over expand. */
export function parseCollapseHeader(header: string): CollapseHeader {
  let rest = header.trim();
  let accordion = false;
  let expand = false;
  for (let match = LEADING_FLAG.exec(rest); match; match = LEADING_FLAG.exec(rest)) {
    if (match[1] === 'accordion') accordion = true;
    else expand = true;
    rest = rest.slice(match[0].length);
  }
  return { accordion, expand: expand && !accordion, title: rest.trim() };
}
