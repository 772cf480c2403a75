// Placeholder until the graph view lands.
export interface GraphViewProps {
  centerDocumentId: string | null;
  onClose: () => void;
}

export function GraphView(_props: GraphViewProps) {
  return null;
}
