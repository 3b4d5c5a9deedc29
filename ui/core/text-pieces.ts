/**
 * Whether a text read in pieces (the editor's document yields its lines and the line breaks
 * between them) reads as TEXT. Each piece is compared where it stands in TEXT: a long document is
 * compared without a joined copy of it.
 */
export function piecesReadAs(pieces: Iterable<string>, text: string): boolean {
  let at = 0;
  for (const piece of pieces) {
    if (!text.startsWith(piece, at)) return false;
    at += piece.length;
  }
  return at === text.length;
}
