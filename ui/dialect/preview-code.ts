// The chunk the preview loads after the first frame: its renderer and this dialect.
export { PreviewRenderer } from '../preview/preview-renderer';
export { PREVIEW_DIALECT as dialect } from './preview-dialect';
