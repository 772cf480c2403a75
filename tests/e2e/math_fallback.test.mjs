// Formulas KaTeX cannot render, in the real window: a display block that
// runs on to the end of the note shows the rest of the note as its source,
// in the error colour and with its line breaks, and an inline one stays in
// its line; a formula too large to typeset shows as its source with the
// reason. Screenshots of the notes land in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';
import { waitForNote } from './lib/notes.mjs';

// Opened with text after its `$$` and never closed: the block takes the rest
// of the note.
const SWALLOWING_NOTE = '$$\\begin{vmatrix}a & b\\\\\nc & d\n\\end{vmatrix}=\\frac{í\n\nAquí tens ENDMARK.\n';
const INLINE_NOTE = '# Inline\n\nBefore $\\frac{í$ and $x^{中$ after.\n';

// One display formula of 80 KB on one line, far past what is typeset.
const HUGE_FORMULA = Array.from({ length: 2000 }, (_, n) => `\\frac{a_{${n}}}{b_{${n}}^{2}} + \\sqrt{x_{${n}}+1} - `).join('') + 'z';
const HUGE_NOTE = `# Huge\n\nBefore the formula.\n\n$$\n${HUGE_FORMULA}\n$$\n\nAfter the formula ENDMARK.\n`;

/** What the article shows of its failed formulas, as the engine lays them out. */
const FORMULA_ERRORS = `
  const article = document.querySelector('article.markdown-body');
  return {
    text: article.innerText,
    errors: [...article.querySelectorAll('.katex-error')].map((error) => {
      const style = getComputedStyle(error);
      const box = error.getBoundingClientRect();
      return {
        text: error.textContent,
        parent: error.parentElement.tagName,
        color: style.color,
        display: style.display,
        whiteSpace: style.whiteSpace,
        width: box.width,
        height: box.height,
      };
    }),
  };
`;

describe('formulas KaTeX cannot render, in the application window', () => {
  let app;
  let driver;

  const row = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));

  /** Opens the note and waits until it is shown and rendered with its failed formulas; `heading`, when given, is its title. */
  async function openRendered(path, heading) {
    await row(path).click();
    await waitForNote(driver, path, { heading, holds: '.katex-error' });
  }

  before(async () => {
    const folder = makeFixture({ 'notes/determinant.md': SWALLOWING_NOTE, 'notes/inline.md': INLINE_NOTE, 'notes/huge.md': HUGE_NOTE });
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
    app.queueDialog(`${folder}/notes`);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="determinant.md"]')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('shows the rest of a note swallowed by a display block, ENDMARK included', async () => {
    await openRendered('determinant.md');
    const { text, errors } = await driver.executeScript(FORMULA_ERRORS);
    await app.screenshot('math-fallback-swallowed');
    assert.equal(errors.length, 1);
    const [error] = errors;
    assert.equal(error.text, '\\begin{vmatrix}a & b\\\\\nc & d\n\\end{vmatrix}=\\frac{í\n\nAquí tens ENDMARK.');
    assert.equal(error.color, 'rgb(204, 0, 0)');
    assert.equal(error.display, 'block');
    assert.equal(error.whiteSpace, 'pre-wrap');
    assert.ok(error.width > 0 && error.height > 0, JSON.stringify(error));
    assert.match(text, /Aquí tens ENDMARK\./);
    assert.match(text, /^c & d$/m);
    assert.doesNotMatch(text, /undefined/);
    // Seen on screen, not only in the tree: the line lies inside the window.
    const endmark = await driver.findElement(By.xpath('//article//span[contains(@class, "katex-error")][contains(., "ENDMARK")]'));
    assert.equal(await endmark.isDisplayed(), true);
  });

  it('keeps an inline formula KaTeX rejects in its line, as its source', async () => {
    await openRendered('inline.md');
    const { text, errors } = await driver.executeScript(FORMULA_ERRORS);
    await app.screenshot('math-fallback-inline');
    assert.deepEqual(
      errors.map(({ text: source, parent, color, display }) => ({ source, parent, color, display })),
      [
        { source: '\\frac{í', parent: 'P', color: 'rgb(204, 0, 0)', display: 'inline' },
        { source: 'x^{中', parent: 'P', color: 'rgb(204, 0, 0)', display: 'inline' },
      ],
    );
    assert.match(text, /Before \\frac\{í and x\^\{中 after\./);
  });

  it('shows a formula too large to typeset as its source with the reason, and the note after it', async () => {
    assert.ok(HUGE_FORMULA.length > 80 * 1024);
    await openRendered('huge.md', 'Huge');
    const shown = await driver.executeScript(`
      const article = document.querySelector('article.markdown-body');
      const first = article.querySelector('.katex-error');
      const style = getComputedStyle(first);
      const note = first.previousElementSibling;
      return {
        text: first.textContent,
        title: first.title,
        color: style.color,
        display: style.display,
        typeset: article.querySelectorAll('.katex').length,
        note: note && note.getAttribute('role') === 'note' ? note.innerText : null,
      };
    `);
    await app.screenshot('math-fallback-too-large');
    assert.equal(shown.note, '公式过长，以源码显示');
    assert.equal(shown.title, '公式过长，以源码显示');
    assert.equal(shown.color, 'rgb(204, 0, 0)');
    assert.equal(shown.display, 'block');
    assert.equal(shown.typeset, 0);
    assert.ok(shown.text.length > 1000 && HUGE_FORMULA.startsWith(shown.text), shown.text.slice(0, 80));
    // The rest of the formula and the note after it, at the end of the column.
    await driver.wait(
      () =>
        driver.executeScript(`
          const article = document.querySelector('article.markdown-body');
          let column = article.parentElement;
          while (column && !/(auto|scroll)/.test(getComputedStyle(column).overflowY)) column = column.parentElement;
          column.scrollTop = column.scrollHeight;
          return article.innerText.includes('After the formula ENDMARK.');
        `),
      20000,
    );
    const last = await driver.executeScript(`
      const pieces = document.querySelectorAll('article.markdown-body .katex-error');
      const last = pieces[pieces.length - 1];
      return { text: last.textContent, title: last.title };
    `);
    assert.equal(last.title, '公式过长，以源码显示');
    assert.ok(HUGE_FORMULA.endsWith(last.text), last.text.slice(-80));
    const endmark = await driver.findElement(By.xpath('//article//p[contains(., "After the formula ENDMARK.")]'));
    assert.equal(await endmark.isDisplayed(), true);
    await app.screenshot('math-fallback-too-large-end');
  });
});
