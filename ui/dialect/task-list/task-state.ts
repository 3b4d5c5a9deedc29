/** One task state: the marker character(s), the state name, the item class and the accessible label. */
export interface TaskState {
  markers: string;
  state: string;
  className: string;
  label: string;
}

/** The seven task states. */
export const TASK_STATES: readonly TaskState[] = [
  { markers: ' ', state: 'todo', className: 'todo', label: 'To-do' },
  { markers: 'xX', state: 'done', className: 'done', label: 'Done' },
  { markers: '/', state: 'in_progress', className: 'progress', label: 'In progress' },
  { markers: '>', state: 'migrated', className: 'migrated', label: 'Migrated' },
  { markers: '<', state: 'scheduled', className: 'scheduled', label: 'Scheduled' },
  { markers: '-', state: 'cancelled', className: 'cancelled', label: 'Cancelled' },
  { markers: '!', state: 'urgent', className: 'urgent', label: 'Urgent' },
];

/** The state a marker character selects. */
export function taskStateForMarker(marker: string): TaskState | undefined {
  return TASK_STATES.find((entry) => entry.markers.includes(marker));
}

/** The table row of a state name. */
export function taskStateByName(state: string): TaskState | undefined {
  return TASK_STATES.find((entry) => entry.state === state);
}

/** A task marker at the start of an item's content (leading tabs already expanded). */
export const TASK_MARKER = /^(\s*)\[([ xX/><!-])\]([ \t]+)/;
