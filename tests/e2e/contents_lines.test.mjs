// The contents list of notes shaped as real documentation writes them:
// headings right under a tag of their own line (`<DeepDive>`, `<Note>`),
// inside comments, in fences of four backquotes around fences of three, in
// fences with info strings, in list items and under tildes, and notes saved
// with carriage returns alone or opening with a byte-order mark. Every entry,
// clicked, brings its heading to the column's top, and every heading the
// view draws has its entry. Screenshots land in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const paragraphs = (count, tag) =>
  Array.from(
    { length: count },
    (_, n) => `${tag} 第 ${n} 段：这是一段用来填充的中文段落，包含足够多的文字以便在栏中换行。Filler words so it wraps once or twice in the column.`,
  );

/**
 * The note's blocks, each heading the view draws as [level, text] and each
 * other block as its lines; the headings after `hiddenAt` are lines of an
 * unclosed fence.
 */
function noteBlocks(title, before, after) {
  return [
    [1, title],
    ...paragraphs(before, 'intro'),
    [2, 'Installing'],
    ...paragraphs(3, 'install'),
    '1. Install the tool:\n\n   ```sh\n   # install it for every user\n   npm i -g tool\n   ```\n\n2. Check it:\n\n   ```\n   tool --version\n   ```',
    '- a step\n  ```\n  # run this first\n  ```',
    [2, 'Configuring'],
    ...paragraphs(4, 'configure'),
    '<DeepDive>\n## How the options are read\n\nThe options come from three places.\n</DeepDive>',
    [3, 'Options'],
    ...paragraphs(4, 'options'),
    '<Note>\n### A note on defaults\n</Note>',
    [3, 'Defaults'],
    ...paragraphs(3, 'defaults'),
    '<!--\n## Left out for now\n\nOld text.\n\n### Older still\n-->',
    [2, 'Examples'],
    ...paragraphs(3, 'examples'),
    '````md\nA fence shown as it is written:\n\n```js\n# not a heading\n```\n````',
    [3, 'Example one'],
    ...paragraphs(4, 'one'),
    '~~~\n```\n# inside tildes\n~~~',
    [3, 'Example two'],
    ...paragraphs(3, 'two'),
    '```\n# shown as code\n```text\n# still code\n```',
    [2, 'Reference'],
    ...paragraphs(4, 'reference'),
    '$$\n# not a heading either\n$$',
    [3, 'API'],
    ...paragraphs(3, 'api'),
    [3, 'CLI'],
    ...paragraphs(3, 'cli'),
    [2, 'FAQ'],
    ...paragraphs(3, 'faq'),
    '```js title="example.js"\n# the title line above has an info string\n```',
    [2, 'FAQ'],
    ...paragraphs(3, 'faq again'),
    [2, 'Last words'],
    ...paragraphs(after, 'after'),
    '```\n# never closed',
  ];
}

/** The note's text with `lineEnd` between lines, and the headings it draws as [level, text]. */
function note(title, { before, after, lineEnd = '\n', mark = '' }) {
  const blocks = noteBlocks(title, before, after);
  const text = blocks.map((block) => (Array.isArray(block) ? `${'#'.repeat(block[0])} ${block[1]}` : block)).join('\n\n');
  return { content: mark + text.replace(/\n/g, lineEnd) + lineEnd, headings: blocks.filter(Array.isArray) };
}

const NOTES = {
  'guide.md': note('Guide', { before: 4, after: 40 }),
  'guide-long.md': note('Long guide', { before: 700, after: 60 }),
  'guide-cr.md': note('Guide with carriage returns', { before: 30, after: 40, lineEnd: '\r' }),
  'guide-bom.md': note('Guide with a mark', { before: 0, after: 45, lineEnd: '\r\n', mark: '\uFEFF' }),
  'guide-end.md': note('Guide that ends soon', { before: 12, after: 1 }),
};

const column = 'document.querySelector(\'[data-testid="document-column"]\')';

// The headings the view draws, outside quotes, callouts and list items, as
// [id, text], found by scrolling the column through the note: boxes far
// from the view hold no markup.
const DRAWN_HEADINGS = `
  const column = ${column};
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const seen = new Map();
  const look = () => {
    let added = 0;
    for (const heading of document.querySelectorAll('article.markdown-body :is(h1, h2, h3, h4, h5, h6)')) {
      if (heading.closest('blockquote, li') || seen.has(heading.id)) continue;
      seen.set(heading.id, heading.textContent);
      added += 1;
    }
    return added;
  };
  for (let top = 0; ; top += Math.max(100, Math.floor(column.clientHeight / 2))) {
    column.scrollTop = top;
    let quiet = 0;
    while (quiet < 6) {
      await frame();
      quiet = look() === 0 ? quiet + 1 : 0;
    }
    if (column.scrollTop + column.clientHeight >= column.scrollHeight - 1) break;
  }
  column.scrollTop = 0;
  return [...seen.entries()];`;

describe('contents lines as the view reads the note', () => {
  let app;
  let driver;

  before(async () => {
    const files = Object.fromEntries(Object.entries(NOTES).map(([path, { content }]) => [path, content]));
    const folder = makeFixture(files);
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await app.openFolder(folder, 'guide.md');
  });

  after(async () => {
    if (app) await app.close();
  });

  /** Opens the note; resolves once its first heading is drawn and its contents list names it. */
  async function open(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const first = document.querySelector('nav[aria-label="文章目录"] a');
           return document.querySelector('article.markdown-body h1')?.textContent === arguments[0] && first?.title === arguments[0];`,
          title,
        ),
      60000,
      `the note "${title}" or its contents did not show`,
    );
  }

  /** The contents entries as [id, text]. */
  function entries() {
    return driver.executeScript(
      `return [...document.querySelectorAll('nav[aria-label="文章目录"] a')].map((entry) => [decodeURIComponent(entry.getAttribute('href').slice(1)), entry.title]);`,
    );
  }

  /**
   * Once the column has moved from `from` (or two seconds went by) and kept
   * still for a while: where the heading with the id sits below the
   * column's top, and whether the column is at its top or its bottom.
   */
  function landing(id, from) {
    return driver.executeScript(
      `const [id, from] = arguments;
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       const started = performance.now();
       while (${column}.scrollTop === from && performance.now() - started < 2000) await frame();
       let last = '';
       let still = 0;
       let top = null;
       let edge = false;
       while (still < 20 && performance.now() - started < 20000) {
         await frame();
         const column = ${column};
         const heading = document.querySelector('article.markdown-body').querySelector('[id="' + CSS.escape(id) + '"]');
         top = heading && Math.round(heading.getBoundingClientRect().top - column.getBoundingClientRect().top - column.clientTop);
         edge = column.scrollTop === 0 || column.scrollTop + column.clientHeight >= column.scrollHeight - 1;
         const now = JSON.stringify([column.scrollTop, top]);
         still = now === last ? still + 1 : 0;
         last = now;
       }
       return { top, edge, height: ${column}.clientHeight };`,
      id,
      from,
    );
  }

  const RUNS = [
    ['guide.md', 1200, 760],
    ['guide-long.md', 1200, 760],
    ['guide-cr.md', 1200, 760],
    ['guide-bom.md', 1200, 760],
    ['guide-end.md', 1200, 760],
    ['guide-cr.md', 1920, 1080],
    ['guide-long.md', 1920, 1080],
  ];

  for (const [path, width, height] of RUNS) {
    it(`lists exactly the headings drawn in ${path}, and each entry reaches its own, at ${width}×${height}`, async () => {
      await driver.manage().window().setRect({ width, height });
      const { headings } = NOTES[path];
      await open(path, headings[0][1]);
      const listed = await entries();
      assert.deepEqual(
        listed.map(([, text]) => text),
        headings.map(([, text]) => text),
      );
      const drawn = await driver.executeScript(DRAWN_HEADINGS);
      assert.deepEqual([...listed].sort(), [...drawn].sort());

      // Downwards, then back up, so that each heading is reached from either side.
      const order = [...listed.keys()];
      const missed = [];
      for (const index of [...order, ...[...order].reverse()]) {
        const [id, text] = listed[index];
        const from = await driver.executeScript(`return ${column}.scrollTop;`);
        const anchors = await driver.findElements(By.css('nav[aria-label="文章目录"] a'));
        await anchors[index].click();
        const { top, edge, height } = await landing(id, from);
        // Near either end of the note the column can take a heading no higher, but it is in view.
        const asHighAsItGoes = edge && top !== null && top >= 22 && top <= height - 40;
        if (!asHighAsItGoes && (top === null || Math.abs(top - 24) > 2)) missed.push(`${text} (#${id}): ${top}`);
      }
      if (missed.length > 0) await app.screenshot(`contents-lines-${path}-${width}x${height}`);
      assert.deepEqual(missed, []);
    });
  }
});
