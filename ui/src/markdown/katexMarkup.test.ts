import katex from 'katex';
import { describe, expect, it } from 'vitest';

import { FORMULA_ERROR_COLOR, FORMULA_TOO_LARGE, MAX_FORMULA_MARKUP, MAX_FORMULA_SOURCE, SOURCE_PIECE_SIZE } from './katexMarkup';
import { PART_HTML_SIZE, renderDocument } from './renderPipeline';

/** The parts of the document rendered through the page's pipeline. */
async function renderParts(content: string): Promise<string[]> {
  const html: string[] = [];
  await renderDocument({ content, callouts: [] }, (part) => html.push(part.html), async () => true);
  return html;
}

/** The document rendered through the page's pipeline, as the article holds it. */
async function renderArticle(content: string): Promise<HTMLElement> {
  const article = document.createElement('article');
  article.innerHTML = (await renderParts(content)).join('');
  return article;
}

// KaTeX's own error markup loses the source whenever it holds ì, í, î or ï.

// A display block opened with text after its `$$` and never closed: the block
// runs to the end of the note.
const SWALLOWING_NOTE = ['$$\\begin{vmatrix}a & b\\\\', 'c & d', '\\end{vmatrix}=\\frac{í', '', 'Aquí tens ENDMARK.', ''].join('\n');

const FAILING: Array<{ name: string; markdown: string; source: string; display: boolean }> = [
  { name: 'ASCII, inline', markdown: 'Before $\\frac{a$ after.', source: '\\frac{a', display: false },
  { name: 'accented, inline', markdown: 'Before $\\frac{í$ after.', source: '\\frac{í', display: false },
  { name: 'CJK, inline', markdown: 'Before $x^{中$ after.', source: 'x^{中', display: false },
  { name: 'markup and accents, inline', markdown: 'Before $<b>é</b> & \\frac{$ after.', source: '<b>é</b> & \\frac{', display: false },
  { name: 'accented, display', markdown: '$$\n\\frac{é}{ï}\n\\end{x}\n$$', source: '\\frac{é}{ï}\n\\end{x}', display: true },
  { name: 'CJK, fenced math block', markdown: '```math\n\\frac{中文\n```', source: '\\frac{中文', display: true },
  { name: 'accented, display opened with text, in a quote', markdown: '> $$\\frac{é}{ \\\\\n> x &amp; y\n> $$', source: '\\frac{é}{ \\\\\nx &amp; y', display: true },
  {
    name: 'the display block that swallows the rest of the note',
    markdown: SWALLOWING_NOTE,
    source: '\\begin{vmatrix}a & b\\\\\nc & d\n\\end{vmatrix}=\\frac{í\n\nAquí tens ENDMARK.',
    display: true,
  },
];

describe('formulas KaTeX cannot render', () => {
  it.each(FAILING)('$name: shows its source in the error style, never "undefined"', async ({ markdown, source, display }) => {
    const article = await renderArticle(markdown);
    const errors = article.querySelectorAll<HTMLElement>('.katex-error');
    expect(errors).toHaveLength(1);
    const [error] = errors;
    expect(error.textContent).toBe(source);
    expect(error.children).toHaveLength(0);
    expect(error.title).toMatch(/^ParseError: KaTeX parse error: /);
    expect(error.style.color).toBe('rgb(204, 0, 0)');
    expect(error.style.display).toBe(display ? 'block' : '');
    expect(error.style.whiteSpace).toBe(display ? 'pre-wrap' : '');
    expect(article.innerHTML).not.toContain('undefined');
    expect(article.querySelector('.katex')).toBeNull();
    if (!display) expect(error.parentElement?.tagName).toBe('P');
  });

  it('keeps the whole rest of a swallowing note, its last line included', async () => {
    const note = `${SWALLOWING_NOTE}\n${'Més text amb accents: àéíòú, 中文.\n\n'.repeat(200)}Darrera línia ENDMARK2.\n`;
    const article = await renderArticle(note);
    const text = article.textContent ?? '';
    expect(text).toContain('Aquí tens ENDMARK.');
    expect(text.split('Més text amb accents: àéíòú, 中文.')).toHaveLength(201);
    expect(text).toContain('Darrera línia ENDMARK2.');
  });

  it('gives a heading holding one its id from the source', async () => {
    const article = await renderArticle('## Àrea $\\frac{í$\n\n## Àrea $\\frac{í$');
    expect([...article.querySelectorAll('h2')].map((heading) => heading.id)).toEqual(['àrea-frací', 'àrea-frací-2']);
  });

  it('uses KaTeX\'s own error colour', () => {
    const markup = katex.renderToString('\\frac{a', { throwOnError: false });
    expect(markup).toContain(`color:${FORMULA_ERROR_COLOR}`);
  });
});

describe('formulas KaTeX renders', () => {
  it.each([
    { name: 'inline', markdown: 'Area $\\frac{a}{b}$ here.', display: false },
    { name: 'inline with an accented letter', markdown: 'Letter $é$ here.', display: false },
    { name: 'display', markdown: '$$\n\\begin{vmatrix}a & b\\\\\nc & d\\end{vmatrix}=ad-bc\n$$', display: true },
    { name: 'fenced math block', markdown: '```math\nx^2\n```', display: true },
  ])('$name: becomes KaTeX markup', async ({ markdown, display }) => {
    const article = await renderArticle(markdown);
    expect(article.querySelector('.katex-error')).toBeNull();
    expect(article.querySelector('.katex .katex-html')).not.toBeNull();
    expect(article.querySelector('.katex-display') !== null).toBe(display);
  });

  it.each([
    { name: 'alone on the opening line', markdown: '$$E = mc^2\n$$\n\nAfter.', formula: 'E = mc^2' },
    { name: 'on its opening line and below', markdown: '$$x^2 +\ny^2 = z^2\n$$', formula: 'x^2 +\ny^2 = z^2' },
    { name: 'in a quote', markdown: '> $$\\alpha\n> + \\beta\n> $$', formula: '\\alpha\n+ \\beta' },
  ])('keeps the text on a display block\'s opening line in its formula: $name', async ({ markdown, formula }) => {
    const article = await renderArticle(markdown);
    expect(article.querySelector('.katex-error')).toBeNull();
    expect(article.querySelector('.katex-display annotation')?.textContent).toBe(formula);
  });
});

/** A formula of at least `length` characters, of the terms a long derivation holds, on one line. */
function longFormula(length: number): string {
  let formula = '';
  for (let n = 1; formula.length < length; n += 1) formula += `\\frac{a_{${n}}}{b_{${n}}^{2}} + \\sqrt{x_{${n}}+1} - \\alpha_{${n}} + `;
  return `${formula}z`;
}

// The same, on many lines, with characters outside the basic plane.
const LONG_LINES = Array.from({ length: 3000 }, (_, n) => `x_{${n}} + \\text{第${n}项 𝒜𝒝} \\\\`).join('\n');
// A cut every SOURCE_PIECE_SIZE code units would fall between the halves of a character.
const LONG_LINE = `x${'𝒜'.repeat(SOURCE_PIECE_SIZE)}`;
const DENSE = longFormula(4 * 1024);
const HUGE = longFormula(80 * 1024);

describe('formulas too large to typeset', () => {
  it('holds the cases below to the limits', async () => {
    expect(DENSE.length).toBeLessThan(MAX_FORMULA_SOURCE);
    expect(katex.renderToString(DENSE, { displayMode: true }).length).toBeGreaterThan(MAX_FORMULA_MARKUP);
    expect(HUGE.length).toBeGreaterThan(MAX_FORMULA_SOURCE);
  });

  it.each([
    { name: 'display, 80 KB on one line', markdown: `Before.\n\n$$\n${HUGE}\n$$\n\nAfter ENDMARK.`, source: HUGE, display: true },
    { name: 'display, under the source limit but past the markup limit', markdown: `Before.\n\n$$\n${DENSE}\n$$\n\nAfter ENDMARK.`, source: DENSE, display: true },
    { name: 'display, on many lines', markdown: `Before.\n\n$$\n${LONG_LINES}\n$$\n\nAfter ENDMARK.`, source: LONG_LINES, display: true },
    { name: 'display, one line of characters outside the basic plane', markdown: `$$\n${LONG_LINE}\n$$\n\nAfter ENDMARK.`, source: LONG_LINE, display: true },
    { name: 'fenced math block', markdown: `\`\`\`math\n${HUGE}\n\`\`\`\n\nAfter ENDMARK.`, source: HUGE, display: true },
    { name: 'display in a quote', markdown: `> $$\n> ${HUGE}\n> $$\n\nAfter ENDMARK.`, source: HUGE, display: true },
    { name: 'inline', markdown: `Before $${HUGE}$. After ENDMARK.`, source: HUGE, display: false },
    {
      name: 'an unclosed $$ line that takes the rest of the note',
      markdown: `Before.\n\n$$${HUGE}\n\nAfter ENDMARK.\n`,
      source: `${HUGE}\n\nAfter ENDMARK.`,
      display: true,
    },
  ])('$name: shows its whole source in the error style, with the reason', async ({ markdown, source, display }) => {
    const article = await renderArticle(markdown);
    const pieces = [...article.querySelectorAll<HTMLElement>('.katex-error')];
    expect(article.querySelector('.katex')).toBeNull();
    expect(pieces.map((piece) => piece.textContent).join('')).toBe(source);
    for (const piece of pieces) {
      expect(piece.title).toBe(FORMULA_TOO_LARGE);
      expect(piece.children).toHaveLength(0);
      expect(piece.style.color).toBe('rgb(204, 0, 0)');
      expect(piece.style.display).toBe(display ? 'block' : '');
      expect(piece.style.whiteSpace).toBe(display ? 'pre-wrap' : '');
    }
    expect(article.textContent).toContain('After ENDMARK.');
    // Display maths says why above the source; inline maths in its title.
    const notes = [...article.querySelectorAll('[role="note"]')];
    expect(notes.map((note) => note.textContent)).toEqual(display ? [FORMULA_TOO_LARGE] : []);
    if (display) expect(pieces[0].previousElementSibling).toBe(notes[0]);
    else expect(pieces.map((piece) => piece.parentElement?.tagName)).toEqual(['P']);
  });

  it('shows a long display formula in pieces that read as one block and go out in parts of their own', async () => {
    const parts = await renderParts(`# Title\n\n$$\n${LONG_LINES}\n$$\n\n$$\n${LONG_LINE}\n$$\n\nAfter.\n`);
    // No part holds more than about one piece: the page lays each out on its own.
    expect(Math.max(...parts.map((part) => part.length))).toBeLessThan(PART_HTML_SIZE + SOURCE_PIECE_SIZE + 1024);
    const article = document.createElement('article');
    article.innerHTML = parts.join('');
    const pieces = [...article.querySelectorAll<HTMLElement>('.katex-error')];
    const formulas = [pieces.filter((piece) => piece.textContent!.includes('第')), pieces.filter((piece) => !piece.textContent!.includes('第'))];
    for (const formula of formulas) {
      expect(formula.length).toBeGreaterThan(1);
      // Margins above the first piece and below the last only.
      expect(formula.map((piece) => [piece.style.marginTop, piece.style.marginBottom])).toEqual(
        formula.map((_, index) => [index === 0 ? '1em' : '0px', index === formula.length - 1 ? '1em' : '0px']),
      );
      for (const piece of formula) expect(piece.textContent!.length).toBeLessThanOrEqual(SOURCE_PIECE_SIZE);
    }
    // Lines are cut after their line break; a single line without one, never inside a character.
    expect(formulas[0].slice(0, -1).every((piece) => piece.textContent!.endsWith('\\\\\n'))).toBe(true);
    expect(formulas[1].every((piece) => !/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/.test(piece.textContent!))).toBe(true);
  });

  it('typesets a formula of real size as before', async () => {
    // An aligned derivation of some 1.2 KB, longer than any formula of a whole textbook.
    const derivation = Array.from(
      { length: 12 },
      (_, n) => `f_{${n}}(x) &= \\int_{0}^{x} \\frac{\\partial^2 g_{${n}}}{\\partial t^2}\\,dt + \\sum_{k=1}^{n} \\sqrt{a_k^{${n}} + b_k}`,
    ).join(' \\\\\n');
    const source = `\\begin{aligned}\n${derivation}\n\\end{aligned}`;
    expect(source.length).toBeGreaterThan(1200);
    const article = await renderArticle(`$$\n${source}\n$$\n\nInline $${longFormula(1000)}$ too.`);
    expect(article.querySelector('.katex-error')).toBeNull();
    expect(article.querySelector('.katex-display annotation')?.textContent).toBe(source);
    expect(article.querySelectorAll('.katex')).toHaveLength(2);
  });
});
