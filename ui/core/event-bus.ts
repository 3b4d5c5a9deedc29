import type { BusEventName, BusEvents, BusListener } from './events';
import type { Logger } from './logger';

/** Default first argument of the bus's debug lines. */
export const DEFAULT_LOG_PREFIX = '[dreva]';

type AnyListener = (payload: any) => void;

/** Synchronous publish-and-subscribe bus of one editor shell; it never queues and never catches. */
export class EventBus {
  private readonly debug: boolean;
  private readonly logPrefix: string;
  private readonly logger: Logger | undefined;
  // A set stays once created, even empty, until `clear`.
  private readonly listeners = new Map<string, Set<AnyListener>>();

  constructor(debug = false, logPrefix = DEFAULT_LOG_PREFIX, logger?: Logger) {
    this.debug = debug;
    this.logPrefix = logPrefix;
    this.logger = logger;
  }

  /** Whether the bus was built with debug on. */
  isDebug(): boolean {
    return this.debug;
  }

  /** Writes a debug line through the logger, prefixed, only with debug on. */
  logD(...values: unknown[]): void {
    if (this.debug) this.logger?.logD(this.logPrefix, ...values);
  }

  /** Subscribes a listener; the result removes it again. */
  on<K extends BusEventName>(name: K, listener: BusListener<K>): () => void {
    this.logD('event:on', name);
    let set = this.listeners.get(name);
    if (!set) {
      set = new Set();
      this.listeners.set(name, set);
    }
    set.add(listener);
    return () => this.off(name, listener);
  }

  /** Subscribes a listener for the first emission only; the result removes it before that. */
  once<K extends BusEventName>(name: K, listener: BusListener<K>): () => void {
    // The flag, not only the removal, keeps the listener from running twice: an emission that is
    // already walking its copy of the set still holds the wrapper when the listener re-emits.
    let fired = false;
    const wrapper: BusListener<K> = (payload) => {
      if (fired) return;
      fired = true;
      off();
      listener(payload);
    };
    const off = this.on(name, wrapper);
    return off;
  }

  /** Removes a listener from an event when it is subscribed there. */
  off<K extends BusEventName>(name: K, listener: BusListener<K>): void {
    this.logD('event:off', name);
    this.listeners.get(name)?.delete(listener);
  }

  /** Calls the event's listeners in subscription order over a copy of the set taken now. */
  emit<K extends BusEventName>(name: K, payload: BusEvents[K]): void {
    this.logD('event:emit', name, payload);
    const set = this.listeners.get(name);
    if (!set) return;
    for (const listener of [...set]) listener(payload);
  }

  /** Removes every listener of every event. */
  clear(): void {
    this.listeners.clear();
  }

  /** Number of listeners subscribed to an event. */
  listenerCount(name: BusEventName): number {
    return this.listeners.get(name)?.size ?? 0;
  }
}
