// Placeholder until the backlinks panel lands.
export interface BacklinksPanelProps {
  documentId: string | null;
}

export function BacklinksPanel(_props: BacklinksPanelProps) {
  return null;
}
