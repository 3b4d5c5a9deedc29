/** A colour as [r, g, b, a]: channels 0-255, alpha 0-1. */
export type Rgba = [number, number, number, number];
export function hex(text: string): Rgba;
export function mix(a: Rgba, p: number, b?: Rgba): Rgba;
export function parseComputed(text: string): Rgba;
export function sameColour(a: Rgba, b: Rgba): boolean;
export function show(c: Rgba): string;
