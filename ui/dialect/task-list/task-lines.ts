import { expandLeadingTabs } from '../../markdown/columns';
import { parseListMarker, type ListMarker } from '../../markdown/block/list-marker';
import { TASK_MARKER, taskStateForMarker } from './task-state';

/** A bullet item line whose content begins with a task marker: its state and the line without the marker. */
export interface TaskLine {
  state: string;
  stripped: string;
}

/** The bullet marker of a line (indentation allowed), or null for ordered items and other lines. */
export function bulletMarker(line: string): ListMarker | null {
  const marker = parseListMarker(line, { allowIndented: true });
  return marker && !marker.ordered ? marker : null;
}

/** Reads a task marker on a bullet item line of the given bullet character. */
export function readTaskLine(line: string, bulletChar: string | undefined): TaskLine | null {
  const marker = bulletMarker(line);
  if (!marker || (bulletChar !== undefined && marker.bulletChar !== bulletChar)) return null;
  const content = expandLeadingTabs(line.slice(marker.contentOffset));
  const match = TASK_MARKER.exec(content);
  const state = match && taskStateForMarker(match[2]);
  if (!match || !state) return null;
  return {
    state: state.state,
    stripped: line.slice(0, marker.contentOffset) + content.slice(match[0].length),
  };
}
