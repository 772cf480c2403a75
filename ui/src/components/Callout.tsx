import type { ReactNode } from 'react';

import type { CalloutContribution } from '../ipc/types';

// Placeholder until the callout box lands.
export interface CalloutProps {
  definition: CalloutContribution;
  title: string;
  children?: ReactNode;
}

export function Callout({ children }: CalloutProps) {
  return <blockquote>{children}</blockquote>;
}
