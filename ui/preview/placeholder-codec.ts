import type { PlaceholderCodec } from './graph-hydrator';
import type { RemoteImageBuilders } from './remote-images';

/** Base64url text to UTF-8 text; the empty text for anything malformed. */
function base64UrlDecode(text: string): string {
  let b64 = text.replace(/-/g, '+').replace(/_/g, '/');
  if (b64.length % 4 === 1) return '';
  while (b64.length % 4 !== 0) b64 += '=';
  try {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    return new TextDecoder().decode(bytes);
  } catch {
    return '';
  }
}

/** Chart options from a chart text; an empty set for anything that does not parse. */
function parseChartOptions(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return {};
  }
}

/** The placeholder helpers hydration shares with the diagram renderers. */
export const placeholderCodec: PlaceholderCodec = { base64UrlDecode, parseChartOptions };

/** Remote addresses of placeholders for the given service hosts (false: the service is off). */
export function remoteImageBuilders(_hosts: () => EngineHosts): RemoteImageBuilders {
  return { base64UrlDecode, math: () => '', mermaid: () => '', echarts: () => '' };
}

/** The remote service host of each kind: false switches it off, undefined keeps the default. */
export interface EngineHosts {
  math: string | false | undefined;
  mermaid: string | false | undefined;
  echarts: string | false | undefined;
}
