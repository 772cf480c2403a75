// The links panel as a flat list of rows, one per group header and one per
// reference, so that a note linked from thousands of places is drawn a
// screenful at a time, even when one source alone holds thousands of links.
import type { Backlink } from '../ipc/types';
import type { BacklinkGroup } from '../markdown/backlinks';

export interface BacklinkRow {
  group: BacklinkGroup;
  groupIndex: number;
  /** The reference, or null for the group's header. */
  reference: Backlink | null;
  /** The reference's place in its group (0-based); -1 for the header. */
  position: number;
}

export interface BacklinkRows {
  rows: BacklinkRow[];
  /** Per group, the index of its header row and of its last reference row. */
  headerIndex: Int32Array;
  lastIndex: Int32Array;
  /**
   * Per row, its extent before it is measured. It is asked for every row
   * each time the list's measurements are rebuilt, which happens as drawn
   * rows are measured: worked out once here.
   */
  estimates: Float64Array;
}

export function flattenBacklinkGroups(groups: readonly BacklinkGroup[]): BacklinkRows {
  const rows: BacklinkRow[] = [];
  const headerIndex = new Int32Array(groups.length);
  const lastIndex = new Int32Array(groups.length);
  groups.forEach((group, groupIndex) => {
    headerIndex[groupIndex] = rows.length;
    rows.push({ group, groupIndex, reference: null, position: -1 });
    group.references.forEach((reference, position) => rows.push({ group, groupIndex, reference, position }));
    lastIndex[groupIndex] = rows.length - 1;
  });
  const list: BacklinkRows = { rows, headerIndex, lastIndex, estimates: new Float64Array(rows.length) };
  for (let index = 0; index < rows.length; index += 1) list.estimates[index] = estimateRowExtent(list, index);
  return list;
}

/** The space between two groups (the list's 0.5rem gap). */
export const GROUP_GAP = 8;
/** The group's border, above its header and below its last reference. */
export const GROUP_BORDER = 1;

/**
 * What a row takes in the list besides its own button: the header carries the
 * gap above its group and the group's top border, the last reference the
 * group's bottom border. (A reference after the first carries its divider
 * itself, as its own top border.)
 */
export function rowChrome(rows: BacklinkRows, index: number): number {
  const row = rows.rows[index];
  if (row.reference === null) return GROUP_GAP + GROUP_BORDER;
  return index === rows.lastIndex[row.groupIndex] ? GROUP_BORDER : 0;
}

// Sizes of a row as the panel's styles draw it, for the rows not drawn yet:
// the header is one line of 12 px text, a reference one to three lines of
// context and its line number. Drawn rows are measured.
const HEADER_HEIGHT = 29;
const REFERENCE_BASE = 35;
const CONTEXT_LINE = 16;
/** The context's width in the side panel, in pixels of 11 px text. */
const CONTEXT_WIDTH = 186;

const MAX_CONTEXT_LINES = 3;

// Asked of every reference as the list is built: a plain loop over the code
// units, stopping once three lines are full, costs little even cold.
function contextLines(context: string): number {
  let width = 0;
  for (let unit = 0; unit < context.length && width < MAX_CONTEXT_LINES * CONTEXT_WIDTH; unit += 1) {
    width += context.charCodeAt(unit) > 0x2e7f ? 11 : 6;
  }
  return Math.min(MAX_CONTEXT_LINES, Math.max(1, Math.ceil(width / CONTEXT_WIDTH)));
}

export function estimateRowExtent(rows: BacklinkRows, index: number): number {
  const row = rows.rows[index];
  const chrome = rowChrome(rows, index);
  if (row.reference === null) return HEADER_HEIGHT + chrome;
  const divider = row.position > 0 ? 1 : 0;
  return divider + REFERENCE_BASE + CONTEXT_LINE * contextLines(row.reference.context) + chrome;
}

/**
 * The rows to draw: those in view, the row holding focus, and the header of
 * every group any of them belongs to, so that each drawn group is a section
 * that starts with its header. Each group's last reference is in the range
 * as well, for where the group ends, but is drawn only when it is in view
 * (see `drawnParts`): drawn far below, it would take Tab past the references
 * between.
 */
export function rowsToDraw(rows: BacklinkRows, inView: readonly number[], focused: number): number[] {
  const drawn = new Set(inView);
  if (focused >= 0 && focused < rows.rows.length) drawn.add(focused);
  for (const index of [...drawn]) {
    const { groupIndex } = rows.rows[index];
    drawn.add(rows.headerIndex[groupIndex]);
    drawn.add(rows.lastIndex[groupIndex]);
  }
  return [...drawn].sort((left, right) => left - right);
}
