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
      <section className="min-w-0 overflow-hidden bg-canvas">
        <GraphView centerDocumentId={activeDocument?.documentId ?? null} onClose={onCloseGraph} />
      </section>
    );
  }
  if (activeDocument) {
    return (
      <section className="min-w-0 overflow-auto bg-canvas" data-testid="document-column">
        <MarkdownView content={activeDocument.content} documentId={activeDocument.documentId} />
      </section>
    );
  }
  return (
    <section className="grid min-w-0 place-items-center overflow-auto bg-canvas p-8">
      <WelcomeCard documentState={documentState} error={error} />
    </section>
  );
}
