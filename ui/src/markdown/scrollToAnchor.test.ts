import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { findScrollContainer, fragmentId, scrollElementToTop, scrollToAnchor } from './scrollToAnchor';

function place(element: Element, top: number) {
  element.getBoundingClientRect = () => ({ top, bottom: top + 20, left: 0, right: 100, width: 100, height: 20, x: 0, y: top, toJSON: () => ({}) });
}

/**
 * The shell's shape: a clipped root (scrollable by script), a column that
 * scrolls, and the article inside it; the mount element shares an id with a heading.
 */
function buildShell() {
  document.body.innerHTML = `
    <div id="root" style="overflow-y: hidden">
      <section data-testid="column" style="overflow-y: auto">
        <article class="markdown-body">
          <h2 id="intro">Intro</h2>
          <p id="note">text</p>
          <h2 id="root" style="scroll-margin-top: 24px">Root</h2>
        </article>
      </section>
    </div>`;
  const column = document.querySelector<HTMLElement>('[data-testid="column"]')!;
  column.scrollTop = 100;
  place(column, 48);
  place(document.querySelector('article h2:last-child')!, 648);
  return column;
}

const scrollTo = vi.fn();

beforeEach(() => {
  scrollTo.mockReset();
  Element.prototype.scrollTo = scrollTo;
  Element.prototype.scrollIntoView = vi.fn();
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('scrollToAnchor', () => {
  it('scrolls only the column that holds the article, leaving the heading its scroll margin', () => {
    const column = buildShell();
    expect(scrollToAnchor('root', 'smooth')).toBe(true);
    expect(scrollTo.mock.contexts).toEqual([column]);
    // 100 already scrolled + (648 − 48) to the heading − the 24 px margin.
    expect(scrollTo).toHaveBeenCalledWith({ top: 676, behavior: 'smooth' });
    expect(Element.prototype.scrollIntoView).not.toHaveBeenCalled();
  });

  it('stops the heading below what the column keeps on top of its content', () => {
    const column = buildShell();
    // A message line stuck to the column's top, 33 px high.
    column.style.scrollPaddingTop = '33px';
    expect(scrollToAnchor('root')).toBe(true);
    expect(scrollTo).toHaveBeenCalledWith({ top: 676 - 33, behavior: 'auto' });
  });

  it.each([
    ['an id found only outside the article', 'nowhere'],
    ['an id that is not in the document at all', 'missing'],
  ])('does nothing for %s', (_name, id) => {
    buildShell();
    document.body.insertAdjacentHTML('beforeend', '<h2 id="nowhere">Outside</h2>');
    expect(scrollToAnchor(id)).toBe(false);
    expect(scrollTo).not.toHaveBeenCalled();
  });

  it('does nothing without a rendered document', () => {
    expect(scrollToAnchor('root')).toBe(false);
    expect(scrollTo).not.toHaveBeenCalled();
  });

  it('finds the nearest scrolling ancestor, skipping clipped ones', () => {
    const column = buildShell();
    expect(findScrollContainer(document.getElementById('note')!)).toBe(column);
    expect(findScrollContainer(document.body)).toBeNull();
    const loose = document.createElement('p');
    document.body.append(loose);
    expect(scrollElementToTop(loose)).toBe(false);
  });
});

describe('fragmentId', () => {
  it.each([
    ['#intro', 'intro'],
    ['#%E6%A0%87%E9%A2%98', '标题'],
    ['#%ZZ', '%ZZ'],
    ['#', ''],
    ['intro', null],
    ['other.md#intro', null],
  ])('reads %s as %s', (href, id) => {
    expect(fragmentId(href)).toBe(id);
  });
});
