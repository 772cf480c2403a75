import { findScrollContainer } from '../markdown/scrollToAnchor';

/** The nearest ancestor that scrolls, where a list drawn in part sits; its parent when none does. */
export function scrollParentOf(element: HTMLElement | null): HTMLElement | null {
  if (!element) return null;
  return findScrollContainer(element) ?? element.parentElement;
}
