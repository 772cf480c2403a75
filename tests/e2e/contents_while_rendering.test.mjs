// Contents entries clicked while the note is still arriving, where another
// heading has the entry's id: the view numbers an underlined heading the
// contents leave out, or a formula heading's entry has the id a later plain
// heading renders with. Clicked as soon as the entry shows, once the other
// heading is on the page, and after the note has arrived, each entry ends
// with the heading of its own line at the column's top, at two window sizes
// and with different text before and after. Screenshots land in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const prose = (count, tag) =>
  Array.from(
    { length: count },
    (_, n) => `${tag} 第 ${n} 段：这是一段用来填充的中文段落，包含足够多的文字以便在栏中换行。Filler words so it wraps once or twice in the column.`,
  );
// Formulas, tables and code before the headings: parts of other heights and pace.
const mixed = (count, tag) =>
  Array.from({ length: count }, (_, n) =>
    n % 3 === 0
      ? `${tag} ${n}: $\\sum_{i=1}^{${n + 2}} x_i^2$ and $$\\frac{a_${n}}{b}$$`
      : n % 3 === 1
        ? `| ${tag} | ${n} |\n|---|---|\n| x | $y_${n}$ |`
        : `\`\`\`js\nconst ${tag}${n} = ${n};\n\`\`\``,
  );

// [file, title, blocks, the marker under each entry's own heading in entry order]
const NOTES = [
  [
    'smallest.md',
    'T',
    ['# T', 'TOP', 'A\n-', 'UNDERLINED', ...prose(60, 'a'), '## A', 'ONE', ...prose(60, 'b'), '## A', 'TWO', ...prose(30, 'c')],
    ['TOP', 'ONE', 'TWO'],
  ],
  [
    'descriptions.md',
    '说明',
    [
      '# 说明',
      'TOP',
      ...mixed(90, 'm'),
      'Description\n-----------',
      'UNDERLINED',
      ...prose(3000, 'a'),
      '## Description',
      'ONE',
      ...prose(1500, 'b'),
      '## Description',
      'TWO',
      ...prose(2500, 'c'),
    ],
    ['TOP', 'ONE', 'TWO'],
  ],
  [
    'formula.md',
    'F',
    ['# F', 'TOP', ...prose(3000, 'a'), '## $a$ b', 'FORMULA', ...prose(4, 'b'), '## a b', 'PLAIN', ...mixed(60, 'm'), ...prose(3000, 'c')],
    ['TOP', 'FORMULA', 'PLAIN'],
  ],
];

const column = 'document.querySelector(\'[data-testid="document-column"]\')';
const busy = `document.querySelector('article.markdown-body')?.getAttribute('aria-busy') === 'true'`;
/** The heading right above the paragraph that reads exactly `marker` (the end of the box before, where a box begins with it). */
const FIND_HEADING = `(marker) => {
  const p = [...document.querySelectorAll('article.markdown-body p')].find((p) => p.textContent === marker);
  return p && (p.previousElementSibling ?? p.parentElement.previousElementSibling?.lastElementChild);
}`;

describe('contents entries clicked while the note renders', () => {
  let app;
  let driver;

  before(async () => {
    const files = { 'start.md': '# Start\n\nNothing here.\n' };
    for (const [file, , blocks] of NOTES) files[file] = `${blocks.join('\n\n')}\n`;
    const folder = makeFixture(files);
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await app.openFolder(folder, 'start.md');
  });

  after(async () => {
    if (app) await app.close();
  });


  /** Opens the note afresh (from another one), and returns as soon as its first part and its contents show. */
  async function openFresh(file, title) {
    await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="start.md"]')).click();
    await driver.wait(() => driver.executeScript(`return document.querySelector('article.markdown-body h1')?.textContent === 'Start';`), 20000);
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${file}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `return document.querySelector('article.markdown-body h1')?.textContent === arguments[0] &&
                  document.querySelectorAll('nav[aria-label="文章目录"] a').length > 0;`,
          title,
        ),
      30000,
    );
  }

  /**
   * Once the note has all arrived and the column has kept still for 30
   * frames: where the heading above `marker` sits below the column's top,
   * and its scroll margin.
   */
  function landing(marker) {
    return driver.executeScript(
      `const marker = arguments[0];
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       const started = performance.now();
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
         };
         const now = JSON.stringify([column.scrollTop, place]);
         still = now === last ? still + 1 : 0;
         last = now;
       }
       return place;`,
      marker,
    );
  }

  /** The index of the box holding the paragraph `marker`, once that is on the page. */
  const boxOf = (marker) =>
    driver.executeScript(
      `const p = [...document.querySelectorAll('article.markdown-body p')].find((p) => p.textContent === arguments[0]);
       return p ? [...document.querySelector('article.markdown-body').children].indexOf(p.closest('.markdown-chunk')) : -1;`,
      marker,
    );

  /** More boxes than any note has: wait for the whole note. */
  const ALL = Number.MAX_SAFE_INTEGER;

  /** Waits until the note has all arrived, or until `box` boxes have (boxes far from the view hold no markup to look for). */
  async function waitFor(box) {
    await driver.wait(
      () => driver.executeScript(`return !(${busy}) || document.querySelector('article.markdown-body').children.length > arguments[0];`, box),
      60000,
    );
  }

  for (const [width, height] of [
    [1200, 760],
    [1920, 1080],
  ]) {
    it(`brings each entry's own heading to the column's top, at ${width}×${height}`, async (t) => {
      await app.setWindow(width, height);
      const failures = [];
      let whileRendering = 0;
      let early = 0;
      const clicks = [];
      for (const [file, title, , markers] of NOTES) {
        // The box of the first heading with the last entry's id but not its line: found once the note is all there.
        let before = null;
        for (const [index, marker] of markers.entries()) {
          if (index === 0) continue;
          // Clicked after the note has arrived, at once, and once the part of the heading before it has arrived.
          const moments = [
            ['after the note has arrived', ALL],
            ['at once', -1],
          ];
          if (before !== null) moments.push(['once the heading before it has arrived', before]);
          for (const [name, box] of moments) {
            await openFresh(file, title);
            await waitFor(box);
            const [rendering, boxes] = await driver.executeScript(
              `return [${busy}, document.querySelector('article.markdown-body').children.length];`,
            );
            if (rendering && file !== 'smallest.md') whileRendering += 1;
            // Before the other heading with the entry's id has arrived: where a scroll to that id would go astray.
            if (box === -1 && before !== null && boxes <= before && file !== 'smallest.md') early += 1;
            clicks.push(`${file} ${index} ${name}: ${rendering ? `while rendering, ${boxes} boxes` : 'rendered'}`);
            const entries = await driver.findElements(By.css('nav[aria-label="文章目录"] a'));
            await entries[index].click();
            const place = await landing(marker);
            clicks[clicks.length - 1] += `, ${place?.top} px`;
            if (!place || Math.abs(place.top - place.margin) > 2) {
              failures.push(`${file} entry ${index} (${marker}) clicked ${name}${rendering ? ' while rendering' : ''}: ${JSON.stringify(place)}`);
              await app.screenshot(`contents-while-rendering-${file}-${index}-${width}x${height}`);
            }
            if (index === 1 && box === ALL) before = await boxOf(marker);
          }
        }
      }
      t.diagnostic(clicks.join('; '));
      assert.deepEqual(failures, []);
      // In the long notes, the clicks before the end do fall while the note renders.
      assert.ok(whileRendering >= 4, clicks.join('\n'));
      assert.ok(early >= 2, clicks.join('\n'));
    });
  }
});
