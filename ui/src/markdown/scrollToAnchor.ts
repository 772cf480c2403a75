/**
 * Scrolls to the first element with the id inside the rendered document.
 * Looking only inside the article keeps a heading whose id is "root" (or any
 * other id of the page's own elements) from resolving to the mount element.
 */
export function scrollToAnchor(id: string): boolean {
  const article = document.querySelector('article.markdown-body');
  if (!article) return false;
  for (const element of article.querySelectorAll('[id]')) {
    if (element.id === id) {
      element.scrollIntoView({ block: 'start' });
      return true;
    }
  }
  return false;
}

/** The id a fragment address names, or null when the address is not a fragment. */
export function fragmentId(href: string): string | null {
  if (!href.startsWith('#')) return null;
  try {
    return decodeURIComponent(href.slice(1));
  } catch {
    return href.slice(1);
  }
}
