// What the benchmarks bundle: the engine with the whole registry, as the program ships it.
export { MarkdownTransformer } from '../ui/markdown/index';
export { DEFAULT_TABLES } from '../ui/dialect/tables';
