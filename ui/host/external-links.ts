import { invoke } from './invoke';

const EXTERNAL = /^(?:https?|mailto|tel):/i;

/** Whether an address opens outside: a web, mail or telephone address, its scheme in any case. */
export function isExternalAddress(address: string): boolean {
  return EXTERNAL.test(address);
}

/** Opens an http, https, mailto or tel address with the desktop's default handler. */
export function openExternal(path: string): Promise<null> {
  return invoke('opener_open_url', { path });
}
