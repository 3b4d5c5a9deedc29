import { trimWhitespace } from '../../markdown/common/text';
import { relaxedJsonToJson } from './relaxed-json';

/** The chart options of a chart block's text: JSON, else the relaxed notation, else an empty object. */
export function parseChartOptions(text: string): unknown {
  const t = trimWhitespace(String(text ?? ''));
  if (t === '') return {};
  try {
    return JSON.parse(t);
  } catch {
    // not plain JSON: try the relaxed notation
  }
  try {
    return JSON.parse(relaxedJsonToJson(t));
  } catch {
    return {};
  }
}
