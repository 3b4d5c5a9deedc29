import type { ParserTable } from '../registry';
import { CORE_TABLES } from '../tables';
import { HighlightParser } from '../inline/highlight';
import { HtmlAttrsParser } from '../inline/html-attrs';

/** The core with the engine's highlight and attribute-list parsers, at the priorities the dialect gives them. */
export const ATTRIBUTE_TABLES: readonly ParserTable[] = [
  ...CORE_TABLES,
  {
    kind: 'inline',
    rows: [
      { priority: 49, create: () => new HighlightParser() },
      { priority: 31, create: () => new HtmlAttrsParser() },
    ],
  },
];
