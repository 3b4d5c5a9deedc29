/** An example whose expected HTML this engine does not give, and the rule of ours it comes from. */
export interface KnownDeviation {
  example: number;
  reason: string;
}

const SCRIPT_REMOVED = 'raw HTML loses script elements with their content';
const TEXTAREA_REMOVED = 'raw HTML loses textarea tags; their content stays as escaped text';
const CDATA_REMOVED = 'raw HTML loses CDATA sections with their content';
const DECLARATION_REMOVED = 'raw HTML loses declarations';
const TAG_ON_ONE_LINE = 'an inline tag cannot hold a line end outside a quoted value, so it stays text';
const BROKEN_DESTINATION_AS_TEXT =
  'a link whose angle destination breaks across lines shows its source as escaped text';
const NO_CASE_FOLDING = 'labels are matched after lower-casing, not case folding';
const PUNCTUATION_CLASSES =
  'only Unicode punctuation, not symbols, counts as punctuation next to a delimiter run';
const STYLE_SCOPED = "raw HTML's style sheets are scoped to the element that holds the document";
const NESTED_STRONG = 'strong emphasis directly inside strong emphasis is merged into one';

/** The examples of the conformance run that are expected to fail, by number. */
export const KNOWN_DEVIATIONS: readonly KnownDeviation[] = [
  { example: 170, reason: SCRIPT_REMOVED },
  { example: 171, reason: TEXTAREA_REMOVED },
  { example: 172, reason: STYLE_SCOPED },
  { example: 173, reason: STYLE_SCOPED },
  { example: 176, reason: STYLE_SCOPED },
  { example: 178, reason: SCRIPT_REMOVED },
  { example: 182, reason: CDATA_REMOVED },
  { example: 354, reason: PUNCTUATION_CLASSES },
  { example: 389, reason: NESTED_STRONG },
  { example: 417, reason: NESTED_STRONG },
  { example: 425, reason: NESTED_STRONG },
  { example: 426, reason: NESTED_STRONG },
  { example: 427, reason: NESTED_STRONG },
  { example: 464, reason: NESTED_STRONG },
  { example: 465, reason: NESTED_STRONG },
  { example: 466, reason: NESTED_STRONG },
  { example: 468, reason: NESTED_STRONG },
  { example: 491, reason: BROKEN_DESTINATION_AS_TEXT },
  { example: 540, reason: NO_CASE_FOLDING },
  { example: 615, reason: TAG_ON_ONE_LINE },
  { example: 616, reason: TAG_ON_ONE_LINE },
  { example: 628, reason: DECLARATION_REMOVED },
  { example: 629, reason: CDATA_REMOVED },
];
