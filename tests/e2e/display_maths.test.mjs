// Display maths as authors write it, in the real window against the real
// index: `$$` closing a formula at the end of its last line, and `$$…$$`
// alone in a paragraph. The formulas show as display maths, the prose
// between them stays prose, the heading after them is in the table of
// contents, and a link after a formula is a chip and a backlink while one
// inside it is neither. A screenshot lands in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const FIXTURE = {
  'closed-on-its-line.md':
    '# T\n\n$$\\begin{aligned}\nx &= 1 [[Inside]]\n\\end{aligned}$$\n\n正文继续 ENDMARK [[Target]]。\n\n## 小节\n\n更多文字。\n',
  'text-on-both-lines.md': '# F\n\n$$a =\nb$$\n\n正文 A。\n\n$$\nc \\\\ d\n$$\n\n正文 B。\n',
  'one-line.md': '# C\n\n前文。\n\n$$x^2 + y^2 = z^2$$\n\n后文 [[Target]]。\n',
  'Target.md': '# Target\n',
  'Inside.md': '# Inside\n',
};

/** What the article shows: its display formulas, failed formulas, paragraphs, headings and chips. */
const ARTICLE = `
  const article = document.querySelector('article.markdown-body');
  return {
    formulas: [...article.querySelectorAll('.katex-display annotation')].map((node) => node.textContent),
    errors: article.querySelectorAll('.katex-error').length,
    paragraphs: [...article.querySelectorAll('p')].map((node) => node.textContent.trim()),
    headings: [...article.querySelectorAll('h2')].map((node) => node.id),
    chips: [...article.querySelectorAll('button.wiki-link')].map((node) => node.textContent.trim()),
  };
`;

describe('display maths closed on its own lines, in the application window', () => {
  let app;
  let driver;

  async function open(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector("article.markdown-body");
           return !!a && a.getAttribute("aria-busy") === "false" && a.querySelector("h1")?.textContent.trim() === arguments[0];`,
          title,
        ),
      30000,
    );
    return driver.executeScript(ARTICLE);
  }

  async function backlinkSources(relativePath) {
    const read = await app.invoke('read_markdown', { relativePath });
    assert.ok(read.ok, JSON.stringify(read));
    const answer = await app.invoke('get_document_backlinks', { documentId: read.value.documentId });
    assert.ok(answer.ok, JSON.stringify(answer));
    return answer.value.map((backlink) => `${backlink.sourceRelativePath}:${backlink.line}`).sort();
  }

  before(async () => {
    const folder = makeFixture(FIXTURE);
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="one-line.md"]')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('shows a formula closed at the end of its last line, and the note after it', async () => {
    const shown = await open('closed-on-its-line.md', 'T');
    await app.screenshot('display-maths-closed-on-its-line');
    assert.deepEqual(shown.formulas, ['\\begin{aligned}\nx &= 1 [[Inside]]\n\\end{aligned}']);
    assert.equal(shown.errors, 0);
    assert.deepEqual(shown.paragraphs, ['正文继续 ENDMARK Target。', '更多文字。']);
    assert.deepEqual(shown.headings, ['小节']);
    assert.deepEqual(shown.chips, ['Target']);
    const entry = await driver.findElement(By.css('nav[aria-label="文章目录"] a[href="#小节"]'));
    assert.equal((await entry.getAttribute('textContent')).trim(), '小节');
  });

  it('keeps prose and formulas apart when a formula has text on both its lines', async () => {
    const shown = await open('text-on-both-lines.md', 'F');
    assert.deepEqual(shown.formulas, ['a =\nb', 'c \\\\ d']);
    assert.deepEqual(shown.paragraphs, ['正文 A。', '正文 B。']);
    assert.equal(shown.errors, 0);
  });

  it('sets a one-line formula alone in its paragraph as display maths', async () => {
    const shown = await open('one-line.md', 'C');
    assert.deepEqual(shown.formulas, ['x^2 + y^2 = z^2']);
    assert.deepEqual(shown.paragraphs, ['前文。', '后文 Target。']);
  });

  it('indexes the links after the formulas and none inside them', async () => {
    assert.deepEqual(await backlinkSources('Target.md'), ['closed-on-its-line.md:7', 'one-line.md:7']);
    assert.deepEqual(await backlinkSources('Inside.md'), []);
  });
});
