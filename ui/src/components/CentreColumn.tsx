import { useLayoutEffect, useRef } from 'react';

import { useWorkspaceStore } from '../stores/workspaceStore';
import { GraphView } from './GraphView';
import { MarkdownView } from './MarkdownView';
import { WelcomeCard } from './WelcomeCard';

export interface CentreColumnProps {
  graphShown: boolean;
  onCloseGraph: () => void;
}

/**
 * A failed read leaves the shown document on screen, so its message sits
 * above the article. It sticks to the column's top: a reader far down a long
 * document would otherwise never see it. The opaque band keeps the text
 * scrolling beneath it from showing through the tinted line. While it shows,
 * the column's scroll padding is its height, so a heading jumped to stops
 * below it instead of under it.
 */
function DocumentErrorLine({ message }: { message: string }) {
  const bandRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const band = bandRef.current;
    const column = band?.parentElement;
    if (!band || !column) return;
    const keepClear = () => {
      column.style.scrollPaddingTop = `${band.offsetHeight}px`;
    };
    keepClear();
    // A longer message, or a narrower window, wraps the line onto more rows.
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(keepClear) : null;
    observer?.observe(band);
    return () => {
      observer?.disconnect();
      column.style.scrollPaddingTop = '';
    };
  }, []);
  return (
    <div ref={bandRef} className="sticky top-0 z-10 bg-canvas">
      <p
        role="alert"
        data-testid="document-error"
        className="border-b border-red-500/30 bg-red-500/10 px-4 py-2 text-xs text-red-600 dark:text-red-300"
      >
        {message}
      </p>
    </div>
  );
}

export function CentreColumn({ graphShown, onCloseGraph }: CentreColumnProps) {
  const activeDocument = useWorkspaceStore((state) => state.activeDocument);
  const documentState = useWorkspaceStore((state) => state.documentState);
  const error = useWorkspaceStore((state) => state.error);

  if (graphShown) {
    return (
      <section key="graph" className="min-w-0 overflow-hidden bg-canvas" data-testid="graph-column">
        <GraphView centerDocumentId={activeDocument?.documentId ?? null} onClose={onCloseGraph} />
      </section>
    );
  }
  if (activeDocument) {
    // A column of its own per document: another document starts at its top,
    // and a short one never inherits the scroll offset of a long one, which
    // the web view keeps even past the new end and so shows an empty column.
    return (
      <section key={`document:${activeDocument.documentId}`} className="min-w-0 overflow-auto bg-canvas" data-testid="document-column">
        {error !== null && <DocumentErrorLine message={error} />}
        <MarkdownView content={activeDocument.content} documentId={activeDocument.documentId} />
      </section>
    );
  }
  return (
    <section key="welcome" className="grid min-w-0 place-items-center overflow-auto bg-canvas p-8" data-testid="welcome-column">
      <WelcomeCard documentState={documentState} error={error} />
    </section>
  );
}
