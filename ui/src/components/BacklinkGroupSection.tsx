import { FileText } from 'lucide-react';

import type { BacklinkGroup } from '../markdown/backlinks';

export interface BacklinkGroupSectionProps {
  group: BacklinkGroup;
  /** Opens the source; the reference's line is shown only, never scrolled to. */
  onOpen: (relativePath: string) => void;
}

export function BacklinkGroupSection({ group, onOpen }: BacklinkGroupSectionProps) {
  const open = () => onOpen(group.relativePath);
  return (
    <section className="overflow-hidden rounded-md border border-border bg-canvas/40">
      <button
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
        {group.references.map((reference, position) => (
          <button
            key={`${reference.line}-${position}`}
            type="button"
            className="block w-full px-2 py-2 text-left hover:bg-surface/70"
            title={`打开 ${group.relativePath}:${reference.line}`}
            onClick={open}
          >
            <span className="line-clamp-3 text-[11px] leading-4 text-foreground">{reference.context}</span>
            <span className="mt-1 block text-[10px] text-muted">第 {reference.line} 行</span>
          </button>
        ))}
      </div>
    </section>
  );
}
