import { FileText } from 'lucide-react';

import type { Backlink } from '../ipc/types';
import type { BacklinkGroup } from '../markdown/backlinks';

/** A drawn reference, or the room of the references between two drawn ones. */
export type GroupPart =
  | { kind: 'reference'; index: number; reference: Backlink; position: number }
  | { kind: 'skipped'; height: number; after: number };

export interface BacklinkGroupSectionProps {
  group: BacklinkGroup;
  /** The header's row index in the list. */
  headerIndex: number;
  /** Where the section's top border sits in the list. */
  top: number;
  parts: readonly GroupPart[];
  /** Measures a drawn row: given each header and reference button. */
  measure: (element: HTMLElement | null) => void;
  /** Opens the source; the reference's line is shown only, never scrolled to. */
  onOpen: (relativePath: string) => void;
}

export function BacklinkGroupSection({ group, headerIndex, top, parts, measure, onOpen }: BacklinkGroupSectionProps) {
  const open = () => onOpen(group.relativePath);
  return (
    <section
      className="overflow-hidden rounded-md border border-border bg-canvas/40"
      // Placed by the list; its gap to the group above is part of the placing.
      style={{
        position: 'absolute',
        top: 0,
        left: 8,
        right: 8,
        marginTop: 0,
        transform: `translateY(${top}px)`,
      }}
    >
      <button
        ref={measure}
        data-index={headerIndex}
        type="button"
        className="flex w-full items-center gap-1.5 border-b border-border px-2 py-1.5 text-left text-xs font-medium hover:bg-surface"
        title={group.relativePath}
        onClick={open}
      >
        <FileText size={13} className="shrink-0 text-primary" />
        <span className="truncate">{group.name}</span>
        <span className="ml-auto rounded bg-surface px-1 text-[10px] text-muted">{group.references.length}</span>
      </button>
      <div className="divide-y divide-border">
        {parts.map((part) =>
          part.kind === 'skipped' ? (
            // Stands for references not drawn; as a sibling it also keeps the
            // divider above the reference drawn after it.
            <div key={`skipped-${part.after}`} aria-hidden="true" style={{ height: part.height }} />
          ) : (
            <button
              key={`${part.reference.line}-${part.position}`}
              ref={measure}
              data-index={part.index}
              type="button"
              className="block w-full px-2 py-2 text-left hover:bg-surface/70"
              title={`打开 ${group.relativePath}:${part.reference.line}`}
              onClick={open}
            >
              <span className="line-clamp-3 text-[11px] leading-4 text-foreground">{part.reference.context}</span>
              <span className="mt-1 block text-[10px] text-muted">第 {part.reference.line} 行</span>
            </button>
          ),
        )}
      </div>
    </section>
  );
}
