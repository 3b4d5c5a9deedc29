import { afterEach } from 'vitest';
import { EventBus } from '../../core/event-bus';
import { Logger } from '../../core/logger';
import { PREVIEW_DIALECT } from '../preview-dialect';
import { PreviewRenderer, type PreviewRendererOptions } from '../../preview/preview-renderer';

/**
 * The preview renderers of a test file, each on a mount alone in the page. Renderers listen on
 * the document: the ones a test made are destroyed after it, so their mounts go.
 */
export function testRenderers(): (engines?: PreviewRendererOptions['engines']) => {
  mount: HTMLElement;
  r: PreviewRenderer;
} {
  const made: PreviewRenderer[] = [];
  afterEach(() => {
    for (const r of made.splice(0)) r.destroy();
  });
  return (engines) => {
    document.body.innerHTML = '';
    const mount = document.createElement('div');
    document.body.appendChild(mount);
    const logger = new Logger();
    const r = new PreviewRenderer({
      mount,
      scope: 'preview',
      dialect: PREVIEW_DIALECT,
      theme: { getTheme: () => ({ isDark: false }) },
      eventBus: new EventBus(false, '', logger),
      logger,
      engines,
    });
    made.push(r);
    return { mount, r };
  };
}
