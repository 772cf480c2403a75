import { Link2, LoaderCircle } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { getDocumentBacklinks } from '../ipc/commands';
import type { Backlink } from '../ipc/types';
import { groupBacklinksBySource } from '../markdown/backlinks';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { BacklinkList } from './BacklinkList';

export interface BacklinksPanelProps {
  documentId: string | null;
}

type PanelState = 'loading' | 'ready' | 'error';

export function BacklinksPanel({ documentId }: BacklinksPanelProps) {
  const openDocument = useWorkspaceStore((state) => state.openDocument);
  const [backlinks, setBacklinks] = useState<Backlink[]>([]);
  const [state, setState] = useState<PanelState>('loading');
  const groups = useMemo(() => groupBacklinksBySource(backlinks), [backlinks]);

  useEffect(() => {
    // Cleared when the document changes again or the panel goes, so a slow
    // answer for an earlier document never replaces the current one.
    let current = true;
    setState('loading');
    const load = documentId === null ? Promise.reject(new Error('no document')) : getDocumentBacklinks(documentId);
    load.then(
      (answer) => {
        if (!current) return;
        setBacklinks(answer);
        setState('ready');
      },
      () => {
        if (current) setState('error');
      },
    );
    return () => {
      current = false;
    };
  }, [documentId]);

  if (state === 'loading') {
    return (
      <div className="flex items-center gap-2 px-4 py-5 text-xs text-muted">
        <LoaderCircle size={13} className="animate-spin" />
        正在加载反向链接…
      </div>
    );
  }
  if (state === 'error') return <p className="px-4 py-5 text-xs text-red-500">无法加载反向链接</p>;
  if (groups.length === 0) {
    return (
      <div className="px-4 py-5 text-center">
        <Link2 size={20} className="mx-auto mb-2 text-muted" />
        <p className="text-xs text-muted">没有文档链接到这里</p>
      </div>
    );
  }
  return <BacklinkList groups={groups} total={backlinks.length} onOpen={(path) => void openDocument(path)} />;
}
