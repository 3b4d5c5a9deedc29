import { ScriptMarkParser } from './script-mark';

/** Subscript between single tildes; tried before strikethrough so "~~" pairs stay strikethrough. */
export class SubParser extends ScriptMarkParser {
  constructor() {
    super('sub', '~');
  }
}
