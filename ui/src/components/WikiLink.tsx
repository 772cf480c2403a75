import { FileQuestion, LoaderCircle } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';

import { resolveWikiLink } from '../ipc/commands';
import type { DocumentRef } from '../ipc/types';
import { scrollToAnchor } from '../markdown/scrollToAnchor';
import { slugify } from '../markdown/slugify';
import { useWorkspaceStore } from '../stores/workspaceStore';

export interface WikiLinkProps {
  sourceDocumentId: string | null;
  target: string;
  heading: string | null;
  children?: ReactNode;
}

export type WikiLinkState = 'idle' | 'loading' | 'resolved' | 'ambiguous' | 'unresolved';

function chipTitle(state: WikiLinkState, target: string): string {
  if (state === 'unresolved') return `未找到文档：${target}`;
  return `打开 ${target === '' ? '当前文档' : target}`;
}

export function WikiLink(props: WikiLinkProps) {
  return (
    <span className="wiki-link-wrapper">
      <WikiLinkChip {...props} />
    </span>
  );
}

/** The chip and its menu, for a wrapper that is already on the page (a placeholder of the rendered document). */
export function WikiLinkChip({ sourceDocumentId, target, heading, children }: WikiLinkProps) {
  const openDocument = useWorkspaceStore((state) => state.openDocument);
  const [state, setState] = useState<WikiLinkState>('idle');
  const [candidates, setCandidates] = useState<DocumentRef[]>([]);
  // A ref, not the rendered state, so two clicks within one frame still see loading.
  const loading = useRef(false);

  // The chip acts on late answers on purpose: a target resolved after the
  // chip has left the page is still opened.
  const openTarget = async (document: DocumentRef) => {
    setCandidates([]);
    const opened = await openDocument(document.relativePath);
    if (opened && heading !== null) window.setTimeout(() => scrollToAnchor(slugify(heading), 'smooth'), 0);
  };

  const resolve = async () => {
    if (loading.current) return;
    loading.current = true;
    setState('loading');
    try {
      if (sourceDocumentId === null) throw new Error('no source document');
      const answer = await resolveWikiLink(sourceDocumentId, target);
      loading.current = false;
      setState(answer.status);
      if (answer.status === 'resolved' && answer.target) {
        void openTarget(answer.target);
      } else if (answer.status === 'ambiguous') {
        setCandidates(answer.candidates);
      }
    } catch {
      loading.current = false;
      setState('unresolved');
    }
  };

  return (
    <>
      <button
        type="button"
        className={`wiki-link wiki-link-${state}`}
        title={chipTitle(state, target)}
        onClick={() => void resolve()}
      >
        {state === 'loading' && <LoaderCircle size={12} className="animate-spin" />}
        {state === 'unresolved' && <FileQuestion size={12} />}
        {children}
      </button>
      {candidates.length > 0 && (
        <span className="wiki-link-candidates" role="menu">
          <span className="wiki-link-candidates-title">选择目标文档</span>
          {candidates.map((candidate) => (
            <button key={candidate.documentId} type="button" role="menuitem" onClick={() => void openTarget(candidate)}>
              <strong>{candidate.name}</strong>
              <small>{candidate.relativePath}</small>
            </button>
          ))}
        </span>
      )}
    </>
  );
}
