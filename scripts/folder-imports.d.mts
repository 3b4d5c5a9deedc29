/** Folder to folder imports under root, each edge ("from -> to") with the imports that make it. */
export function folderEdges(root: string): Map<string, string[]>;
/** The groups of folders that reach one another, each sorted. */
export function folderLoops(edges: Map<string, string[]>): string[][];
/** Every edge inside each loop with its imports, as lines. */
export function describeLoops(edges: Map<string, string[]>, loops: string[][]): string;
