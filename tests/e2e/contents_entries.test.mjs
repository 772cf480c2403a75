// Contents entries of headings whose rendered text is not their line's: a
// formula, an aliased wiki link, a character reference. Far down a long
// note, each entry brings its heading to the column's top, where a plain
// heading's entry brings its own, at more than one window size; the headings
// keep the ids the view gives them. Screenshots land in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const paragraphs = (from, to) =>
  Array.from(
    { length: to - from },
    (_, n) => `第 ${from + n} 段：这是一段用来填充的中文段落，包含足够多的文字以便在栏中换行。Filler words so it wraps once or twice in the column.`,
  );

// [entry text, text the rendered heading shows]
const HEADINGS = [
  ['Plain heading', 'Plain heading'],
  ['$1\\times 1$ 卷积层', '卷积层'],
  ['See [[Note|the alias]]', 'See the alias'],
  ['Salt &amp; pepper', 'Salt & pepper'],
];

const NOTE = [
  '# 目录测试',
  ...paragraphs(0, 400),
  `## ${HEADINGS[0][0]}`,
  ...paragraphs(400, 450),
  `## ${HEADINGS[1][0]}`,
  ...paragraphs(450, 500),
  `## ${HEADINGS[2][0]}`,
  ...paragraphs(500, 550),
  `## ${HEADINGS[3][0]}`,
  ...paragraphs(550, 800),
].join('\n\n');

// Long enough that its contents are listed off the page's thread and its
// entries can be clicked while it still renders.
const LONG_NOTE = [
  '# 长目录',
  ...paragraphs(0, 2400),
  `## ${HEADINGS[1][0]}`,
  ...paragraphs(2400, 2600),
  `## ${HEADINGS[2][0]}`,
  ...paragraphs(2600, 3000),
].join('\n\n');

const column = 'document.querySelector(\'[data-testid="document-column"]\')';
const FIND_HEADING = `(shown) => [...document.querySelectorAll('article.markdown-body h2')].find((heading) => heading.textContent.includes(shown))`;

describe('contents entries of headings rendered with other text than their line', () => {
  let app;
  let driver;

  before(async () => {
    const folder = makeFixture({ 'contents.md': `${NOTE}\n`, 'long-contents.md': `${LONG_NOTE}\n`, 'Note.md': '# Note\n' });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="contents.md"]')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  /** Back at the top of the note, once the box of the heading showing `shown` has given up its markup. */
  async function backToTop(shown) {
    await driver.executeScript(`${column}.scrollTop = 0;`);
    await driver.wait(
      () => driver.executeScript(`return ${column}.scrollTop === 0 && !(${FIND_HEADING})(arguments[0]);`, shown),
      10000,
      `the heading "${shown}" stayed on the page at the top of the note`,
    );
  }

  /**
   * Once the column has left the top and kept still for a while: where the
   * heading's top sits below the column's top, whether it is in view, its
   * scroll margin and id.
   */
  function landing(shown) {
    return driver.executeScript(
      `const shown = arguments[0];
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       const started = performance.now();
       while (${column}.scrollTop === 0 && performance.now() - started < 10000) await frame();
       let last = '';
       let still = 0;
       let place = null;
       while (still < 30 && performance.now() - started < 30000) {
         await frame();
         const column = ${column};
         const heading = (${FIND_HEADING})(shown);
         const box = heading?.getBoundingClientRect();
         const view = column.getBoundingClientRect();
         place = box && {
           top: Math.round(box.top - view.top - column.clientTop),
           inView: box.top >= view.top - 1 && box.bottom <= view.bottom + 1,
           margin: parseFloat(getComputedStyle(heading).scrollMarginTop),
           id: heading.id,
         };
         const now = JSON.stringify([column.scrollTop, place]);
         still = now === last ? still + 1 : 0;
         last = now;
       }
       return place;`,
      shown,
    );
  }

  /** Opens the note, or goes back to its top if it is open already (the top's box is then filled again). */
  async function open(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector('article.markdown-body');
           if (${column}) ${column}.scrollTop = 0;
           return !!a && a.getAttribute('aria-busy') === 'false' && a.querySelector('h1')?.textContent === arguments[0];`,
          title,
        ),
      60000,
    );
    await driver.wait(until.elementLocated(By.css('nav[aria-label="文章目录"] a')), 20000);
  }

  async function entry(text) {
    const found = await driver.executeScript(
      `return [...document.querySelectorAll('nav[aria-label="文章目录"] a')].find((entry) => entry.title === arguments[0]) ?? null;`,
      text,
    );
    assert.ok(found, `no contents entry "${text}"`);
    return found;
  }

  for (const [width, height] of [
    [1200, 760],
    [1920, 1080],
  ]) {
    it(`lands each heading at the column's top as a plain heading's entry does, at ${width}×${height}`, async () => {
      await driver.manage().window().setRect({ width, height });
      await open('contents.md', '目录测试');
      const places = [];
      for (const [text, shown] of HEADINGS) {
        await backToTop(shown);
        await (await entry(text)).click();
        const place = await landing(shown);
        assert.ok(place?.inView, `${text}: ${JSON.stringify(place)}`);
        places.push(place);
      }
      await app.screenshot(`contents-entries-${width}x${height}`);
      const [plain] = places;
      assert.ok(Math.abs(plain.top - plain.margin) <= 1, JSON.stringify(plain));
      for (const [index, place] of places.entries()) {
        assert.ok(Math.abs(place.top - plain.top) <= 2, `${HEADINGS[index][0]}: ${JSON.stringify(place)}, plain: ${JSON.stringify(plain)}`);
      }
      // The headings keep the ids the view gives them from their rendered text.
      assert.equal(places[0].id, 'plain-heading');
      assert.equal(places[2].id, 'see-the-alias');
      assert.equal(places[3].id, 'salt-pepper');
    });
  }

  it('lands on the heading of the entry clicked last while the note still renders', async () => {
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await open('contents.md', '目录测试');
    await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="long-contents.md"]')).click();
    // The entries are there as soon as the list is; the heading's part seldom is.
    const first = await driver.wait(async () => {
      const found = await driver.executeScript(
        `const title = document.querySelector('article.markdown-body h1')?.textContent;
         const entry = [...document.querySelectorAll('nav[aria-label="文章目录"] a')].find((entry) => entry.title === arguments[0]);
         return title === '长目录' && entry ? entry : null;`,
        HEADINGS[1][0],
      );
      return found ?? false;
    }, 30000);
    const rendering = await driver.executeScript(`return document.querySelector('article.markdown-body').getAttribute('aria-busy') === 'true';`);
    await first.click();
    await (await entry(HEADINGS[2][0])).click();
    await driver.wait(
      () => driver.executeScript(`return document.querySelector('article.markdown-body').getAttribute('aria-busy') === 'false';`),
      60000,
    );
    const place = await landing(HEADINGS[2][1]);
    await app.screenshot('contents-entries-while-rendering');
    assert.ok(place?.inView, `clicked while rendering: ${rendering}; ${JSON.stringify(place)}`);
    assert.equal(place.id, 'see-the-alias');
  });
});
