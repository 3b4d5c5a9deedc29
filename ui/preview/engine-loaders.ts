import type { PreviewEngines } from './engines';

/** Loaders of the three engines as separate chunks, fetched only when a block first needs them. */
export function defaultPreviewEngines(): PreviewEngines {
  return {
    math: async () => {
      // The stylesheet's font URLs resolve against the stylesheet itself, never the page's <base>.
      const [katex] = await Promise.all([import('katex'), import('katex/dist/katex.min.css')]);
      return katex;
    },
    mermaid: () => import('mermaid'),
    echarts: () => import('echarts'),
  };
}
