// @vitest-environment happy-dom
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandRegistry } from '../commands/registry';
import { EventBus } from '../core/event-bus';
import { SourceEditor } from '../editor/source-editor';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { interceptLinkClicks } from '../preview/link-clicks';
import { pageRendererCode } from '../dialect/preview-chunk';
import type { ThemeManager } from '../styles/theme-manager';
import { aiCommands, AiCustomDialog } from './ai-command';
import { aiEditExtensions } from './ai-edit-extensions';
import { placeHunkPanel } from './hunk-actions-plugin';
import {
  diffView,
  fakeRunner,
  generating,
  phaseOf,
  pressEscape,
  settle,
  testLogger,
  textOf,
} from './testing/session-fixture';

// The AI commands as the program's table holds them.
const registry = new CommandRegistry([aiCommands]);
const runEditorCommand = registry.run.bind(registry);

afterEach(() => {
  document.body.replaceChildren();
  setHostTransport(null);
});

const mask = () => document.querySelector<HTMLElement>('.dreva-ai-mask-global');

describe('AI overlay', () => {
  it('covers the shell root, takes the focus, goes with the generating phase and gives the focus back', async () => {
    const shell = document.body.appendChild(document.createElement('div'));
    shell.className = 'dreva';
    const { runner } = fakeRunner();
    const view = new EditorView({ parent: shell, doc: 'a', extensions: aiEditExtensions(runner) });
    view.dispatch({ selection: { anchor: 0, head: 1 } });
    void runEditorCommand(view, 'ai-polish', undefined, {
      theme: {} as ThemeManager,
      logger: testLogger,
    });
    const el = mask()!;
    expect(el.parentElement).toBe(shell);
    expect([el.getAttribute('aria-busy'), el.tabIndex, document.activeElement]).toEqual(['true', 0, el]);
    expect(el.querySelector('.dreva-ai-mask-title')!.textContent).toBe('正在处理，请稍候... (按 Esc 取消)');
    el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(phaseOf(view)).toBe('idle');
    expect(mask()).toBeNull();
    await Promise.resolve();
    expect(document.activeElement).toBe(view.contentDOM);
  });

  it('holds the keyboard while it runs: Tab stays inside, the editor cannot take the focus, Escape still ends it', async () => {
    const { view, calls } = generating('a‸');
    calls[0]!.onStream(undefined, 'thinking');
    const el = mask()!;
    for (const shiftKey of [false, true]) {
      const tab = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
      document.activeElement!.dispatchEvent(tab);
      expect([tab.defaultPrevented, el.contains(document.activeElement)]).toEqual([true, true]);
    }
    view.contentDOM.focus();
    expect(el.contains(document.activeElement)).toBe(true);
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect([phaseOf(view), mask()]).toEqual(['idle', null]);
    await Promise.resolve();
    expect(view.focusCalls).toBe(1);
  });

  it('renders streamed reasoning in the disclosure and the answer below, as Markdown', () => {
    const { calls } = generating('a‸');
    const details = document.querySelector<HTMLDetailsElement>('.dreva-ai-mask-thinking')!;
    const partial = document.querySelector('.dreva-ai-mask-partial')!;
    expect(details.hidden).toBe(true);
    calls[0]!.onStream(undefined, 'thinking ');
    expect([details.hidden, details.open, partial.textContent]).toEqual([false, true, '']);
    details.open = false;
    calls[0]!.onStream('**bo', 'more');
    calls[0]!.onStream('ld** text', undefined);
    expect(details.open).toBe(true);
    expect(details.querySelector('.dreva-ai-mask-thinking-content')!.textContent).toContain('thinking more');
    expect(partial.querySelector('strong')?.textContent).toBe('bold');
  });

  it('renders the pieces streamed before the renderer is in, in their order, once it is', async () => {
    const { calls } = generating('a‸');
    const partial = document.querySelector('.dreva-ai-mask-partial')!;
    const notYet = vi.spyOn(pageRendererCode, 'current', 'get').mockReturnValue(null);
    calls[0]!.onStream('**bo', undefined);
    calls[0]!.onStream('ld** one', undefined);
    expect(partial.textContent).toBe('');
    notYet.mockRestore();
    calls[0]!.onStream(' two', undefined);
    await vi.waitFor(() => expect(partial.textContent).toBe('bold one two'));
    expect(partial.querySelector('strong')?.textContent).toBe('bold');
  });

  it("takes the answer's links with the page's link handling: web links open outside, none navigates", () => {
    const host = new FakeHost();
    setHostTransport(host.transport);
    // The app installs it once at the document's root.
    const release = interceptLinkClicks(document);
    const { calls } = generating('a‸');
    calls[0]!.onStream(
      '[site](https://example.com/x) [here](#top) [file](docs/a.md) [m](MAILTO:a@b.c)',
      undefined,
    );
    const results = [...mask()!.querySelectorAll('a')].map((a) => {
      const event = new MouseEvent('click', { bubbles: true, cancelable: true });
      a.dispatchEvent(event);
      return event.defaultPrevented;
    });
    release();
    expect(results).toEqual([true, true, true, true]);
    expect(host.opened).toEqual(['https://example.com/x', 'MAILTO:a@b.c']);
  });
});

describe('AI diff marks and panels', () => {
  it('draws the old lines above each hunk and marks the new lines, a removal on its line', async () => {
    const { view } = await diffView('a\nb\nc\nd\ne‸', 'A\nA2\nb\nc\ne');
    const dom = view.contentDOM;
    expect([...dom.querySelectorAll('.dreva-ai-diff-del-block')].map((b) => b.textContent)).toEqual([
      'a',
      'd',
    ]);
    const marked = [...dom.querySelectorAll('.cm-line.dreva-ai-diff-line')].map((l) => [
      l.textContent,
      l.classList.contains('dreva-ai-diff-line--del-only'),
    ]);
    expect(marked).toEqual([
      ['A', false],
      ['A2', false],
      ['e', true],
    ]);
  });

  it('shows one panel per pending hunk whose buttons decide it', async () => {
    const { view } = await diffView('a\nb\nc‸', 'A\nb\nC');
    const panels = () => [...document.querySelectorAll<HTMLElement>('.dreva-ai-hunk-actions')];
    expect(panels().map((p) => p.dataset.hunkId)).toEqual(['0', '1']);
    const [accept, reject] = [...panels()[0]!.querySelectorAll('button')];
    expect([accept!.title, accept!.getAttribute('aria-label'), reject!.title]).toEqual([
      '接受',
      '接受',
      '拒绝',
    ]);
    panels()[1]!.querySelector<HTMLButtonElement>('.dreva-ai-diff-btn--reject')!.click();
    expect(textOf(view)).toBe('A\nb\nc');
    expect(panels().map((p) => p.dataset.hunkId)).toEqual(['0']);
    accept!.click();
    expect([phaseOf(view), textOf(view), panels().length]).toEqual(['idle', 'A\nb\nc', 0]);
  });

  it.each([
    ['accept', 'A\nb\nC'],
    ['reject', 'a\nb\nc'],
  ])('gives the focus to the editor when a focused %s button goes with its panel', async (kind, text) => {
    const { view } = await diffView('a\nb\nc‸', 'A\nb\nC');
    const button = (id: string) =>
      document.querySelector<HTMLButtonElement>(`[data-hunk-id="${id}"] .dreva-ai-diff-btn--${kind}`)!;
    const before = view.focusCalls;
    button('0').click();
    expect(view.focusCalls).toBe(before);
    button('1').focus();
    button('1').click();
    expect([textOf(view), view.focusCalls]).toEqual([text, before + 1]);
  });

  it.each([
    ['centred on the line', { top: 100, bottom: 120 }, { top: 0, bottom: 500 }, 94],
    ['kept above the scroller bottom', { top: 490, bottom: 510 }, { top: 0, bottom: 500 }, 460],
    ['kept below the scroller top', { top: -40, bottom: -20 }, { top: 0, bottom: 500 }, 8],
    ['the top wins in a short scroller', { top: 10, bottom: 30 }, { top: 0, bottom: 30 }, 8],
  ])('places a panel %s', (_name, r, s, top) => {
    const rect = (v: { top: number; bottom: number }) => ({ ...v, left: 0, right: 0 });
    expect(placeHunkPanel(rect(r), { ...s, left: 0, right: 600 }, 120, 32)).toEqual({ top, left: 472 });
  });

  it('measures a panel not laid out yet as 140 by 32, and keeps it inside a narrow scroller', () => {
    const r = { top: 100, bottom: 120, left: 0, right: 0 };
    expect(placeHunkPanel(r, { top: 0, bottom: 500, left: 0, right: 600 }, 0, 0)).toEqual({
      top: 94,
      left: 452,
    });
    expect(placeHunkPanel(r, { top: 0, bottom: 500, left: 50, right: 100 }, 120, 32).left).toBe(58);
  });
});

describe('AI session in the source editor', () => {
  it('Escape with a selection first collapses it, the next one rejects every pending hunk', async () => {
    const mount = document.body.appendChild(document.createElement('div'));
    const { runner, calls } = fakeRunner();
    const extensions = aiEditExtensions(runner);
    const editor = new SourceEditor(mount, new EventBus(), { value: 'a\nb\nc', extensions });
    const view = editor.view;
    const ctx = { theme: {} as ThemeManager, logger: testLogger };
    void runEditorCommand(view, 'ai-summarize', undefined, ctx);
    calls[0]!.resolve('A\nb\nC');
    await settle();
    view.dispatch({ selection: { anchor: 0, head: 3 } });
    const escape = () => pressEscape(view);
    expect([escape(), view.state.selection.main.empty, textOf(view)]).toEqual([true, true, 'A\nb\nC']);
    expect([escape(), textOf(view), phaseOf(view)]).toEqual([true, 'a\nb\nc', 'idle']);
    editor.destroy();
  });
});

describe('AI commands', () => {
  const theme = {} as ThemeManager;

  /** A bus whose dialog host answers every request with `answer` (null cancels). */
  function answeringBus(answer: Record<string, unknown> | null) {
    const bus = new EventBus();
    bus.on('editor:dialog:open', ({ id }) =>
      bus.emit(
        'editor:dialog:result',
        answer ? { id, cancelled: false, data: answer } : { id, cancelled: true },
      ),
    );
    return bus;
  }

  it.each([
    ['no runner', false, true, true],
    ['no theme', true, false, true],
    ['no logger', true, true, false],
  ])('does nothing with %s', (_name, withRunner, withTheme, withLogger) => {
    const { runner, calls } = fakeRunner();
    const view = new EditorView({ doc: 'a', extensions: aiEditExtensions(withRunner ? runner : undefined) });
    const ctx = {
      theme: withTheme ? theme : undefined,
      logger: withLogger ? testLogger : undefined,
    };
    expect(runEditorCommand(view, 'ai-polish', undefined, ctx)).toBe(false);
    expect([calls.length, phaseOf(view)]).toEqual([0, 'idle']);
  });

  it.each([
    ['ai-custom', { prompts: '  shorter  ' }, true, ['custom', 'shorter']],
    ['ai-custom', null, false, null],
    ['ai-outline', null, true, ['outline', undefined]],
  ])('%s with the dialog answering %j', async (id, answer, result, request) => {
    const { runner, calls } = fakeRunner();
    const view = new EditorView({ doc: 'text', extensions: aiEditExtensions(runner) });
    const ctx = { theme, logger: testLogger, eventBus: answeringBus(answer) };
    expect(await runEditorCommand(view, id, undefined, ctx)).toBe(result);
    expect(calls.map((c) => [c.action, c.prompts])).toEqual(request ? [request] : []);
    if (request) expect(calls[0]!.text).toBe('text');
    await settle();
  });

  it('the custom dialog refuses a blank instruction and answers the trimmed one', () => {
    const container = document.body.appendChild(document.createElement('div'));
    const handlers = { onSubmit: vi.fn(), onCancel: vi.fn() };
    new AiCustomDialog().render(container, {}, handlers);
    const area = container.querySelector('textarea')!;
    expect([area.name, area.getAttribute('rows'), area.required, document.activeElement]).toEqual([
      'prompts',
      '5',
      true,
      area,
    ]);
    const form = container.querySelector('form')!;
    expect(form.className).toBe('dreva-dialog-form dreva-dialog-form--ai-custom');
    area.value = '   ';
    form.dispatchEvent(new Event('submit', { cancelable: true }));
    expect(container.querySelector('.dreva-dialog-yaml-error')!.textContent).toBe('请输入 AI 要求');
    area.value = ' casual ';
    form.dispatchEvent(new Event('submit', { cancelable: true }));
    expect(handlers.onSubmit).toHaveBeenCalledExactlyOnceWith({ prompts: 'casual' });
  });
});
