import type { AstNode, ParserTable } from '../markdown';
import type { PlaceholderCodec } from './graph-hydrator';
import type { RemoteImageBuilders } from './remote-images';

/** The block parsers of the preview's transformer, read for their options. */
export interface OptionSource {
  getBlockParser(type: string): { getOptions(): object } | undefined;
}

/** How the elements of fenced code blocks shown as code are told. */
export interface ShownCode {
  /** The source between the fences of a node shown as code; null for any other node. */
  source(node: AstNode): string | null;
  /** Whether a line of the source shows as this line of the element. */
  showsLine(source: string, shown: string): boolean;
}

/** What the preview takes from the Markdown dialect it shows; the one who builds it hands it in. */
export interface PreviewDialect {
  /** The parser tables of the preview's transformer. */
  tables: readonly ParserTable[];
  /** What hydration decodes the diagram placeholders with. */
  placeholders: PlaceholderCodec;
  /** Remote placeholder addresses built as the parsers build them, with their options when asked. */
  remoteImages(parsers: OptionSource): RemoteImageBuilders;
  code: ShownCode;
}
