/** A page callback the host may call later (a menu action, an event listener); sent as its id. */
export class Channel<T = unknown> {
  /** The id the transport gave it when it was first sent; 0 before. */
  id = 0;
  /** Set once the host said it will not call this callback again. */
  closed = false;

  constructor(readonly onmessage: (payload: T) => void) {}

  /** How the channel travels in an argument record: its id. */
  toJSON(): number {
    return this.id;
  }
}
