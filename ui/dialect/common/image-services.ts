// Remote image-rendering services used only where no local engine is configured. The origins
// are fixed when the UI is built (Vite environment variables); the defaults point nowhere, so a
// build that names no service never sends document text to a third party.

/** Default origin of the math-to-image service. */
export const DEFAULT_MATH_API_HOST: string =
  import.meta.env?.VITE_DREVA_MATH_API_HOST ?? 'https://math.image-service.invalid';

/** Default origin of the Mermaid diagram image service. */
export const DEFAULT_MERMAID_API_HOST: string =
  import.meta.env?.VITE_DREVA_MERMAID_API_HOST ?? 'https://mermaid.image-service.invalid';

/** Default origin of the chart image service. */
export const DEFAULT_ECHARTS_API_HOST: string =
  import.meta.env?.VITE_DREVA_ECHARTS_API_HOST ?? 'https://echarts.image-service.invalid';

/** A host option: an origin, false or empty for none, absent or null for the default. */
export type ApiHost = string | false | null | undefined;

/** The first given host (not absent or null) of the candidates, else the default; null when switched off. */
export function resolveApiHost(candidates: readonly unknown[], fallback: string): string | null {
  let host: unknown = fallback;
  for (const candidate of candidates) {
    if (candidate !== undefined && candidate !== null) {
      host = candidate;
      break;
    }
  }
  return typeof host === 'string' && host !== '' ? host : null;
}
