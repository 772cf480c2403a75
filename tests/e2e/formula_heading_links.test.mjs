// Heading links to headings that hold a formula, followed from another note
// (the note then arrives while the link waits for its heading) and from the
// note's own top once it has all arrived (the heading's box then holds no
// markup): written as the source reads, as the heading shows, with an
// alias, and with a character reference. Each brings the heading to the
// column's top, as a plain heading's link does, at two window sizes.
// Screenshots land in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const prose = (count, tag) =>
  Array.from(
    { length: count },
    (_, n) =>
      n % 7 === 3
        ? `${tag} ${n}：公式 $\\hat{y}_{${n}} = \\sum_j w_j x_j + b$ 和 $$\\log \\frac{p_${n}}{1-p}$$`
        : `${tag} 第 ${n} 段：这是一段用来填充的中文段落，包含足够多的文字以便在栏中换行。Filler words so it wraps once or twice.`,
  );

const NOTES = {
  'kaggle-house-price.md': [
    '# 实战 Kaggle 比赛：预测房价',
    '本节末尾见 [[#$K$折交叉验证]]，或 [[#Plain heading]]。',
    ...prose(500, 'k'),
    '## Plain heading',
    'PLAIN',
    ...prose(200, 'p'),
    '## $K$折交叉验证',
    'KFOLD',
    ...prose(700, 'q'),
  ],
  'channels.md': ['# 多输入多输出通道', ...prose(400, 'c'), '## $1\\times 1$ 卷积层', 'CONV', ...prose(300, 'd')],
  'salt.md': ['# Salt', ...prose(300, 's'), '## Salt &amp; $N$ pepper', 'SALT', ...prose(300, 't'), '## Fish &amp; chips', 'FISH', ...prose(300, 'u')],
  'links.md': [
    '# Links',
    '[[kaggle-house-price#Plain heading]]',
    '[[kaggle-house-price#K折交叉验证]]',
    '[[kaggle-house-price#$K$折交叉验证]]',
    '[[kaggle-house-price#K折交叉验证|K 折交叉验证一节]]',
    '[[channels#$1\\times 1$ 卷积层]]',
    '[[channels#1×1 卷积层]]',
    '[[salt#Salt &amp; $N$ pepper]]',
    '[[salt#Fish &amp; chips|fish]]',
  ],
};

// [file, title, chip label, marker under the heading]
const FROM_ANOTHER_NOTE = [
  ['kaggle-house-price.md', '实战', 'kaggle-house-price#Plain heading', 'PLAIN'],
  ['kaggle-house-price.md', '实战', 'kaggle-house-price#K折交叉验证', 'KFOLD'],
  ['kaggle-house-price.md', '实战', 'kaggle-house-price#$K$折交叉验证', 'KFOLD'],
  ['kaggle-house-price.md', '实战', 'K 折交叉验证一节', 'KFOLD'],
  ['channels.md', '多输入', 'channels#$1\\times 1$ 卷积层', 'CONV'],
  ['channels.md', '多输入', 'channels#1×1 卷积层', 'CONV'],
  ['salt.md', 'Salt', 'salt#Salt &amp; $N$ pepper', 'SALT'],
  ['salt.md', 'Salt', 'fish', 'FISH'],
];

const column = 'document.querySelector(\'[data-testid="document-column"]\')';
const busy = `document.querySelector('article.markdown-body')?.getAttribute('aria-busy') === 'true'`;
/** The heading right above the paragraph that reads exactly `marker` (the end of the box before, where a box begins with it). */
const FIND_HEADING = `(marker) => {
  const p = [...document.querySelectorAll('article.markdown-body p')].find((p) => p.textContent === marker);
  return p && (p.previousElementSibling ?? p.parentElement.previousElementSibling?.lastElementChild);
}`;

describe('heading links to headings that hold a formula', () => {
  let app;
  let driver;

  before(async () => {
    const files = {};
    for (const [file, blocks] of Object.entries(NOTES)) files[file] = `${blocks.join('\n\n')}\n`;
    const folder = makeFixture(files);
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await app.openFolder(folder, 'links.md');
  });

  after(async () => {
    if (app) await app.close();
  });


  async function open(file, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${file}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector('article.markdown-body');
           if (${column}) ${column}.scrollTop = 0;
           return !!a && a.getAttribute('aria-busy') === 'false' && a.querySelector('h1')?.textContent.startsWith(arguments[0]);`,
          title,
        ),
      60000,
    );
  }

  /** The note's chip at `index`, in the order they are written. */
  async function chip(index) {
    await driver.wait(until.elementLocated(By.css('article.markdown-body button.wiki-link')), 20000);
    return (await driver.findElements(By.css('article.markdown-body button.wiki-link')))[index];
  }

  /**
   * Once the note titled `title` is shown, has all arrived and its column has
   * left the top and kept still for 30 frames: where the heading above
   * `marker` sits below the column's top, and its scroll margin.
   */
  function landing(title, marker) {
    return driver.executeScript(
      `const [title, marker] = arguments;
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       const started = performance.now();
       const shown = () => document.querySelector('article.markdown-body h1')?.textContent.startsWith(title) && (${column}?.scrollTop ?? 0) > 0;
       while (!shown() && performance.now() - started < 20000) await frame();
       let last = '';
       let still = 0;
       let place = null;
       while ((still < 30 || ${busy}) && performance.now() - started < 60000) {
         await frame();
         const column = ${column};
         const heading = (${FIND_HEADING})(marker);
         const box = heading?.getBoundingClientRect();
         const view = column.getBoundingClientRect();
         place = box && {
           top: Math.round(box.top - view.top - column.clientTop),
           margin: parseFloat(getComputedStyle(heading).scrollMarginTop),
           text: heading.textContent,
         };
         const now = JSON.stringify([column.scrollTop, place]);
         still = now === last ? still + 1 : 0;
         last = now;
       }
       return place;`,
      title,
      marker,
    );
  }

  const atTop = (place) => !!place && Math.abs(place.top - place.margin) <= 2;

  for (const [width, height] of [
    [1200, 760],
    [1920, 1080],
  ]) {
    it(`brings each heading to the column's top when followed from another note, at ${width}×${height}`, async (t) => {
      await app.setWindow(width, height);
      const failures = [];
      const tops = [];
      for (const [index, [file, title, label, marker]] of FROM_ANOTHER_NOTE.entries()) {
        await open('links.md', 'Links');
        const found = await chip(index);
        assert.equal((await found.getText()).trim(), label);
        await found.click();
        const place = await landing(title, marker);
        tops.push(`${label}: ${place?.top}`);
        if (!atTop(place)) {
          failures.push(`${label}: ${JSON.stringify(place)}`);
          await app.screenshot(`formula-heading-links-${file}-${width}x${height}`);
        }
      }
      t.diagnostic(`px below the column's top: ${tops.join(', ')}`);
      assert.deepEqual(failures, []);
    });

    it(`brings the heading to the column's top from the note's own top, its box holding no markup, at ${width}×${height}`, async () => {
      await app.setWindow(width, height);
      await open('kaggle-house-price.md', '实战');
      const filled = await driver.executeScript(`return !!(${FIND_HEADING})('KFOLD');`);
      assert.equal(filled, false, 'the heading is on the page before the link is followed');
      await (await chip(0)).click();
      const place = await landing('实战', 'KFOLD');
      await app.screenshot(`formula-heading-links-own-${width}x${height}`);
      assert.ok(atTop(place), JSON.stringify(place));
    });
  }
});
