// Bidirectional controls: the embeddings and overrides (U+202A to U+202E), the isolates (U+2066
// to U+2069) and the marks (U+061C, U+200E, U+200F). Applied, an override turns
// "report\u202Efdp.md" into what reads as "reportdm.pdf".
const DIRECTIONAL_CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

/** A name as the program shows it: every directional control written out as "\uXXXX" instead of applied. */
export function showDirectionalControls(text: string): string {
  return text.replace(
    DIRECTIONAL_CONTROLS,
    (c) => '\\u' + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0'),
  );
}
