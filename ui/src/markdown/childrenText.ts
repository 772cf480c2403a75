import { isValidElement, type ReactNode } from 'react';

/**
 * The text of rendered children: strings and numbers as text, elements
 * entered, anything else empty. Walked with an explicit stack so deep nesting
 * cannot overflow the engine's.
 */
export function childrenText(children: ReactNode): string {
  let text = '';
  const pending: ReactNode[] = [children];
  while (pending.length > 0) {
    const current = pending.pop();
    if (typeof current === 'string') text += current;
    else if (typeof current === 'number') text += String(current);
    else if (Array.isArray(current)) for (let index = current.length - 1; index >= 0; index -= 1) pending.push(current[index] as ReactNode);
    else if (isValidElement<{ children?: ReactNode }>(current)) pending.push(current.props.children);
  }
  return text;
}
