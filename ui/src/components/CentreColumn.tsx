import { useWorkspaceStore } from '../stores/workspaceStore';
import { GraphView } from './GraphView';
import { MarkdownView } from './MarkdownView';
import { WelcomeCard } from './WelcomeCard';

export interface CentreColumnProps {
  graphShown: boolean;
  onCloseGraph: () => void;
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
