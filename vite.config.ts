import { defineConfig } from 'vite';

// The page later sets a <base> pointing at the document's folder, so nothing in the build may
// resolve against document.baseURI: a relative base makes chunk URLs relative to import.meta.url,
// and module preloading (which inserts <link> elements resolved against the base) is off.
export default defineConfig({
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
  },
});
