// Test page of the palettes: the app's element tree without its parts, and helpers the driver calls.
import '../../../ui/styles/index.css';

declare global {
  interface Window {
    __testReady: boolean;
    /** Computed colour of a palette name (without its prefix) at the element, as the engine prints it. */
    paletteColour(selector: string, name: string): string;
  }
}

window.paletteColour = (selector, name) => {
  const host = document.querySelector(selector);
  if (!host) throw new Error(`no element ${selector}`);
  // A plain child inherits the element's custom properties and resolves the colour for us.
  const probe = document.createElement('span');
  probe.style.color = `var(--dreva-c-${name}, rgb(1, 2, 3))`;
  host.append(probe);
  const colour = getComputedStyle(probe).color;
  probe.remove();
  return colour;
};

window.__testReady = true;
