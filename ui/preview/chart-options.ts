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

// A calendar draws a cell for every day of its range: one from year 1000 to 9000 made millions of
// them and held the window for minutes. A longer range ends this many years after its start.
const CALENDAR_YEARS = 3;

// The engine's own reading of a date (a number of ms, or a string of a date and time; a string
// with no zone is local time): NaN where it would read no date, and then draws no cells.
const DATE_FORM =
  /^(?:(\d{4})(?:[-/](\d{1,2})(?:[-/](\d{1,2})(?:[T ](\d{1,2})(?::(\d{1,2})(?::(\d{1,2})(?:[.,](\d+))?)?)?(Z|[+-]\d\d:?\d\d)?)?)?)?)?$/;

function dateTime(value: unknown): number {
  if (value === null || value === undefined) return NaN;
  if (typeof value !== 'string') {
    try {
      return Math.round(Number(value));
    } catch {
      return NaN; // an object the engine cannot make a number of either
    }
  }
  const m = DATE_FORM.exec(value);
  if (!m) return NaN;
  const [y, mo, d, h, mi, s] = [m[1], m[2] || 1, m[3] || 1, m[4] || 0, m[5] || 0, m[6] || 0].map(Number);
  const ms = m[7] ? Number(m[7].slice(0, 3)) : 0;
  if (!m[8]) return new Date(y, mo - 1, d, h, mi, s, ms).getTime();
  const hour = m[8].toUpperCase() === 'Z' ? h : h - Number(m[8].slice(0, 3));
  return Date.UTC(y, mo - 1, d, hour, mi, s, ms);
}

// A year, a month or a day alone is read as at most a year; anything else as its first two entries,
// the range's two ends in either order.
const SHORT_RANGE = /^\d{4}(?:[-/|]\d{1,2}){0,2}$/;

function boundedRange(range: unknown): unknown {
  const single = Array.isArray(range) && range.length === 1 ? (range[0] as unknown) : range;
  if (single === null || single === undefined) return range;
  if ((typeof single === 'string' || typeof single === 'number') && SHORT_RANGE.test(String(single))) {
    return range;
  }
  const ends = single as Record<number, unknown>;
  const [a, b] = [dateTime(ends[0]), dateTime(ends[1])];
  const last = new Date(Math.min(a, b));
  last.setFullYear(last.getFullYear() + CALENDAR_YEARS, last.getMonth(), last.getDate() - 1);
  if (!(Math.max(a, b) > last.getTime())) return range;
  return [a <= b ? ends[0] : ends[1], last.getTime()];
}

function boundedCalendar(calendar: unknown): unknown {
  if (Array.isArray(calendar)) return calendar.map(boundedCalendar);
  return isObject(calendar) && 'range' in calendar
    ? { ...calendar, range: boundedRange(calendar.range) }
    : calendar;
}

// A pie lays out a label for every slice at least its minShowLabelAngle wide: 3000 labels held the
// window for over a second. Past this many slices, a slice too thin for this many to fit the circle
// shows no label, so that no more than this many are laid out; a smaller pie is drawn as given.
const PIE_LABELS = 1000;

function boundedPie(series: Options): Options {
  if (series.type !== 'pie' || !Array.isArray(series.data) || series.data.length <= PIE_LABELS) return series;
  const angle = Number(series.minShowLabelAngle);
  return angle >= 360 / PIE_LABELS ? series : { ...series, minShowLabelAngle: 360 / PIE_LABELS };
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
    else if (key === 'calendar') kept = boundedCalendar(kept);
    out[key] = kept;
  }
  return boundedPie(out);
}

/**
 * The options a document's chart is drawn with: animation off, every tooltip at every level
 * (timeline and media options included) in rich-text mode, no data view, no link the
 * engine would open by itself, pictures only from addresses a document's image may use, every
 * force layout laid out step by step between the page's other tasks, and counts of parts, the
 * days of a calendar and the labels of a pie bounded.
 */
export function safeChartOptions(options: unknown): Options {
  const base = isObject(options) ? (clean(options) as Options) : {};
  return { ...base, animation: false };
}
