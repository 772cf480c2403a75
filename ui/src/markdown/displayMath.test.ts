import type { Nodes, Root } from 'mdast';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkParse from 'remark-parse';
import { unified } from 'unified';
import { describe, expect, it } from 'vitest';

import remarkDisplayMath from './displayMath';
import { classifyMathOpening, closesMathBlock, scanMathLine } from './mathLines';
import { renderDocument } from './renderPipeline';
import { splitSegments } from './segments';
import type { ChipSlot } from './viewMarkup';

/** The blocks of `markdown` in order: `math:<formula>`, `inline:<formula>` or the block's type and text. */
function blocksOf(markdown: string): string[] {
  const processor = unified().use(remarkParse).use(remarkGfm).use(remarkMath).use(remarkDisplayMath);
  const tree = processor.runSync(processor.parse(markdown)) as Root;
  const found: string[] = [];
  const walk = (node: Nodes, depth: number) => {
    if (node.type === 'math') found.push(`math:${node.value}`);
    else if (node.type === 'inlineMath') found.push(`inline:${node.value}`);
    else if (node.type === 'text') found.push(`text:${node.value}`);
    else if (node.type === 'heading') found.push(`heading${node.depth}`);
    if ('children' in node) for (const child of node.children) walk(child, depth + 1);
  };
  walk(tree, 0);
  return found;
}

describe('display maths as authors close it', () => {
  it.each([
    {
      name: 'closed at the end of its last line',
      markdown: '$$\\begin{aligned}\nx &= 1\n\\end{aligned}$$\n\n正文继续。',
      blocks: ['math:\\begin{aligned}\nx &= 1\n\\end{aligned}', 'text:正文继续。'],
    },
    {
      name: 'opened and closed with text on both lines',
      markdown: '$$a =\nb$$\n\n正文 A。\n\n$$\nc \\\\ d\n$$\n\n正文 B。',
      blocks: ['math:a =\nb', 'text:正文 A。', 'math:c \\\\ d', 'text:正文 B。'],
    },
    {
      name: 'one line in a paragraph of its own',
      markdown: '前文。\n\n$$x^2 + y^2 = z^2$$\n\n后文。',
      blocks: ['text:前文。', 'math:x^2 + y^2 = z^2', 'text:后文。'],
    },
    {
      name: 'one line between lines of prose',
      markdown: '设\n$$f(x)$$\n则',
      blocks: ['text:设', 'math:f(x)', 'text:则'],
    },
    { name: 'one line with blanks around the formula', markdown: '$$  x  $$  ', blocks: ['math:x'] },
    { name: 'closing run with blanks before it', markdown: '$$\nx\n  y $$ \nz', blocks: ['math:x\n  y', 'text:z'] },
    { name: 'a lone $$ closes as before', markdown: '$$\nx\n$$\ny', blocks: ['math:x', 'text:y'] },
    { name: 'text on the opening line only', markdown: '$$E = mc^2\n$$', blocks: ['math:E = mc^2'] },
    { name: 'a longer opening run needs as long a closing one', markdown: '$$$\na$$\nb$$$\nc', blocks: ['math:a$$\nb', 'text:c'] },
    { name: 'an escaped dollar does not close', markdown: '$$\na \\$$\nb$$', blocks: ['math:a \\$$\nb'] },
    { name: 'an escaped backslash before the run does', markdown: '$$\na \\\\$$\nb', blocks: ['math:a \\\\', 'text:b'] },
    { name: 'only the last run closes', markdown: '$$\na$$ b $$\nc', blocks: ['math:a$$ b', 'text:c'] },
    { name: 'a single dollar at the end does not close', markdown: '$$\na$\nb$$', blocks: ['math:a$\nb'] },
    { name: 'in a quote', markdown: '> $$x +\n> y$$\n> after', blocks: ['math:x +\ny', 'text:after'] },
    { name: 'in a list item', markdown: '- $$\n  x\n  y$$\n- next', blocks: ['math:x\ny', 'text:next'] },
    { name: 'never closed: runs to the end of its container', markdown: '> $$x\n> y\n\nafter', blocks: ['math:x\ny', 'text:after'] },
    { name: 'never closed at the top: runs to the end', markdown: '$$x\n\n# H\n\ntext', blocks: ['math:x\n\n# H\n\ntext'] },
  ])('$name', ({ markdown, blocks }) => {
    expect(blocksOf(markdown)).toEqual(blocks);
  });

  it.each([
    { name: 'another $$ before the end', markdown: '$$x$$ is small', blocks: ['inline:x', 'text: is small'] },
    { name: 'two formulas on one line', markdown: '$$a$$ and $$b$$', blocks: ['inline:a', 'text: and ', 'inline:b'] },
    { name: 'inside a sentence', markdown: 'So $$x$$ and $y$.', blocks: ['text:So ', 'inline:x', 'text: and ', 'inline:y', 'text:.'] },
    { name: 'a run too short to close', markdown: '$$$x$$', blocks: ['text:$$$x$$'] },
    { name: 'indented four spaces is code', markdown: '    $$x$$', blocks: [] },
  ])('stays inline or as it was: $name', ({ markdown, blocks }) => {
    expect(blocksOf(markdown)).toEqual(blocks);
  });

  it('keeps fenced math blocks as they were', () => {
    const processor = unified().use(remarkParse).use(remarkMath).use(remarkDisplayMath);
    const tree = processor.runSync(processor.parse('```math\nx$$\n```\nafter')) as Root;
    expect(tree.children.map((node) => node.type)).toEqual(['code', 'paragraph']);
    expect(tree.children[0]).toMatchObject({ lang: 'math', value: 'x$$' });
  });
});

describe('display maths in a document read in segments', () => {
  it('reads the same blocks segment by segment as whole', () => {
    const section = (n: number) =>
      [
        `## 第 ${n} 节`,
        '',
        '定理的证明如下，'.repeat(20),
        '',
        '$$\\begin{aligned}',
        'x &= 1 \\\\',
        '',
        'y &= 2',
        '\\end{aligned}$$',
        '',
        '$$a =',
        'b$$',
        '',
        `正文 ${n}。`,
        '',
        '$$x^2 + y^2 = z^2$$',
        '',
        '$$',
        'c \\\\ d',
        '$$',
        '',
      ].join('\n');
    const text = Array.from({ length: 300 }, (_, n) => section(n)).join('\n');
    const segments = [...splitSegments(text)];
    expect(segments.length).toBeGreaterThan(2);
    expect(segments.flatMap((segment) => blocksOf(segment))).toEqual(blocksOf(text));
  });
});

describe('the line rules', () => {
  it.each([
    { line: 'x', inner: false, closer: null },
    { line: 'x$$', inner: false, closer: { start: 1, length: 2, valueEnd: 1 } },
    { line: 'x $$  ', inner: false, closer: { start: 2, length: 2, valueEnd: 1 } },
    { line: 'x$$ y', inner: true, closer: null },
    { line: 'x$$ $$', inner: true, closer: { start: 4, length: 2, valueEnd: 3 } },
    { line: 'x\\$$', inner: false, closer: null },
    { line: 'x\\\\$$', inner: false, closer: { start: 3, length: 2, valueEnd: 3 } },
    { line: '$ x $', inner: false, closer: null },
  ])('scans $line', ({ line, inner, closer }) => {
    expect(scanMathLine(line)).toEqual({ inner, closer });
  });

  it('opens, closes on the line or does neither', () => {
    expect(classifyMathOpening(2, scanMathLine(''))).toBe('block');
    expect(classifyMathOpening(2, scanMathLine('x^2$$'))).toBe('line');
    expect(classifyMathOpening(2, scanMathLine('x$$ is small'))).toBe('none');
    expect(classifyMathOpening(3, scanMathLine('x$$'))).toBe('none');
    expect(closesMathBlock(2, scanMathLine('  $$'))).toBe(true);
    expect(closesMathBlock(3, scanMathLine('x$$'))).toBe(false);
  });
});

/** What the page shows of `markdown`: its HTML and its wiki-link chips. */
async function render(markdown: string): Promise<{ article: HTMLElement; chips: ChipSlot[] }> {
  const html: string[] = [];
  const chips: ChipSlot[] = [];
  await renderDocument(
    { content: markdown, callouts: [] },
    (part) => {
      html.push(part.html);
      chips.push(...part.chips);
    },
    async () => true,
  );
  const article = document.createElement('article');
  article.innerHTML = html.join('');
  return { article, chips };
}

describe('notes written with $$ on the formula\'s lines', () => {
  it('shows the formula, then the prose, the heading and the link after it', async () => {
    const note = '# T\n\n$$\\begin{aligned}\nx &= 1\n\\end{aligned}$$\n\n正文继续 ENDMARK [[Target]]。\n\n## 小节\n\n更多文字。\n';
    const { article, chips } = await render(note);
    expect(article.querySelectorAll('.katex-display')).toHaveLength(1);
    expect(article.querySelector('.katex-error')).toBeNull();
    expect([...article.querySelectorAll('h2')].map((heading) => heading.id)).toEqual(['小节']);
    expect(article.querySelector('p')?.textContent).toContain('ENDMARK');
    expect(chips.map((chip) => chip.target)).toEqual(['Target']);
  });

  it('keeps prose as prose and formulas as formulas around a formula closed on its line', async () => {
    const { article } = await render('# F\n\n$$a =\nb$$\n\n正文 A。\n\n$$\nc \\\\ d\n$$\n\n正文 B。\n');
    expect([...article.querySelectorAll('.katex-display annotation')].map((node) => node.textContent)).toEqual([
      'a =\nb',
      'c \\\\ d',
    ]);
    expect([...article.querySelectorAll('p')].map((node) => node.textContent)).toEqual(['正文 A。', '正文 B。']);
  });

  it('sets a one-line formula alone in its paragraph as display maths', async () => {
    const { article } = await render('前文。\n\n$$\\sum_{i=1}^n i$$\n\n后文。');
    expect(article.querySelectorAll('.katex-display')).toHaveLength(1);
    expect([...article.querySelectorAll('p')].map((node) => node.textContent)).toEqual(['前文。', '后文。']);
  });

  it('finds no link inside a formula', async () => {
    const { chips } = await render('$$[[Inside]] +\n[[Also]]$$\n\n[[Outside]]');
    expect(chips.map((chip) => chip.target)).toEqual(['Outside']);
  });
});
