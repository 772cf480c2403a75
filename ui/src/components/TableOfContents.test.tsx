import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../markdown/scrollToAnchor', () => ({ scrollToAnchor: vi.fn() }));
const { scrollToAnchor } = await import('../markdown/scrollToAnchor');
const { TableOfContents } = await import('./TableOfContents');

beforeEach(() => {
  vi.mocked(scrollToAnchor).mockClear();
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
});

describe('TableOfContents', () => {
  it('says so when the document has no headings', () => {
    render(<TableOfContents content={'Title\n=====\n\ntext'} />);
    expect(screen.getByText('当前文档没有标题').className).toBe('px-4 py-5 text-xs text-muted');
  });

  it('lists entries with fragment links, titles and indentation by level', () => {
    render(<TableOfContents content={'# One\n###### Six\n# One'} />);
    const links = screen.getAllByRole('link');
    expect(links.map((link) => [link.getAttribute('href'), link.title, link.style.paddingLeft])).toEqual([
      ['#one', 'One', '8px'],
      ['#six', 'Six', '58px'],
      ['#one-2', 'One', '8px'],
    ]);
    expect(screen.getByRole('navigation', { name: '文章目录' })).toBeTruthy();
  });

  it('scrolls the document to the entry instead of navigating', () => {
    render(<TableOfContents content="# Root" />);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    screen.getByRole('link').dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(scrollToAnchor).toHaveBeenCalledWith('root');
  });

  it('renders repeated ids without losing entries', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { rerender } = render(<TableOfContents content={'# A\n# A\n# A 2'} />);
    rerender(<TableOfContents content={'# A\n# A\n# A 2\n# B'} />);
    expect(screen.getAllByRole('link').map((link) => link.getAttribute('href'))).toEqual(['#a', '#a-2', '#a-2', '#b']);
    expect(error).not.toHaveBeenCalled();
    error.mockRestore();
  });
});
