// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { DialogResult } from '../core/events';
import { DialogHost } from './dialog-host';
import { holdFocus } from './modal-focus';
import type { DialogHandlers, DialogRenderer } from './dialog-renderer';
import { requestDialog } from './request-dialog';

// A renderer that exposes its handlers and counts its clean-ups.
function probeRenderer() {
  const probe = { handlers: undefined as DialogHandlers | undefined, cleanups: 0, props: {} as unknown };
  const render: DialogRenderer = (container, props, handlers) => {
    probe.handlers = handlers;
    probe.props = props;
    container.append(Object.assign(document.createElement('p'), { className: 'probe' }));
    return () => {
      probe.cleanups++;
      container.querySelector('.probe')?.remove();
    };
  };
  return { probe, render };
}

function setup() {
  const { probe, render } = probeRenderer();
  const bus = new EventBus();
  const results: DialogResult[] = [];
  bus.on('editor:dialog:result', (result) => results.push(result));
  const logger = { logE: vi.fn() };
  const parent = document.body.appendChild(document.createElement('div'));
  const renderers = new Map<string, DialogRenderer>([
    ['probe', render],
    [
      'broken',
      () => {
        throw new Error('boom');
      },
    ],
  ]);
  const host = new DialogHost(parent, bus, renderers, logger);
  const el = parent.querySelector<HTMLElement>('.dreva-dialog-host')!;
  const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  return { bus, host, el, probe, results, logger, escape };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('requestDialog with a DialogHost', () => {
  it.each([
    ['submit', (s: ReturnType<typeof setup>) => s.probe.handlers!.onSubmit({ url: 'x' }), { url: 'x' }],
    ['cancel', (s: ReturnType<typeof setup>) => s.probe.handlers!.onCancel(), null],
    ['Escape', (s: ReturnType<typeof setup>) => s.escape(), null],
    [
      'backdrop click',
      (s: ReturnType<typeof setup>) => s.el.querySelector<HTMLElement>('.dreva-dialog-backdrop')!.click(),
      null,
    ],
    ['destroy of the host', (s: ReturnType<typeof setup>) => s.host.destroy(), null],
  ])('%s answers the request once', async (_name, act, expected) => {
    const s = setup();
    const answer = requestDialog(s.bus, 'probe', { a: 1 });
    expect(s.el.hidden).toBe(false);
    expect(
      s.el.querySelector('.dreva-dialog-panel[role="dialog"][aria-modal="true"] .dreva-dialog-body .probe'),
    ).not.toBeNull();
    expect(s.probe.props).toEqual({ a: 1 });
    act(s);
    // A second answer of the same handlers changes nothing.
    s.probe.handlers!.onSubmit({ late: true });
    s.probe.handlers!.onCancel();
    await expect(answer).resolves.toEqual(expected);
    expect(s.results).toHaveLength(1);
    expect(s.el.querySelector('.probe')).toBeNull();
    vi.advanceTimersByTime(200);
    expect(s.el.hidden).toBe(true);
    expect(s.el.childElementCount).toBe(0);
    expect(s.probe.cleanups).toBe(1);
  });

  it('a second request replaces the first, which yields null; only one dialog is visible', async () => {
    const s = setup();
    const first = requestDialog(s.bus, 'probe');
    const firstHandlers = s.probe.handlers!;
    const second = requestDialog(s.bus, 'probe', { n: 2 });
    await expect(first).resolves.toBeNull();
    expect(s.el.querySelectorAll('.dreva-dialog-panel')).toHaveLength(1);
    expect(s.el.querySelectorAll('.probe')).toHaveLength(1);
    expect(s.probe.props).toEqual({ n: 2 });
    // The replaced dialog's handlers cannot answer the new one.
    firstHandlers.onSubmit({ stale: true });
    expect(s.el.hidden).toBe(false);
    s.probe.handlers!.onSubmit({ ok: true });
    await expect(second).resolves.toEqual({ ok: true });
    expect(s.results.map((r) => r.cancelled)).toEqual([true, false]);
  });

  it.each([
    ['a type without renderer', 'missing', 0],
    ['a renderer that throws', 'broken', 1],
  ])('%s yields null at once and leaves the host hidden', async (_name, type, logged) => {
    const s = setup();
    const answer = requestDialog(s.bus, type);
    // Answered inside the emission of the request.
    expect(s.results).toEqual([expect.objectContaining({ cancelled: true })]);
    await expect(answer).resolves.toBeNull();
    expect(s.el.hidden).toBe(true);
    expect(s.el.childElementCount).toBe(0);
    expect(s.logger.logE).toHaveBeenCalledTimes(logged);
  });

  it('Escape fades the host out after the form left, and does nothing without a dialog', async () => {
    const s = setup();
    s.escape();
    expect(s.results).toHaveLength(0);
    const answer = requestDialog(s.bus, 'probe');
    s.escape();
    await expect(answer).resolves.toBeNull();
    expect(s.el.querySelector('.probe')).toBeNull();
    expect(s.el.classList.contains('is-closing')).toBe(true);
    expect(s.el.hidden).toBe(false);
    vi.advanceTimersByTime(199);
    expect(s.el.hidden).toBe(false);
    vi.advanceTimersByTime(1);
    expect(s.el.hidden).toBe(true);
    expect(s.el.classList.contains('is-closing')).toBe(false);
    s.escape();
    expect(s.results).toHaveLength(1);
  });

  it('a request during the closing fade is shown without is-closing and outlives the timer', () => {
    const s = setup();
    void requestDialog(s.bus, 'probe');
    s.escape();
    vi.advanceTimersByTime(100);
    void requestDialog(s.bus, 'probe');
    expect(s.el.classList.contains('is-closing')).toBe(false);
    vi.advanceTimersByTime(500);
    expect(s.el.hidden).toBe(false);
    expect(s.el.querySelector('.probe')).not.toBeNull();
    expect(s.results).toHaveLength(1);
  });

  it('destroy removes the host element and stops listening', () => {
    const s = setup();
    s.host.destroy();
    expect(s.el.isConnected).toBe(false);
    expect(s.bus.listenerCount('editor:dialog:open')).toBe(0);
    void requestDialog(s.bus, 'probe');
    expect(s.results).toHaveLength(0);
  });

  it('request ids count up across hosts of the page', () => {
    const bus = new EventBus();
    const ids: string[] = [];
    bus.on('editor:dialog:open', (request) => ids.push(request.id));
    void requestDialog(bus, 'a');
    void requestDialog(new EventBus(), 'b');
    void requestDialog(bus, 'c', { x: 1 });
    const counts = ids.map((id) => Number(/^dlg-(\d+)-\d+$/.exec(id)![1]));
    expect(counts[1]! - counts[0]!).toBe(2);
  });
});

describe('DialogHost and the keyboard', () => {
  const hosts: DialogHost[] = [];
  afterEach(() => hosts.splice(0).forEach((h) => h.destroy()));

  // A form of three controls, one of them in a hidden field, and an editor behind the overlay.
  function formSetup(focusOwn = false) {
    const bus = new EventBus();
    const parent = document.body.appendChild(document.createElement('div'));
    const editor = document.body.appendChild(document.createElement('textarea'));
    const form: DialogRenderer = (container, _props, handlers) => {
      container.innerHTML =
        '<form><input name="text" value="prefilled"><label hidden><input name="custom"></label>' +
        '<select name="pick"><option>a</option></select><button type="submit">插入</button></form>';
      container.querySelector('form')!.addEventListener('submit', (event) => {
        event.preventDefault();
        handlers.onSubmit({});
      });
      if (focusOwn) container.querySelector<HTMLElement>('select')!.focus();
    };
    hosts.push(new DialogHost(parent, bus, new Map([['form', form]])));
    editor.focus();
    void requestDialog(bus, 'form');
    const control = (selector: string) => parent.querySelector<HTMLElement>(selector)!;
    const tab = (shiftKey = false) => {
      const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
      document.activeElement!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    return { bus, editor, control, tab };
  }

  it.each([
    ['its first field', false, '[name="text"]'],
    ['the control its renderer focused', true, 'select'],
  ])('takes the focus on %s when it opens', (_name, focusOwn, selector) => {
    const s = formSetup(focusOwn);
    expect(document.activeElement).toBe(s.control(selector));
  });

  it('selects the prefilled text of the first field, so that typing replaces it', () => {
    const field = formSetup().control('[name="text"]') as HTMLInputElement;
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 'prefilled'.length]);
  });

  it.each([
    ['Tab on the last control', 'button[type="submit"]', false, '[name="text"]'],
    ['Shift+Tab on the first control', '[name="text"]', true, 'button[type="submit"]'],
  ])('%s wraps inside the dialog', (_name, from, shift, to) => {
    const s = formSetup();
    s.control(from).focus();
    expect(s.tab(shift)).toBe(true);
    expect(document.activeElement).toBe(s.control(to));
  });

  it('leaves Tab between inner controls to the engine', () => {
    const s = formSetup();
    expect(s.tab()).toBe(false);
    expect(document.activeElement).toBe(s.control('[name="text"]'));
  });

  const closings: [string, (s: ReturnType<typeof formSetup>) => void][] = [
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['a click on the backdrop', (s) => s.control('.dreva-dialog-backdrop').click()],
    ['a submit', (s) => s.control('form').dispatchEvent(new Event('submit', { cancelable: true }))],
  ];
  // A renderer that focuses its own control (the emoji picker's search) as well as one that leaves it to the host.
  it.each(closings.flatMap(([name, close]) => [false, true].map((own) => [name, own, close] as const)))(
    'gives the focus back to the editor when closed by %s (renderer focused its control: %s)',
    (_name, own, close) => {
      const s = formSetup(own);
      close(s);
      expect(document.activeElement).toBe(s.editor);
    },
  );

  // A panel of its own over the dialog, as the settings dialog comes over the link dialog.
  function over() {
    const panel = document.body.appendChild(document.createElement('div'));
    panel.innerHTML = '<input name="over">';
    const release = holdFocus(panel);
    return { field: panel.querySelector('input')!, release };
  }
  const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));

  it('gives the keyboard to a panel held over it, keeps its dialog through Escape, and has it back after', () => {
    const s = formSetup();
    const top = over();
    expect(document.activeElement).toBe(top.field);
    s.editor.focus();
    expect(document.activeElement).toBe(top.field);
    escape();
    expect(s.control('.dreva-dialog-host').hidden).toBe(false);
    top.release();
    expect(document.activeElement).toBe(s.control('[name="text"]'));
    escape();
    expect(document.activeElement).toBe(s.editor);
  });

  it('hands a panel held over it the way back to the editor when the dialog closes first', () => {
    const s = formSetup();
    const top = over();
    s.control('.dreva-dialog-backdrop').click();
    expect(document.activeElement).toBe(top.field);
    top.release();
    expect(document.activeElement).toBe(s.editor);
  });

  it('takes the focus back from the editor while open, and leaves it alone once closed', () => {
    const s = formSetup();
    s.editor.focus();
    expect(document.activeElement).toBe(s.control('[name="text"]'));
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    s.editor.focus();
    expect(document.activeElement).toBe(s.editor);
  });
});
