import katex from 'katex';
import { describe, expect, it } from 'vitest';

import { FORMULA_ERROR_COLOR } from './katexMarkup';
import { renderDocument } from './renderPipeline';

/** The document rendered through the page's pipeline, as the article holds it. */
async function renderArticle(content: string): Promise<HTMLElement> {
  const html: string[] = [];
  await renderDocument({ content, callouts: [] }, (part) => html.push(part.html), async () => true);
  const article = document.createElement('article');
  article.innerHTML = html.join('');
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
