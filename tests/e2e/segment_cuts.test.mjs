// Long notes that the page reads in segments, in the real window: where a
// lone carriage return ends a line, where a byte-order mark comes before the
// first line, where `$$` stands inside an HTML block, and where a tag alone
// on its line stands over a table's delimiter row (the reader makes them an
// HTML block, not a table, so a comment opened on the next line is part of
// it), each with the line the cut could fall on just past the page's first
// segment (2 KB). The prose at the end of each note shows as prose: not
// inside a formula, not inside code. A screenshot of each lands in
// tests/artifacts/.
//
// Then notes whose blocks far apart change each other: a definition right
// after a byte-order mark gives meaning to a reference at the end, and
// indented code runs on over a blank line, so the quote after it may open
// only a list item that could interrupt it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';
import { waitForNote } from './lib/notes.mjs';

// The size of the page's first segment, in UTF-16 code units as the page counts.
const FIRST_SEGMENT_SIZE = 2 * 1024;

/** A paragraph of filler, then `shape`, with the line marked `§` starting just past the first segment. */
function pastFirstSegment(shape) {
  const [before, after] = shape.split('§');
  const size = FIRST_SEGMENT_SIZE - before.length;
  return `${'Some words of filler text. '.repeat(Math.ceil(size / 27)).slice(0, size)}\n\n${before}${after}`;
}

const NOTES = {
  'carriage-return.md': pastFirstSegment('Some text\r$$\nx^2 + y^2\n\n§z = 1\n$$\nENDMARK\n'),
  'byte-order-mark.md': `\uFEFF$$\n${Array.from({ length: 230 }, (_, n) => `a_{${n}} + b_{${n}} = c_{${n}}${n % 10 === 9 ? '\n' : ''}`).join('\n')}\n$$\nENDMARK\n`,
  'html-block.md': pastFirstSegment('<div>\n$$\n</div>\n\n```\n$$\n\n§more code\n```\n\nENDMARK\n'),
  'tag-over-row.md': pastFirstSegment('x\n<span>\n:-\n<!--\n\n```\n-->\n\n§[[Hidden]] is code\n```\n\nENDMARK\n'),
  'bom-footnote.md': `\uFEFF[^1]: The footnote, see [[Source]].\n\n${pastFirstSegment('§A call[^1] at the end.\n')}`,
  'bom-link.md': `\uFEFF[home]: https://example.org/home\n\n${pastFirstSegment('§A [link][home] closes the note.\n')}`,
  'code-then-item.md': pastFirstSegment('    $ make build\n    $ make test\n\n§> 2. The second step, see [[Build notes]].\n'),
  'code-then-empty-item.md': pastFirstSegment('\tcode\n\n§> -\n>     indented, see [[Aside]]\n\nLast words.\n'),
};

/** Every place the article shows `ENDMARK`: the paragraph it is in, and whether a formula or code holds it. */
const ENDMARK_PLACES = `
  const article = document.querySelector('article.markdown-body');
  const walker = document.createTreeWalker(article, NodeFilter.SHOW_TEXT);
  const places = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.includes('ENDMARK')) continue;
    const parent = node.parentElement;
    places.push({
      paragraph: parent.closest('p')?.textContent.trim() ?? null,
      inFormula: !!parent.closest('.katex, .katex-display, .katex-error'),
      inCode: !!parent.closest('pre, code'),
    });
  }
  return places;
`;

describe('long notes read in segments, in the application window', () => {
  let app;
  let driver;

  /** Opens the note and waits until it has rendered whole, `signature` showing. */
  async function open(path, signature) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await waitForNote(driver, path, { text: signature });
  }

  before(async () => {
    for (const [name, note] of Object.entries(NOTES)) assert.ok(note.length > FIRST_SEGMENT_SIZE, name);
    const folder = makeFixture(NOTES);
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="html-block.md"]')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  for (const [path, signature, what] of [
    ['carriage-return.md', 'z = 1', 'a lone carriage return before $$'],
    ['byte-order-mark.md', 'a_{229}', 'a byte-order mark before $$ on the first line'],
    ['html-block.md', 'more code', '$$ alone inside an HTML block, then a fence holding $$'],
    ['tag-over-row.md', 'ENDMARK', 'a tag alone over a delimiter row, a comment opener and a fence'],
  ]) {
    it(`shows the prose after ${what} as a paragraph`, async () => {
      await open(path, signature);
      await driver.executeScript('document.querySelector("[data-testid=\\"document-column\\"]").scrollTop = 1e9;');
      await app.screenshot(`segment-cuts-${path.replace('.md', '')}`);
      assert.deepEqual(await driver.executeScript(ENDMARK_PLACES), [{ paragraph: 'ENDMARK', inFormula: false, inCode: false }]);
    });
  }

  /** What the article shows of footnotes, links, chips and quotes. */
  const SHOWN = `
    const article = document.querySelector('article.markdown-body');
    return {
      text: article.textContent,
      footnoteCalls: article.querySelectorAll('sup a[href="#user-content-fn-1"]').length,
      footnotes: [...article.querySelectorAll('section[data-footnotes] li')].map((item) => item.textContent.trim()),
      links: [...article.querySelectorAll('a[href^="http"]')].map((link) => [link.textContent, link.getAttribute('href')]),
      chips: [...article.querySelectorAll('.wiki-link-wrapper')].map((chip) => chip.textContent.trim()),
      quotes: [...article.querySelectorAll('blockquote')].map((quote) => ({
        lists: quote.querySelectorAll('ol, ul').length,
        code: quote.querySelectorAll('pre').length,
        text: quote.textContent.trim(),
      })),
    };
  `;

  it('reads a footnote call at the end of a note whose first line, after a byte-order mark, defines it', async () => {
    await open('bom-footnote.md', 'at the end');
    const shown = await driver.executeScript(SHOWN);
    assert.equal(shown.footnoteCalls, 1);
    assert.ok(!shown.text.includes('[^1]'), 'the call shows as literal text');
    assert.equal(shown.footnotes.length, 1);
    assert.match(shown.footnotes[0], /^The footnote, see Source\./);
    assert.deepEqual(shown.chips, ['Source']);
  });

  it('reads a reference link at the end of a note whose first line, after a byte-order mark, defines it', async () => {
    await open('bom-link.md', 'closes the note');
    const shown = await driver.executeScript(SHOWN);
    assert.deepEqual(shown.links, [['link', 'https://example.org/home']]);
    assert.ok(!shown.text.includes('[home]'), 'the reference shows as literal text');
  });

  for (const [path, signature, quote, chips, what] of [
    ['code-then-item.md', 'The second step', '2. The second step, see Build notes.', ['Build notes'], 'an item numbered 2'],
    ['code-then-empty-item.md', 'Last words', '-\nindented, see Aside', ['Aside'], 'an empty item'],
  ]) {
    it(`reads a quote opening with ${what} after indented code and a blank line as a paragraph, as the reader does`, async () => {
      await open(path, signature);
      const shown = await driver.executeScript(SHOWN);
      assert.deepEqual(shown.quotes, [{ lists: 0, code: 0, text: quote }]);
      assert.deepEqual(shown.chips, chips);
    });
  }

  it('shows a wiki link inside the fence after a tag alone over a delimiter row as code, not as a link', async () => {
    await open('tag-over-row.md', 'ENDMARK');
    const shown = await driver.executeScript(`
      const article = document.querySelector('article.markdown-body');
      return {
        code: [...article.querySelectorAll('pre code')].map((code) => code.textContent),
        links: article.querySelectorAll('.wiki-link, .wiki-link-wrapper').length,
      };
    `);
    assert.equal(shown.links, 0);
    assert.deepEqual(shown.code, ['-->\n\n[[Hidden]] is code\n']);
  });
});
