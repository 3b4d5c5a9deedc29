import { defineConfig, type Plugin } from 'vite';

/** A module of the Markdown engine. */
const ENGINE_MODULE = /\/ui\/markdown\/(?!.*\.css)/;

/** The app page's own origin, as the host serves it. */
const APP_ORIGIN = 'dreva://app/';

// The page later sets a <base> pointing at the document's folder, so nothing in the build may
// resolve against document.baseURI: a relative base makes chunk URLs relative to import.meta.url,
// and module preloading (which inserts <link> elements resolved against the base) is off. The
// entry page's own links (icons, the entry script and sheet) are absolute app URLs: the web view
// fetches an icon whenever it likes, by then against the document's folder.
const absoluteEntryLinks: Plugin = {
  name: 'dreva-absolute-entry-links',
  apply: 'build',
  transformIndexHtml: {
    order: 'post',
    handler: (html) => html.replace(/(\s(?:href|src)=")\.\//g, `$1${APP_ORIGIN}`),
  },
};

export default defineConfig({
  plugins: [absoluteEntryLinks],
  root: 'ui/public',
  base: './',
  // The icons are copied as they are, beside the entry page.
  publicDir: 'icons',
  build: {
    outDir: '../../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: false,
    target: 'es2022',
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      // The engine's modules only define what they export: one that the first bundle takes
      // nothing from stays in the preview's chunk, even when named through the engine's entry.
      treeshake: { moduleSideEffects: (id: string) => !ENGINE_MODULE.test(id) },
    },
  },
});
