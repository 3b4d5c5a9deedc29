/** One alert kind: its marker name in lower case and its default title. */
export interface AlertKind {
  type: string;
  title: string;
}

/** The five alert kinds, in marker order. */
export const ALERT_KINDS: readonly AlertKind[] = [
  { type: 'note', title: 'Note' },
  { type: 'tip', title: 'Tip' },
  { type: 'important', title: 'Important' },
  { type: 'warning', title: 'Warning' },
  { type: 'caution', title: 'Caution' },
];

/** The kind used for a node that names none. */
export const DEFAULT_ALERT_TYPE = 'note';

/** The default title of a kind; a kind outside the table is its own title. */
export function defaultAlertTitle(type: string): string {
  return ALERT_KINDS.find((kind) => kind.type === type)?.title ?? type;
}

/** The marker that follows the quote marker: "[!KIND]" and an optional title, any letter case. */
export const ALERT_MARKER = new RegExp(
  `^\\[!(${ALERT_KINDS.map((kind) => kind.type).join('|')})\\](?:\\s+(.*))?$`,
  'i',
);
