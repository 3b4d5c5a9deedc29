// Chart options come from documents, and some of them let the chart engine write HTML or
// navigate the page. This is the one place that takes them out.
import { isSafeUrl } from '../markdown';

type Options = Record<string, unknown>;

const isObject = (value: unknown): value is Options =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

// Only in rich-text mode does a tooltip draw its texts instead of handing them to innerHTML.
function richTextTooltip(tooltip: unknown): unknown {
  if (Array.isArray(tooltip)) return tooltip.map(richTextTooltip);
  if (isObject(tooltip)) return { ...tooltip, renderMode: 'richText' };
  return tooltip === true ? { renderMode: 'richText' } : tooltip;
}

// The data view writes the chart's texts into a panel as HTML.
function withoutDataView(toolbox: unknown): unknown {
  if (Array.isArray(toolbox)) return toolbox.map(withoutDataView);
  if (!isObject(toolbox) || !isObject(toolbox.feature)) return toolbox;
  const { dataView: _dropped, ...feature } = toolbox.feature;
  return { ...toolbox, feature };
}

// A force layout left unanimated runs all its steps in one task, each step over every pair of
// nodes: a graph of a few thousand nodes held the window for most of a minute. Animated, each
// step waits for the next timer.
function animatedForce(force: unknown): unknown {
  return isObject(force) ? { ...force, layoutAnimation: true } : force;
}

// The counts of parts the engine makes at once, whatever count it is given: the splits of a gauge,
// a radar or a visual map and their ticks, a pictorial bar's repeats, a Sankey layout's passes. A
// gauge of 10,000,000 splits held the window for minutes and took all of the machine's memory.
const COUNT_LIMITS: Readonly<Record<string, number>> = {
  splitNumber: 100,
  symbolRepeat: 1000,
  layoutIterations: 1000,
};

function boundedCount(key: string, value: unknown): unknown {
  const limit = Object.prototype.hasOwnProperty.call(COUNT_LIMITS, key) ? COUNT_LIMITS[key] : undefined;
  return limit !== undefined && typeof value === 'number' && value > limit ? limit : value;
}

// A text "link" (a title's, a tree node's) is opened by the engine itself, in this window when
// its target is "self"; the axis pointer's "link" is a list and stays.
const NAVIGATING_KEYS: ReadonlySet<string> = new Set(['link', 'sublink']);

const IMAGE_SYMBOL = 'image://';

// Pictures (an "image://" symbol, a pattern's or a graphic's image) load like a document's own
// images, and pass the same address test.
function isRefusedImage(key: string, value: unknown): boolean {
  if (typeof value !== 'string') return false;
  if (value.startsWith(IMAGE_SYMBOL)) return !isSafeUrl(value.slice(IMAGE_SYMBOL.length));
  return key === 'image' && !isSafeUrl(value);
}

function clean(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(clean);
  if (!isObject(value)) return value;
  const out: Options = {};
  for (const [key, child] of Object.entries(value)) {
    if (NAVIGATING_KEYS.has(key) && typeof child === 'string') continue;
    if (isRefusedImage(key, child)) continue;
    let kept = clean(boundedCount(key, child));
    if (key === 'tooltip') kept = richTextTooltip(kept);
    else if (key === 'toolbox') kept = withoutDataView(kept);
    else if (key === 'force') kept = animatedForce(kept);
    out[key] = kept;
  }
  return out;
}

/**
 * The options a document's chart is drawn with: animation off, every tooltip at every level
 * (timeline and media options included) in rich-text mode, no data view, no link the
 * engine would open by itself, pictures only from addresses a document's image may use, every
 * force layout laid out step by step between the page's other tasks, and counts of parts bounded.
 */
export function safeChartOptions(options: unknown): Options {
  const base = isObject(options) ? (clean(options) as Options) : {};
  return { ...base, animation: false };
}
