import type { ReactNode } from 'react';

// Placeholder until the wiki-link chip lands.
export interface WikiLinkProps {
  sourceDocumentId: string | null;
  target: string;
  heading: string | null;
  children?: ReactNode;
}

export function WikiLink({ children }: WikiLinkProps) {
  return <span>{children}</span>;
}
