import type { ReactNode } from 'react';

export interface IconButtonProps {
  label: string;
  children: ReactNode;
  onClick: () => void;
}

/** The classes of the header's square icon buttons, shared with the menu buttons. */
export const ICON_BUTTON_CLASSES =
  'grid size-8 place-items-center rounded-md text-muted transition hover:bg-surface hover:text-foreground';

export function IconButton({ label, children, onClick }: IconButtonProps) {
  return (
    <button type="button" aria-label={label} title={label} className={ICON_BUTTON_CLASSES} onClick={onClick}>
      {children}
    </button>
  );
}
