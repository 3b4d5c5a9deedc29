import { createEl, createTextEl } from '../core/create-el';
import type { DialogData, DialogHandlers, DialogProps } from './dialog-renderer';

/** One field of a form dialog. */
export interface DialogField {
  /** Key of the value in the values record and in the props. */
  name: string;
  label: string;
  /** "text" when absent; "checkbox", "select" and "textarea" get their own controls; any other is an input type. */
  type?: string;
  required?: boolean;
  placeholder?: string;
  /** Visible lines of a text area; 4 when absent. */
  rows?: number;
  options?: readonly { value: string; label: string }[];
  /** Initial value when the props hold none. */
  defaultValue?: string | boolean;
  /** The field's label starts hidden; its control still takes part in the values. */
  hidden?: boolean;
  /** Extra class of the field's label element. */
  className?: string;
}

/** Field name to text, or to the checked state of a checkbox. */
export type DialogValues = Record<string, string | boolean>;

/** A help link shown under the hint. */
export interface DialogLink {
  text: string;
  href: string;
}

/** Text of a form's submit button unless the form names another. */
export const DEFAULT_SUBMIT_TEXT = '插入';
const CANCEL_TEXT = '取消';

// Input types that are buttons: they submit nothing.
const BUTTON_INPUT_TYPES = new Set(['button', 'submit', 'reset', 'image']);

/**
 * Base of the form dialogs: one layout, one way of reading values, validation inside the dialog.
 * A form object keeps no state between renderings, so one object serves every request of its type.
 */
export abstract class DialogForm {
  /** Turns the request's props into the props used for initial values and `onMount`. */
  prepareProps(props: DialogProps): DialogProps {
    return props;
  }

  /** Heading of the dialog, none by default. */
  title(_props: DialogProps): string | undefined {
    return undefined;
  }

  /** Help paragraph above the fields, none by default. */
  hint(_props: DialogProps): string | undefined {
    return undefined;
  }

  /** Help link under the hint, none by default. */
  link(_props: DialogProps): DialogLink | undefined {
    return undefined;
  }

  /** Label of the submit button. */
  submitText(_props: DialogProps): string {
    return DEFAULT_SUBMIT_TEXT;
  }

  /** Modifier class of the form after "dreva-dialog-form", none by default. */
  className(_props: DialogProps): string | undefined {
    return undefined;
  }

  /** The form's fields in display order, chosen per rendering from the prepared props. */
  abstract fields(props: DialogProps): readonly DialogField[];

  /** A message to show in the dialog (which stays open), or null to accept the values. */
  validate(_values: DialogValues): string | null {
    return null;
  }

  /** Wires what fields alone cannot express, once the form is in its container; may return a clean-up. */
  onMount(_form: HTMLFormElement, _props: DialogProps): (() => void) | void {
    return undefined;
  }

  /** The data handed to `onSubmit`, or null to keep the dialog open without a message. */
  abstract toResult(values: DialogValues): DialogData | null;

  /** Builds the form in the container and answers through the handlers; the result removes it again. */
  render(container: HTMLElement, props: DialogProps, handlers: DialogHandlers): () => void {
    const p = this.prepareProps(props);
    const form = createEl('form');
    form.className = joinClasses('dreva-dialog-form', this.className(p));

    const title = this.title(p);
    if (title) {
      const head = createEl('div', 'dreva-dialog-table-head');
      head.append(createTextEl('span', 'dreva-dialog-table-title', title));
      form.append(head);
    }

    const scroll = createEl('div', 'dreva-dialog-form-scroll-area');
    const hint = this.hint(p);
    if (hint) scroll.append(createTextEl('p', 'dreva-dialog-table-hint', hint));
    const link = this.link(p);
    if (link) {
      // Opened by the external-open script of the page, which takes target "_blank" links.
      const anchor = createTextEl('a', 'dreva-dialog-link', link.text);
      anchor.href = link.href;
      anchor.target = '_blank';
      anchor.rel = 'noopener noreferrer';
      scroll.append(anchor);
    }
    const message = createEl('p', 'dreva-dialog-yaml-error');
    message.hidden = true;
    scroll.append(message);
    for (const field of this.fields(p)) DialogForm.appendField(scroll, field, p);
    form.append(scroll);

    const actions = createEl('div', 'dreva-dialog-actions');
    const cancel = createTextEl('button', undefined, CANCEL_TEXT);
    cancel.type = 'button';
    cancel.dataset.action = 'cancel';
    const submit = createTextEl('button', 'is-primary', this.submitText(p));
    submit.type = 'submit';
    actions.append(cancel, submit);
    form.append(actions);

    const onCancel = () => handlers.onCancel();
    // Runs only after the web view's own validation (required, url) has passed.
    const onSubmit = (event: Event) => {
      event.preventDefault();
      const values = DialogForm.readValues(form);
      const text = this.validate(values);
      if (text) {
        message.textContent = text;
        message.hidden = false;
        return;
      }
      message.hidden = true;
      message.textContent = '';
      const result = this.toResult(values);
      if (result !== null) handlers.onSubmit(result);
    };
    cancel.addEventListener('click', onCancel);
    form.addEventListener('submit', onSubmit);

    container.append(form);
    const unmount = this.onMount(form, p);

    let done = false;
    return () => {
      if (done) return;
      done = true;
      if (typeof unmount === 'function') unmount();
      cancel.removeEventListener('click', onCancel);
      form.removeEventListener('submit', onSubmit);
      form.remove();
    };
  }

  /** The values of a form's controls: inputs, then selects, then text areas (a later one wins a name). */
  static readValues(form: HTMLFormElement): DialogValues {
    const values: DialogValues = {};
    const inputs = [...form.querySelectorAll('input')];
    for (const input of inputs) {
      if (!input.name) continue;
      if (input.type === 'checkbox') {
        values[input.name] = input.checked;
      } else if (!BUTTON_INPUT_TYPES.has(input.type)) {
        // The submitted text of a name is that of its first enabled control.
        const first = inputs.find(
          (other) =>
            other.name === input.name &&
            !other.disabled &&
            other.type !== 'checkbox' &&
            !BUTTON_INPUT_TYPES.has(other.type),
        );
        values[input.name] = first ? first.value : '';
      }
    }
    for (const select of form.querySelectorAll('select')) {
      if (select.name) values[select.name] = select.disabled ? '' : select.value;
    }
    for (const area of form.querySelectorAll('textarea')) {
      if (area.name) values[area.name] = area.value;
    }
    return values;
  }

  /** The initial value of a field: the props' value (a boolean as is, anything else as text), else its default. */
  static resolveFieldValue(field: DialogField, props: DialogProps): string | boolean | undefined {
    if (Object.hasOwn(props, field.name)) {
      const value = props[field.name];
      if (typeof value === 'boolean') return value;
      if (value !== null && value !== undefined) return String(value);
    }
    return field.defaultValue;
  }

  /** Builds one field, its label holding the control, and appends it to the container. */
  static appendField(container: HTMLElement, field: DialogField, props: DialogProps): void {
    const label = createEl('label', joinClasses('dreva-dialog-field', field.className));
    if (field.hidden) label.hidden = true;
    const value = DialogForm.resolveFieldValue(field, props);
    const type = field.type ?? 'text';
    if (type === 'checkbox') {
      const input = createEl('input');
      input.type = 'checkbox';
      input.name = field.name;
      input.checked = value === true || value === 'true' || value === 'on';
      label.append(input, document.createTextNode(` ${field.label}`));
    } else if (type === 'select') {
      const select = createEl('select');
      select.name = field.name;
      if (field.required) select.required = true;
      for (const option of field.options ?? []) {
        const el = createEl('option');
        el.value = option.value;
        el.textContent = option.label;
        select.append(el);
      }
      if (value !== undefined) select.value = String(value);
      label.append(document.createTextNode(field.label), select);
    } else if (type === 'textarea') {
      const area = createEl('textarea');
      area.name = field.name;
      area.rows = field.rows ?? 4;
      if (field.required) area.required = true;
      if (field.placeholder) area.placeholder = field.placeholder;
      if (value !== undefined) area.textContent = String(value);
      label.append(document.createTextNode(field.label), area);
    } else {
      const input = createEl('input');
      input.name = field.name;
      input.type = type;
      if (field.required) input.required = true;
      if (field.placeholder) input.placeholder = field.placeholder;
      if (value !== undefined) input.value = String(value);
      label.append(document.createTextNode(field.label), input);
    }
    container.append(label);
  }
}

function joinClasses(base: string, extra: string | undefined): string {
  return extra ? `${base} ${extra}` : base;
}
