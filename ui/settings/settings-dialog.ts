import { CUSTOM_PROVIDER, providerPreset } from '../ai/provider-presets';
import { failureText } from '../core/failure-text';
import { invoke } from '../host/invoke';
import { holdFocus, holdsKeyboard } from '../workbench/modal-focus';
import type { SettingsReader } from '../core/settings-reader';
import type { ConfigStore } from './config-store';
import { API_KEY_SETTING } from './settings-file';
import { settingsFields, settingsSchema, type SettingsField, type SettingsGroup } from './settings-schema';

const CLOSE_MS = 200;
const MANUAL_PLACEHOLDER = '自定义供应商需手动填写';

/** Escapes a text for the form's markup, in text and in double-quoted attributes alike. */
export function escapeSettingsHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** The stored value a field shows: a checkbox's value itself, any other field's value as text. */
export function settingDisplayValue(config: SettingsReader, field: SettingsField): unknown {
  const value = config.getItem(field.key);
  if (field.type === 'checkbox') return value;
  return value === null || value === undefined ? '' : String(value);
}

/** The page buttons. */
export function renderSettingsNav(): string {
  return settingsSchema
    .map(
      (page, i) =>
        `<button type="button" class="dreva-settings-nav-item${i === 0 ? ' is-active' : ''}" data-section="${page.id}">${escapeSettingsHtml(page.label)}</button>`,
    )
    .join('');
}

/** Every page, the first shown. */
export function renderSettingsPages(config: SettingsReader): string {
  return settingsSchema
    .map(
      (page, i) =>
        `<section class="dreva-settings-page" data-page="${page.id}"${i === 0 ? '' : ' hidden'}>` +
        `<p class="dreva-dialog-table-hint">${escapeSettingsHtml(page.hint)}</p>` +
        page.groups.map((group) => renderSettingsGroup(group, config)).join('') +
        '</section>',
    )
    .join('');
}

/** One group with its title, hint and fields. */
export function renderSettingsGroup(group: SettingsGroup, config: SettingsReader): string {
  return (
    '<div class="dreva-settings-group">' +
    (group.title ? `<p class="dreva-settings-group-title">${escapeSettingsHtml(group.title)}</p>` : '') +
    (group.hint ? `<p class="dreva-dialog-table-hint">${escapeSettingsHtml(group.hint)}</p>` : '') +
    renderSettingsFields(group.fields, config) +
    '</div>'
  );
}

function shownText(config: SettingsReader, field: SettingsField): string {
  const text = String(settingDisplayValue(config, field)).trim();
  return text === '' && field.builtin ? field.builtin : text;
}

/** The fields of a group. */
export function renderSettingsFields(fields: readonly SettingsField[], config: SettingsReader): string {
  return fields
    .map((field) => {
      const id = `cfg-${field.key}`;
      const hint = field.hint
        ? `<span class="dreva-dialog-table-hint">${escapeSettingsHtml(field.hint)}</span>`
        : '';
      const label = escapeSettingsHtml(field.label);
      switch (field.type) {
        case 'checkbox': {
          const checked = settingDisplayValue(config, field) === true ? ' checked' : '';
          return (
            `<label class="dreva-dialog-field dreva-dialog-field--check" for="${id}">` +
            `<input type="checkbox" id="${id}" data-key="${field.key}"${checked}>` +
            `<span class="dreva-settings-check-text"><span>${label}</span>${hint}</span></label>`
          );
        }
        case 'select': {
          const value = String(settingDisplayValue(config, field));
          const opts = (field.options ?? [])
            .map(
              (o) =>
                `<option value="${o.value}"${o.value === value ? ' selected' : ''}>${escapeSettingsHtml(o.label)}</option>`,
            )
            .join('');
          return `<label class="dreva-dialog-field" for="${id}">${label}<select id="${id}" data-key="${field.key}">${opts}</select>${hint}</label>`;
        }
        case 'textarea': {
          const builtin = field.builtin
            ? ` data-builtin="${escapeSettingsHtml(field.builtin)}" placeholder="${escapeSettingsHtml(field.builtin)}"`
            : '';
          return (
            `<label class="dreva-dialog-field" for="${id}">${label}` +
            `<textarea id="${id}" data-key="${field.key}" rows="6"${builtin}>${escapeSettingsHtml(shownText(config, field))}</textarea>${hint}</label>`
          );
        }
        default: {
          // The key is the user's secret: a masked input never shows its characters, and its
          // value is no attribute, which a document's stylesheet could match character by
          // character (fillSecretFields sets it as the field's property).
          const secret = field.key === API_KEY_SETTING;
          const type = secret ? 'password' : field.type;
          const value = secret ? '' : ` value="${escapeSettingsHtml(shownText(config, field))}"`;
          const placeholder = field.emptyMeans
            ? ` placeholder="${escapeSettingsHtml(field.emptyMeans)}"`
            : '';
          const bound =
            field.key === 'ai.endpoint'
              ? ' data-provider-bound="endpoint"'
              : field.key === 'ai.model'
                ? ' data-provider-bound="model"'
                : '';
          return (
            `<label class="dreva-dialog-field" for="${id}">${label}` +
            `<input id="${id}" data-key="${field.key}" type="${type}"${value}${placeholder}${bound}>${hint}</label>`
          );
        }
      }
    })
    .join('');
}

/** Puts the stored secrets into their masked fields, as properties only. */
export function fillSecretFields(host: HTMLElement, config: ConfigStore): void {
  const input = host.querySelector<HTMLInputElement>(`input[data-key="${API_KEY_SETTING}"]`);
  const field = settingsFields.find((f) => f.key === API_KEY_SETTING);
  if (input && field) input.value = shownText(config, field);
}

/** Page switching by the page buttons. */
export function bindSettingsNav(host: HTMLElement): void {
  const buttons = [...host.querySelectorAll<HTMLElement>('.dreva-settings-nav-item')];
  const pages = [...host.querySelectorAll<HTMLElement>('.dreva-settings-page')];
  const container = host.querySelector<HTMLElement>('.dreva-settings-pages');
  for (const button of buttons) {
    button.addEventListener('click', () => {
      for (const other of buttons) other.classList.toggle('is-active', other === button);
      for (const page of pages) page.hidden = page.dataset.page !== button.dataset.section;
      if (container) container.scrollTop = 0;
    });
  }
}

/** Endpoint and model placeholders, and the thinking switch, follow the chosen provider. */
export function bindProviderPlaceholders(host: HTMLElement): void {
  const select = host.querySelector<HTMLSelectElement>('select[data-key="ai.provider"]');
  const endpoint = host.querySelector<HTMLInputElement>('input[data-provider-bound="endpoint"]');
  const model = host.querySelector<HTMLInputElement>('input[data-provider-bound="model"]');
  const thinking = host.querySelector<HTMLInputElement>('input[data-key="ai.thinking"]');
  if (!select || !endpoint || !model) return;
  const update = () => {
    const preset = providerPreset(select.value);
    endpoint.placeholder = preset.endpoint || MANUAL_PLACEHOLDER;
    model.placeholder = preset.defaultModel || MANUAL_PLACEHOLDER;
    if (thinking) thinking.disabled = select.value !== CUSTOM_PROVIDER && !preset.thinkingOff;
  };
  update();
  select.addEventListener('change', update);
}

/** Every field of the form by key: checkboxes as booleans, finite numbers, texts as typed. */
export function readSettingsForm(host: HTMLElement): Record<string, unknown> {
  const values: Record<string, unknown> = {};
  for (const el of host.querySelectorAll<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(
    '[data-key]',
  )) {
    const key = el.dataset.key!;
    if (el instanceof HTMLInputElement && el.type === 'checkbox') {
      values[key] = el.checked;
    } else if (el instanceof HTMLInputElement && el.type === 'number') {
      const n = Number(el.value);
      // A blank or unreadable number leaves the stored value as it is.
      if (el.value.trim() !== '' && Number.isFinite(n)) values[key] = n;
    } else {
      const builtin = el.dataset.builtin;
      values[key] = builtin !== undefined && el.value.trim() === builtin.trim() ? '' : el.value;
    }
  }
  return values;
}

const SINGLE_LINE_TYPES = new Set(['text', 'password', 'number', 'search', 'url', 'email', 'tel']);

function isSingleLineField(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement && SINGLE_LINE_TYPES.has(target.type);
}

/** The settings dialog: built from the store each time it opens, saved in one write. */
export class SettingsDialog {
  private host: HTMLElement | null = null;
  private onKeyDown: ((event: KeyboardEvent) => void) | null = null;

  private releaseFocus: (() => void) | null = null;

  /** `inUse` names values that differ from the stored ones on screen (a theme chosen from the menu); the form shows those. */
  constructor(
    private readonly config: ConfigStore,
    private readonly onSaved: () => void,
    private readonly inUse: () => Readonly<Record<string, unknown>> = () => ({}),
  ) {}

  /** Whether the dialog is open. */
  isOpen(): boolean {
    return this.host !== null;
  }

  /** Shows the dialog over the editor; nothing when it is open already. */
  open(): void {
    if (this.host) return;
    const root = document.getElementById('dreva-root');
    const mount = root?.querySelector<HTMLElement>('.dreva') ?? root;
    if (!mount) throw new Error('Missing dreva mount for settings dialog');
    const host = document.createElement('div');
    host.className = 'dreva-dialog-host';
    host.innerHTML =
      '<button type="button" class="dreva-dialog-backdrop" aria-label="关闭"></button>' +
      '<div class="dreva-dialog-panel" role="dialog" aria-modal="true"><div class="dreva-dialog-body">' +
      '<form class="dreva-dialog-form dreva-dialog-form--settings">' +
      '<div class="dreva-dialog-table-head"><span class="dreva-dialog-table-title">设置</span></div>' +
      `<div class="dreva-settings-body"><nav class="dreva-settings-nav" aria-label="设置分类">${renderSettingsNav()}</nav>` +
      `<div class="dreva-settings-pages">${renderSettingsPages(this.shown())}</div></div>` +
      '<div class="dreva-dialog-actions"><button type="button" data-action="cancel">取消</button>' +
      '<button type="button" class="is-primary" data-action="save">保存</button></div>' +
      '</form></div></div>';
    host.querySelector('.dreva-dialog-backdrop')!.addEventListener('click', () => this.close());
    host.querySelector('[data-action="cancel"]')!.addEventListener('click', () => this.close());
    host.querySelector('[data-action="save"]')!.addEventListener('click', (event) => {
      event.preventDefault();
      void this.save(host);
    });
    const form = host.querySelector('form')!;
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      void this.save(host);
    });
    // With many fields and no submit button the form has no implicit submission: Enter in a
    // single-line field saves here. An Enter that ends an input method's composition does not.
    form.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing || !isSingleLineField(event.target)) return;
      event.preventDefault();
      void this.save(host);
    });
    fillSecretFields(host, this.config);
    this.fillSecretsWhenRead(host);
    bindSettingsNav(host);
    bindProviderPlaceholders(host);
    mount.append(host);
    this.host = host;
    const panel = host.querySelector<HTMLElement>('.dreva-dialog-panel')!;
    this.releaseFocus = holdFocus(panel);
    this.onKeyDown = (event) => {
      if (event.key === 'Escape' && holdsKeyboard(panel)) this.close();
    };
    document.addEventListener('keydown', this.onKeyDown);
  }

  // The key is read from the credential store when the dialog first needs it, and a locked
  // keyring may take its time: the dialog is there at once and its key field is filled once the
  // read answers, unless the user has typed in it by then.
  private fillSecretsWhenRead(host: HTMLElement): void {
    let typed = false;
    const input = host.querySelector(`input[data-key="${API_KEY_SETTING}"]`);
    for (const event of ['input', 'change']) input?.addEventListener(event, () => (typed = true));
    void this.config.loadSecret().then(() => {
      if (this.host === host && !typed) fillSecretFields(host, this.config);
    });
  }

  private shown(): SettingsReader {
    const inUse = this.inUse();
    return {
      getItem: (key: string) => (Object.hasOwn(inUse, key) ? inUse[key] : this.config.getItem(key)),
    };
  }

  /** Starts closing; the dialog counts as closed at once and leaves the page after its animation. */
  close(): void {
    const host = this.host;
    if (!host) return;
    if (this.onKeyDown) document.removeEventListener('keydown', this.onKeyDown);
    this.onKeyDown = null;
    this.releaseFocus?.();
    this.releaseFocus = null;
    host.classList.add('is-closing');
    this.host = null;
    setTimeout(() => host.remove(), CLOSE_MS);
  }

  /** Stores the form's values in one write, closes and hands over; a failed write keeps the dialog open. */
  async save(host: HTMLElement): Promise<void> {
    const values = readSettingsForm(host);
    try {
      await this.config.setMany(values);
    } catch (error) {
      // The message names the failure, never the values (the key among them is a secret).
      await invoke('dialog_message', {
        message: failureText(error),
        title: '设置未保存',
        kind: 'error',
      }).catch(() => {});
      return;
    }
    if (this.host === host) this.close();
    this.onSaved();
  }
}
