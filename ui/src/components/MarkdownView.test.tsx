import { act, cleanup, render, waitFor } from '@testing-library/react';
import { StrictMode, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { InstalledPlugin } from '../ipc/types';
import { extractHeadings } from '../markdown/extractHeadings';
import { usePluginStore } from '../stores/pluginStore';
import { MarkdownView } from './MarkdownView';

const mermaidMock = vi.hoisted(() => ({
  initialize: vi.fn(),
  render: vi.fn(),
}));
async function renderSvg(id: string, source: string) {
  return { svg: `<svg data-id="${id}"><text>${source.length}</text></svg>` };
}
vi.mock('mermaid', () => ({ default: mermaidMock }));

vi.mock('../markdown/scrollToAnchor', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../markdown/scrollToAnchor')>()),
  scrollToAnchor: vi.fn(),
}));
const { scrollToAnchor } = await import('../markdown/scrollToAnchor');

const pipelineRuns = vi.hoisted(() => ({ count: 0 }));
vi.mock('../markdown/rehypeHeadingIds', async (importOriginal) => {
  const original = await importOriginal<typeof import('../markdown/rehypeHeadingIds')>();
  return {
    default: (options?: Parameters<typeof original.default>[0]) => {
      const transform = original.default(options);
      return (tree: Parameters<typeof transform>[0]) => {
        pipelineRuns.count += 1;
        transform(tree);
      };
    },
  };
});

// A document the pipeline gives up on, as it does on one nested too deeply for the stack.
const UNRENDERABLE = 'the pipeline throws on this';
vi.mock('../markdown/renderPipeline', async (importOriginal) => {
  const original = await importOriginal<typeof import('../markdown/renderPipeline')>();
  return {
    ...original,
    renderDocument: (...args: Parameters<typeof original.renderDocument>) =>
      args[0].content === UNRENDERABLE
        ? Promise.reject(new RangeError('Maximum call stack size exceeded'))
        : original.renderDocument(...args),
  };
});

// The wiki-link seam: a decodable address renders the chip with the view's document id.
vi.mock('../markdown/wikiLinks', () => ({
  WIKI_LINK_SCHEME: 'orvane-wiki:',
  decodeWikiLinkHref: (href: string) => (href === 'orvane-wiki:page' ? { target: 'Page', heading: 'Setup' } : null),
}));
vi.mock('./WikiLink', () => ({
  WikiLinkChip: (props: { sourceDocumentId: string | null; target: string; heading: string | null; children: unknown }) => (
    <span data-testid="chip" data-source={props.sourceDocumentId} data-target={props.target} data-heading={props.heading}>
      {props.children as string}
    </span>
  ),
}));

/** Waits until the document in `container` is rendered whole (the pipeline answers asynchronously). */
async function settle(container: HTMLElement) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    if (!container.querySelector('article[aria-busy="true"]')) return;
  }
  throw new Error('the document did not finish rendering');
}

async function renderView(content: string, documentId: string | null = 'doc-1') {
  const result = render(
    <StrictMode>
      <MarkdownView content={content} documentId={documentId} />
    </StrictMode>,
  );
  await settle(result.container);
  return result;
}

function headingIds(container: HTMLElement): string[] {
  return Array.from(container.querySelectorAll('h1, h2, h3, h4, h5, h6')).map((heading) => heading.id);
}

beforeEach(() => {
  pipelineRuns.count = 0;
  mermaidMock.render.mockReset();
  mermaidMock.render.mockImplementation(renderSvg);
  vi.mocked(scrollToAnchor).mockClear();
});
afterEach(cleanup);

describe('MarkdownView rendering', () => {
  it('renders the GitHub extensions, maths and highlighted code', async () => {
    const { container } = await renderView(
      [
        '| a | b |',
        '|---|---|',
        '| 1 | 2 |',
        '',
        '- [x] done',
        '- [ ] open',
        '',
        '~~gone~~ and www.example.com',
        '',
        'Inline $x^2$ and a note[^1].',
        '',
        '$$',
        'E = mc^2',
        '$$',
        '',
        '```js',
        'const answer = 42;',
        '```',
        '',
        '```nosuchlanguage',
        'plain',
        '```',
        '',
        '[^1]: The note.',
      ].join('\n'),
    );
    const article = container.querySelector('article.markdown-body')!;
    expect(article.querySelector('table td')?.textContent).toBe('1');
    expect(article.querySelector('ul.contains-task-list input[type="checkbox"]')).toHaveProperty('checked', true);
    expect(article.querySelector('del')?.textContent).toBe('gone');
    expect(article.querySelector('a[href="http://www.example.com"]')?.getAttribute('target')).toBe('_blank');
    expect(article.querySelector('.katex')).not.toBeNull();
    expect(article.querySelector('.katex-display')).not.toBeNull();
    expect(article.querySelector('code.hljs.language-js .hljs-keyword')?.textContent).toBe('const');
    expect(article.querySelector('code.language-nosuchlanguage')?.className).toBe('hljs language-nosuchlanguage');
    expect(article.querySelector('section[data-footnotes] li')?.textContent).toContain('The note.');
    const label = article.querySelector('section[data-footnotes] h2')!;
    expect(label.id).toBe('footnotes');
    expect(label.className).toBe('');
  });

  it.each([
    ['a block of markup', '<div class="x">hi</div>', '<div class="x">hi</div>'],
    ['an HTML comment', '<!-- note -->', '<!-- note -->'],
    ['inline markup', 'a <b>bold</b> word', 'a <b>bold</b> word'],
    ['a script', '<script>alert(1)</script>', '<script>alert(1)</script>'],
  ])('shows %s as literal text', async (_name, content, text) => {
    const { container } = await renderView(content);
    const article = container.querySelector('article')!;
    expect(article.textContent).toContain(text);
    expect(article.querySelector('div:not(.markdown-chunk), b, script')).toBeNull();
  });

  it('renders front matter as a rule and a second-level heading', async () => {
    const { container } = await renderView('---\ntitle: x\n---\n\nbody');
    expect(container.querySelector('hr')).not.toBeNull();
    expect(container.querySelector('h2')?.textContent).toBe('title: x');
  });
});

describe('MarkdownView heading ids', () => {
  it('numbers ids once per document, whatever StrictMode does', async () => {
    const { container } = await renderView('# A\n\n## A\n\n### A 2\n\n# !!!\n\n# ???\n\n# A');
    expect(headingIds(container)).toEqual(['a', 'a-2', 'a-2', 'section', 'section-2', 'a-3']);
  });

  it('keeps the ids across re-renders, tab switches and reopening the same text', async () => {
    const content = '# A\n\n# A';
    const { container, rerender } = await renderView(content);
    rerender(
      <StrictMode>
        <MarkdownView content={content} documentId="doc-1" />
      </StrictMode>,
    );
    rerender(
      <StrictMode>
        <MarkdownView content={`${content}`} documentId="doc-1" />
      </StrictMode>,
    );
    await settle(container);
    expect(headingIds(container)).toEqual(['a', 'a-2']);
  });

  it('counts headings in quotes and lists, and takes text from code, links and maths', async () => {
    const { container } = await renderView('> # Quote\n\n- # Item\n\n# `code` [link](x.md)\n\n# Quote');
    expect(headingIds(container)).toEqual(['quote', 'item', 'code-link', 'quote-2']);
  });

  it('takes a wiki link heading id from the chip label', async () => {
    const { container } = await renderView('# [see here](orvane-wiki:page)');
    expect(headingIds(container)).toEqual(['see-here']);
  });

  it('agrees with the table of contents on ordinary documents', async () => {
    const content = [
      '# Intro',
      '## Setup *fast*',
      '## Setup fast',
      '### See [docs](guide.md)',
      '```',
      '# not a heading',
      '```',
      '#### 中文 标题',
      '# Root',
      '## Learn F#',
      '##  ',
    ].join('\n\n');
    const { container } = await renderView(content);
    expect(headingIds(container)).toEqual(extractHeadings(content).map((entry) => entry.id));
  });

  it('gives a heading called root its id without touching the mount element', async () => {
    const { container } = await renderView('# Root');
    expect(container.querySelector('h1')?.id).toBe('root');
  });
});

describe('MarkdownView links', () => {
  function click(element: Element): boolean {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    element.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it('opens external links in a new window and drops every other attribute', async () => {
    const { container } = await renderView('[site](https://example.com "Title") [mail](mailto:a@b.c)');
    const links = container.querySelectorAll('a');
    expect(links[0].getAttribute('href')).toBe('https://example.com');
    expect(links[0].getAttribute('target')).toBe('_blank');
    expect(links[0].getAttribute('rel')).toBe('noreferrer');
    expect(links[0].hasAttribute('title')).toBe(false);
    expect(links[1].getAttribute('target')).toBe('_blank');
    expect(click(links[0])).toBe(false);
  });

  it.each([
    ['a relative document', '[doc](other.md)', 'other.md'],
    ['a rejected protocol', '[bad](javascript:alert(1))', ''],
    ['a file address', '[file](file:///etc/passwd)', ''],
    ['an undecodable wiki address', '[wiki](orvane-wiki:%ZZ)', 'orvane-wiki:%ZZ'],
    ['a protocol-relative address', '[proto](//example.com/x)', '//example.com/x'],
    ['an address the window does not open', '[chat](xmpp:someone@example.com)', 'xmpp:someone@example.com'],
  ])('never lets %s navigate the page away', async (_name, content, href) => {
    const { container } = await renderView(content);
    const link = container.querySelector('a')!;
    expect(link.getAttribute('href')).toBe(href);
    expect(link.hasAttribute('target')).toBe(false);
    expect(click(link)).toBe(true);
  });

  it('scrolls a fragment link to the heading inside the document', async () => {
    const { container } = await renderView('[top](#root)\n\n# Root');
    expect(click(container.querySelector('a')!)).toBe(true);
    expect(scrollToAnchor).toHaveBeenCalledTimes(1);
    expect(scrollToAnchor).toHaveBeenCalledWith('root');
  });

  it('renders a decodable wiki-link address as a chip with the view document id', async () => {
    const { getByTestId } = await renderView('[Page#Setup](orvane-wiki:page)', 'doc-7');
    const chip = getByTestId('chip');
    expect(chip.dataset).toMatchObject({ source: 'doc-7', target: 'Page', heading: 'Setup' });
    expect(chip.textContent).toBe('Page#Setup');
  });
});

describe('MermaidDiagram', () => {
  // The diagram library loads asynchronously; wait for its drawing or its failure.
  const diagramSettled = (container: HTMLElement) =>
    waitFor(() => expect(container.querySelector('.markdown-diagram svg, pre.markdown-diagram-error')).not.toBeNull());

  it('renders a mermaid block as a diagram with one final line feed removed', async () => {
    const { container } = await renderView('```mermaid\ngraph TD\n  A-->B\n\n```');
    await diagramSettled(container);
    const diagram = container.querySelector('pre > div.markdown-diagram')!;
    expect(diagram.getAttribute('aria-label')).toBe('Mermaid 图表');
    expect(diagram.querySelector('svg')).not.toBeNull();
    const [id, source] = mermaidMock.render.mock.calls.at(-1)!;
    expect(source).toBe('graph TD\n  A-->B\n');
    expect(id).toMatch(/^mermaid-[a-zA-Z0-9-]+$/);
    expect(mermaidMock.initialize).toHaveBeenLastCalledWith({
      startOnLoad: false,
      securityLevel: 'strict',
      theme: 'default',
      fontFamily: 'inherit',
    });
  });

  it('keeps a block written Mermaid as code', async () => {
    const { container } = await renderView('```Mermaid\ngraph TD\n```');
    expect(container.querySelector('.markdown-diagram')).toBeNull();
    expect(container.querySelector('code')?.textContent).toBe('graph TD\n');
  });

  it('shows the failure message and then the source in place of the diagram', async () => {
    mermaidMock.render.mockRejectedValue(new Error('Parse error on line 1'));
    const { container } = await renderView('```mermaid\nnot a diagram\n```');
    await diagramSettled(container);
    expect(container.querySelector('pre.markdown-diagram-error')?.textContent).toBe('Parse error on line 1\n\nnot a diagram');
  });

  it('uses the fixed text for a failure that is not an error object', async () => {
    mermaidMock.render.mockRejectedValue('nope');
    const { container } = await renderView('```mermaid\nx\n```');
    await diagramSettled(container);
    expect(container.querySelector('pre.markdown-diagram-error')?.textContent).toBe('Mermaid 图表渲染失败\n\nx');
  });
});

describe('MarkdownView failures', () => {
  it('shows a message in place of a document the pipeline cannot render, and renders the next one', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      const { container, getByRole, rerender } = await renderView(UNRENDERABLE);
      expect(getByRole('alert').textContent).toContain('无法显示此文档');
      expect(container.querySelector('article')).toBeNull();
      rerender(
        <StrictMode>
          <MarkdownView content={'# Next'} documentId="doc-2" />
        </StrictMode>,
      );
      await settle(container);
      expect(container.querySelector('article h1')?.textContent).toBe('Next');
    } finally {
      error.mockRestore();
    }
  });
});

describe('MarkdownView memoisation', () => {
  it('does not run the pipeline again when its parent re-renders with the same document', async () => {
    let bump: () => void = () => {};
    function Parent() {
      const [count, setCount] = useState(0);
      bump = () => setCount((value) => value + 1);
      return (
        <div data-count={count}>
          <MarkdownView content={'# Big\n\ntext'} documentId="doc-1" />
        </div>
      );
    }
    const { container } = render(<Parent />);
    await settle(container);
    const runsAfterMount = pipelineRuns.count;
    act(() => bump());
    act(() => bump());
    await settle(container);
    expect(runsAfterMount).toBe(1);
    expect(pipelineRuns.count).toBe(1);
  });
});

describe('MarkdownView callouts', () => {
  function plugin(id: string, enabled: boolean, calloutId: string, label: string): InstalledPlugin {
    return {
      enabled,
      manifest: {
        schemaVersion: 1,
        id,
        name: id,
        version: '1.0.0',
        description: null,
        author: null,
        contributes: { callouts: [{ id: calloutId, label, icon: 'tip', color: [10, 20, 30] }] },
      },
    };
  }

  afterEach(() => {
    act(() => usePluginStore.setState({ plugins: [] }));
  });

  it('renders callouts of enabled plugins only, and follows the plugin list', async () => {
    act(() => usePluginStore.setState({ plugins: [plugin('a', true, 'tip', 'Tip'), plugin('b', false, 'warn', 'Warn')] }));
    const { container } = await renderView('> [!tip] Remember\n> Body\n\n> [!warn] Careful');
    const callout = container.querySelector('aside.markdown-callout')!;
    expect(callout.getAttribute('data-callout')).toBe('tip');
    expect(callout.querySelector('.markdown-callout-title')?.textContent).toBe('Remember');
    expect(container.querySelector('blockquote')?.textContent?.trim()).toBe('[!warn] Careful');

    act(() => usePluginStore.setState({ plugins: [plugin('a', false, 'tip', 'Tip')] }));
    await settle(container);
    expect(container.querySelector('aside.markdown-callout')).toBeNull();
    expect(container.querySelector('blockquote')?.textContent).toContain('[!tip] Remember');
  });
});
