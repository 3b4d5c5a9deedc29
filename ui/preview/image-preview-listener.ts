import { addDomListener, releaseAll } from './dom-listener';
import { copyThemeClasses, documentClassesOf } from './theme-classes';

/** Accessible name of the overlay's backdrop button. */
export const CLOSE_LABEL = '关闭';

const SVG_NS = 'http://www.w3.org/2000/svg';
// Images that are part of a widget, not content: clicking them keeps their own behaviour.
const EXCLUDED_IMAGES = [
  '.dreva-math-latex',
  '.dreva-repo-card__shield-img',
  '.dreva-link-card__icon',
  '.dreva-audio-player__cover-img',
].join(',');

/** Opens a clicked image or SVG figure of the preview in a modal overlay on the body. */
export class ImagePreviewListener {
  private readonly mount: HTMLElement;
  private readonly offs: Array<() => void> = [];
  private readonly overlayOffs: Array<() => void> = [];
  private overlay: HTMLElement | null = null;
  private savedBodyOverflow = '';

  constructor(mount: HTMLElement) {
    this.mount = mount;
    this.offs.push(addDomListener(mount, 'click', (event: MouseEvent) => this.handleClick(event)));
  }

  /** Closes an open overlay and removes the click handler. */
  destroy(): void {
    this.close();
    releaseAll(this.offs);
  }

  /** Whether an overlay is open. */
  isOpen(): boolean {
    return this.overlay !== null;
  }

  private handleClick(event: MouseEvent): void {
    const target = event.target as Element | null;
    if (!target || typeof target.closest !== 'function') return;
    const img = target.closest('img');
    if (img && this.mount.contains(img)) {
      const src = img.currentSrc || img.getAttribute('src');
      if (img.matches(EXCLUDED_IMAGES) || img.closest('button') || !src) return;
      event.preventDefault();
      this.open(this.imageMedia(img, src), img.getAttribute('alt') || img.getAttribute('title') || '');
      return;
    }
    const svg = closestSvg(target);
    if (!svg || !this.mount.contains(svg)) return;
    if (svg.getAttribute('aria-hidden') === 'true' || svg.closest('button')) return;
    event.preventDefault();
    const media = svgMedia(svg);
    const title = media.querySelector('title')?.textContent?.trim() ?? '';
    this.open(media, svg.getAttribute('aria-label') || title);
  }

  private imageMedia(source: HTMLImageElement, src: string): HTMLElement {
    const media = this.mount.ownerDocument.createElement('img');
    media.className = 'dreva-image-preview__media';
    media.alt = source.getAttribute('alt') ?? '';
    media.src = src;
    const w = source.naturalWidth || media.naturalWidth;
    const h = source.naturalHeight || media.naturalHeight;
    if (w > 0 && h > 0) {
      media.width = w;
      media.height = h;
    } else {
      const box = source.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) {
        media.style.width = `${box.width}px`;
        media.style.height = `${box.height}px`;
      }
    }
    return media;
  }

  private open(media: Element, caption: string): void {
    this.close();
    const doc = this.mount.ownerDocument;
    const overlay = doc.createElement('div');
    overlay.className = 'dreva-image-preview';
    copyThemeClasses(overlay, this.mount);
    overlay.setAttribute('role', 'dialog');
    overlay.setAttribute('aria-modal', 'true');
    const backdrop = doc.createElement('button');
    backdrop.type = 'button';
    backdrop.className = 'dreva-image-preview__backdrop';
    backdrop.setAttribute('aria-label', CLOSE_LABEL);
    // The document's styles reach the content's own box as the root of their scope: the figure
    // around it is the overlay's, and clips whatever that box is made to do.
    const figure = doc.createElement('figure');
    figure.className = 'dreva-image-preview__figure';
    const content = doc.createElement('div');
    content.className = `dreva-image-preview__content ${documentClassesOf(this.mount)}`;
    content.appendChild(media);
    if (caption) {
      const cap = doc.createElement('figcaption');
      cap.className = 'dreva-image-preview__caption';
      cap.textContent = caption;
      content.appendChild(cap);
    }
    figure.appendChild(content);
    overlay.append(backdrop, figure);
    doc.body.appendChild(overlay);
    this.overlay = overlay;
    this.overlayOffs.push(
      addDomListener(backdrop, 'click', () => this.close()),
      addDomListener(doc, 'keydown', (event: KeyboardEvent) => {
        if (event.key === 'Escape') this.close();
      }),
    );
    this.savedBodyOverflow = doc.body.style.overflow;
    doc.body.style.overflow = 'hidden';
  }

  private close(): void {
    if (!this.overlay) return;
    releaseAll(this.overlayOffs);
    this.overlay.remove();
    this.overlay = null;
    this.mount.ownerDocument.body.style.overflow = this.savedBodyOverflow;
    this.savedBodyOverflow = '';
  }
}

function closestSvg(target: Element): SVGSVGElement | null {
  for (let el: Element | null = target; el; el = el.parentElement) {
    if (el.namespaceURI === SVG_NS && el.localName === 'svg') return el as SVGSVGElement;
  }
  return null;
}

function svgMedia(svg: SVGSVGElement): Element {
  const copy = svg.cloneNode(true) as SVGSVGElement;
  copy.classList.add('dreva-image-preview__media');
  const vb = svg.viewBox?.baseVal;
  const validBox = !!vb && vb.width > 0 && vb.height > 0;
  if (validBox) copy.setAttribute('viewBox', `${vb.x} ${vb.y} ${vb.width} ${vb.height}`);
  const box = svg.getBoundingClientRect();
  const width = box.width > 0 ? box.width : validBox ? vb.width : 0;
  const height = box.height > 0 ? box.height : validBox ? vb.height : 0;
  if (width > 0 && height > 0) {
    copy.setAttribute('width', String(width));
    copy.setAttribute('height', String(height));
  }
  return copy;
}
