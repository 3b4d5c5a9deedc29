// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DialogForm, type DialogField, type DialogValues } from './dialog-form';
import { collectDialogRenderers, isDialogCommand, type DialogProps } from './dialog-renderer';

class SampleForm extends DialogForm {
  constructor(
    private readonly list: DialogField[],
    private readonly extras: { title?: string; hint?: string; submit?: string; className?: string } = {},
  ) {
    super();
  }
  override title() {
    return this.extras.title;
  }
  override hint() {
    return this.extras.hint;
  }
  override link() {
    return this.extras.hint ? { text: 'help', href: 'https://example.com/help' } : undefined;
  }
  override submitText(props: DialogProps) {
    return this.extras.submit ?? super.submitText(props);
  }
  override className() {
    return this.extras.className;
  }
  fields() {
    return this.list;
  }
  override validate(values: DialogValues) {
    return values.text === '' ? '数据不能为空' : null;
  }
  toResult(values: DialogValues) {
    return values.text === 'keep' ? null : { ...values };
  }
}

function mount(form: DialogForm, props: DialogProps = {}) {
  const container = document.body.appendChild(document.createElement('div'));
  const handlers = { onSubmit: vi.fn(), onCancel: vi.fn() };
  const cleanup = form.render(container, props, handlers);
  const el = container.querySelector('form')!;
  const submit = () => el.dispatchEvent(new Event('submit', { cancelable: true }));
  return { container, handlers, cleanup, el, submit };
}

afterEach(() => document.body.replaceChildren());

describe('DialogForm.render', () => {
  it('a bare form holds the scroll area with the fields and the button row', () => {
    const { el } = mount(new SampleForm([{ name: 'text', label: '文本' }]));
    expect(el.className).toBe('dreva-dialog-form');
    expect([...el.children].map((c) => c.className)).toEqual([
      'dreva-dialog-form-scroll-area',
      'dreva-dialog-actions',
    ]);
    const buttons = [...el.querySelectorAll('.dreva-dialog-actions button')] as HTMLButtonElement[];
    expect(buttons.map((b) => [b.type, b.textContent, b.className, b.dataset.action ?? ''])).toEqual([
      ['button', '取消', '', 'cancel'],
      ['submit', '插入', 'is-primary', ''],
    ]);
    const message = el.querySelector<HTMLElement>('.dreva-dialog-yaml-error')!;
    expect(message.hidden).toBe(true);
  });

  it('title, hint, link, modifier class and submit text, all as plain text', () => {
    const { el } = mount(
      new SampleForm([], {
        title: '<b>标题</b>',
        hint: '提示',
        submit: '确定',
        className: 'dreva-dialog-form--x',
      }),
    );
    expect(el.className).toBe('dreva-dialog-form dreva-dialog-form--x');
    expect(el.querySelector('.dreva-dialog-table-head .dreva-dialog-table-title')!.textContent).toBe(
      '<b>标题</b>',
    );
    expect(el.querySelector('b')).toBeNull();
    const scroll = el.querySelector('.dreva-dialog-form-scroll-area')!;
    expect([...scroll.children].map((c) => c.className)).toEqual([
      'dreva-dialog-table-hint',
      'dreva-dialog-link',
      'dreva-dialog-yaml-error',
    ]);
    const link = el.querySelector<HTMLAnchorElement>('.dreva-dialog-link')!;
    expect([link.getAttribute('href'), link.target, link.rel]).toEqual([
      'https://example.com/help',
      '_blank',
      'noopener noreferrer',
    ]);
    expect(el.querySelector('button[type="submit"]')!.textContent).toBe('确定');
  });

  it('a validation message keeps the dialog and values; a passing submit hides it and submits', () => {
    const { el, handlers, submit } = mount(new SampleForm([{ name: 'text', label: '文本' }]));
    const message = el.querySelector<HTMLElement>('.dreva-dialog-yaml-error')!;
    submit();
    expect(message.hidden).toBe(false);
    expect(message.textContent).toBe('数据不能为空');
    expect(handlers.onSubmit).not.toHaveBeenCalled();
    el.querySelector('input')!.value = 'keep';
    submit();
    expect(message.hidden).toBe(true);
    expect(message.textContent).toBe('');
    expect(handlers.onSubmit).not.toHaveBeenCalled();
    expect(el.isConnected).toBe(true);
    el.querySelector('input')!.value = 'ok';
    submit();
    expect(handlers.onSubmit).toHaveBeenCalledWith({ text: 'ok' });
  });

  it('the cancel button cancels; the clean-up runs the mount clean-up once and removes the form', () => {
    const unmount = vi.fn();
    class Mounted extends SampleForm {
      override onMount() {
        return unmount;
      }
    }
    const { el, handlers, cleanup } = mount(new Mounted([]));
    el.querySelector<HTMLButtonElement>('[data-action="cancel"]')!.click();
    expect(handlers.onCancel).toHaveBeenCalledTimes(1);
    cleanup();
    cleanup();
    expect(unmount).toHaveBeenCalledTimes(1);
    expect(el.isConnected).toBe(false);
  });
});

describe('DialogForm fields and values', () => {
  it.each<[string, DialogField, DialogProps, string | boolean | undefined]>([
    ['a number as text', { name: 'n', label: '' }, { n: 0 }, '0'],
    ['null falls back to the default', { name: 'n', label: '', defaultValue: 'd' }, { n: null }, 'd'],
    ['a boolean as it is', { name: 'b', label: '', defaultValue: true }, { b: false }, false],
    ['no prop and no default', { name: 'n', label: '' }, {}, undefined],
    ['an inherited key is not a prop', { name: 'toString', label: '' }, {}, undefined],
  ])('resolveFieldValue: %s', (_name, field, props, expected) => {
    expect(DialogForm.resolveFieldValue(field, props)).toBe(expected);
  });

  it('builds each kind of control with its initial value and reads the values back', () => {
    const fields: DialogField[] = [
      { name: 'on', label: '开', type: 'checkbox' },
      { name: 'off', label: '关', type: 'checkbox', defaultValue: true },
      { name: 'url', label: '地址', type: 'url', required: true, placeholder: 'https://' },
      {
        name: 'kind',
        label: '类型',
        type: 'select',
        options: [
          { value: 'a', label: 'A' },
          { value: 'b', label: 'B' },
        ],
      },
      { name: 'body', label: '内容', type: 'textarea', defaultValue: 'text' },
      { name: 'secret', label: '隐藏', hidden: true, className: 'extra', defaultValue: 'h' },
    ];
    const { el } = mount(new SampleForm(fields), {
      on: 'on',
      off: false,
      kind: 'b',
      url: 'https://a.example/',
    });
    const labels = [...el.querySelectorAll<HTMLLabelElement>('label')];
    expect(labels.map((l) => l.className)).toEqual([
      'dreva-dialog-field',
      'dreva-dialog-field',
      'dreva-dialog-field',
      'dreva-dialog-field',
      'dreva-dialog-field',
      'dreva-dialog-field extra',
    ]);
    expect(labels[0]!.textContent).toBe(' 开');
    expect(labels[5]!.hidden).toBe(true);
    const url = el.querySelector<HTMLInputElement>('input[name="url"]')!;
    expect([url.type, url.required, url.placeholder]).toEqual(['url', true, 'https://']);
    expect(el.querySelector('textarea')!.getAttribute('rows')).toBe('4');
    expect(DialogForm.readValues(el)).toEqual({
      on: true,
      off: false,
      url: 'https://a.example/',
      kind: 'b',
      body: 'text',
      secret: 'h',
    });
  });

  it('readValues: the first enabled input of a name, a disabled one gives "", later walks win', () => {
    const form = document.createElement('form');
    form.innerHTML = `
      <input name="a" value="first-disabled" disabled><input name="a" value="second">
      <input name="b" value="off" disabled>
      <input name="c" value="input"><textarea name="c">area</textarea>
      <input type="submit" name="go" value="x"><button name="btn" value="y"></button>
      <input value="nameless">`;
    expect(DialogForm.readValues(form)).toEqual({ a: 'second', b: '', c: 'area' });
  });
});

describe('dialog commands', () => {
  it('isDialogCommand needs a dialog type and a callable renderer', () => {
    const render = () => undefined;
    expect(
      [
        null,
        undefined,
        'x',
        {},
        { dialogType: 'a' },
        { dialogType: 'a', renderDialog: 'no' },
        { dialogType: 'a', renderDialog: render },
      ].map(isDialogCommand),
    ).toEqual([false, false, false, false, false, false, true]);
  });

  it('collectDialogRenderers binds each renderer to its command; a later type replaces an earlier one', () => {
    function renderDialog(this: { tag: string }) {
      return () => this.tag;
    }
    const commands = new Map<string, unknown>([
      ['one', { tag: 'one', dialogType: 'link', renderDialog }],
      ['plain', { execute: () => true }],
      ['two', { tag: 'two', dialogType: 'link', renderDialog }],
      ['three', { tag: 'three', dialogType: 'table', renderDialog }],
    ]);
    const table = collectDialogRenderers(commands);
    expect([...table.keys()]).toEqual(['link', 'table']);
    const handlers = { onSubmit: () => undefined, onCancel: () => undefined };
    const container = document.createElement('div');
    expect((table.get('link')!(container, {}, handlers) as () => string)()).toBe('two');
    expect((table.get('table')!(container, {}, handlers) as () => string)()).toBe('three');
  });
});
