import { ScriptMarkParser } from './script-mark';

/** Superscript between carets. */
export class SupParser extends ScriptMarkParser {
  constructor() {
    super('sup', '^');
  }
}
