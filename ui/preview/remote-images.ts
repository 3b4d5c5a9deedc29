/** The placeholder address builders of the preview's own parsers, for the current options. */
export interface RemoteImageBuilders {
  base64UrlDecode(text: string): string;
  math(tex: string, opts: { inline: boolean; color?: string }): string;
  mermaid(source: string, opts: { theme?: string }): string;
  echarts(text: string, opts: { theme?: string }): string;
}

/** Points placeholders that are still remote images at the address for the new mode. */
export function rethemeRemoteImages(mount: Element, isDark: boolean, builders: RemoteImageBuilders): void {
  const theme = isDark ? 'dark' : undefined;
  const set = (img: Element, src: string) => {
    // An empty address means the remote service is off for that kind: the image stays.
    if (src && img.getAttribute('src') !== src) img.setAttribute('src', src);
  };
  for (const img of Array.from(mount.querySelectorAll('img.dreva-math-latex[data-latex]'))) {
    const inline = img.getAttribute('data-inline') === 'true';
    set(
      img,
      builders.math(img.getAttribute('data-latex') ?? '', { inline, color: isDark ? 'white' : undefined }),
    );
  }
  for (const img of Array.from(mount.querySelectorAll('img.dreva-mermaid__img[data-mermaid]'))) {
    set(img, builders.mermaid(builders.base64UrlDecode(img.getAttribute('data-mermaid') ?? ''), { theme }));
  }
  for (const img of Array.from(mount.querySelectorAll('img.dreva-echarts__img[data-echarts]'))) {
    set(img, builders.echarts(builders.base64UrlDecode(img.getAttribute('data-echarts') ?? ''), { theme }));
  }
}
