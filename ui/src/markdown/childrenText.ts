import { isValidElement, type ReactNode } from 'react';

/** The text of rendered children: strings and numbers as text, elements recursed, anything else empty. */
export function childrenText(children: ReactNode): string {
  if (typeof children === 'string') return children;
  if (typeof children === 'number') return String(children);
  if (Array.isArray(children)) return children.map((child) => childrenText(child as ReactNode)).join('');
  if (isValidElement<{ children?: ReactNode }>(children)) return childrenText(children.props.children);
  return '';
}
