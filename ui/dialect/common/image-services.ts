// Remote image-rendering services used only where no local engine is configured. The origins
// are fixed when the UI is built (Vite environment variables); a build that names none has no
// service, writes no remote address and never sends document text to a third party.

/** Origin of the math-to-image service built in; empty when there is none. */
export const DEFAULT_MATH_API_HOST: string = import.meta.env?.VITE_DREVA_MATH_API_HOST ?? '';

/** Origin of the Mermaid diagram image service built in; empty when there is none. */
export const DEFAULT_MERMAID_API_HOST: string = import.meta.env?.VITE_DREVA_MERMAID_API_HOST ?? '';

/** Origin of the chart image service built in; empty when there is none. */
export const DEFAULT_ECHARTS_API_HOST: string = import.meta.env?.VITE_DREVA_ECHARTS_API_HOST ?? '';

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

/** Whether the first given host of the candidates switches the service off (false or empty). */
export function isApiHostOff(candidates: readonly unknown[]): boolean {
  const given = candidates.find((candidate) => candidate !== undefined && candidate !== null);
  return given === false || given === '';
}
