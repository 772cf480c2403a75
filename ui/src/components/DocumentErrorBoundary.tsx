import { Component, type ErrorInfo, type ReactNode } from 'react';

export interface DocumentErrorBoundaryProps {
  /** The name of the document shown, for the message. */
  documentName: string;
  children?: ReactNode;
}

interface DocumentErrorBoundaryState {
  failed: boolean;
}

/** The centre column's message for a document that could not be shown. */
export function DocumentFailure({ documentName, detail }: { documentName: string; detail: string }) {
  return (
    <div role="alert" data-testid="document-error" className="mx-auto mt-16 max-w-md px-6 text-center text-sm text-muted">
      <p className="truncate font-semibold text-foreground" title={documentName}>
        {documentName}
      </p>
      <p className="mt-2">{detail}</p>
    </div>
  );
}

export const RENDER_FAILURE_DETAIL = '无法显示此文档：渲染时出错。';

/**
 * Keeps a document that cannot be rendered (one nested too deeply for the
 * engine's stack, say) from unmounting the whole page: the centre column says
 * so and the tree, the side panel and the header keep working. The parent
 * keys it per document, so the next document starts afresh.
 */
export class DocumentErrorBoundary extends Component<DocumentErrorBoundaryProps, DocumentErrorBoundaryState> {
  state: DocumentErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): DocumentErrorBoundaryState {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('document rendering failed', error, info.componentStack);
  }

  render() {
    if (this.state.failed) return <DocumentFailure documentName={this.props.documentName} detail={RENDER_FAILURE_DETAIL} />;
    return this.props.children;
  }
}
