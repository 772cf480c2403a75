// A heading link in the real window lands its heading where the note's
// contents entry does: followed from another note, when the heading's part
// is the last one so far and the note goes on arriving after it; clicked
// twice while it lands; clicked while the note still renders; and when the
// reader turns the wheel while it lands.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

// A long note whose heading lies two thirds down, with much after it: its part
// arrives well before the note's end, and ends the document as it stands then.
const paragraph = (n) => `第 ${n} 段：这是一段用来填充的中文段落，包含足够多的文字以便在栏中换行。Filler words so it wraps once or twice in the column.\n\n`;
const paragraphs = (from, to) => Array.from({ length: to - from + 1 }, (_, offset) => paragraph(from + offset)).join('');
const LONG_ZH =
  `# 长文\n\n跳到 [[#深处的标题]]。\n\n${paragraphs(0, 1499)}## A\n\n${paragraphs(1500, 1999)}` +
  `## 深处的标题\n\nDEEP marker\n\n${paragraphs(2000, 2799)}## A\n\n${paragraphs(2800, 2999)}`;
const DEEP = '深处的标题';

const column = 'document.querySelector(\'[data-testid="document-column"]\')';

describe('heading links landing in a long note', () => {
  let app;
  let driver;

  before(async () => {
    const folder = makeFixture({
      'notes/long-zh.md': LONG_ZH,
      'notes/other.md': `[[long-zh#${DEEP}]] then [[long-zh#A]]\n`,
    });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await app.openFolder(`${folder}/notes`, 'other.md');
  });

  after(async () => {
    if (app) await app.close();
  });


  const chip = (label) => driver.wait(until.elementLocated(By.xpath(`//article//button[contains(@class,"wiki-link")][normalize-space()="${label}"]`)), 20000);

  /** Opens the note from the file tree; waits for its text, and for all of it when `whole`. */
  async function open(path, text, whole = true) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector('article.markdown-body');
           return !!a && a.textContent.startsWith(arguments[0]) && (!arguments[1] || a.getAttribute('aria-busy') === 'false');`,
          text,
          whole,
        ),
      60000,
    );
  }
  const openOther = () => open('other.md', `long-zh#${DEEP}`);
  const openLong = (whole = true) => open('long-zh.md', '长文', whole);

  /**
   * Once the column has left `from` and then kept still for half a second:
   * where the heading's top sits below the column's top. The column is looked
   * up afresh on every frame: a chip that opens another note replaces it.
   */
  async function landing(id, from = 0) {
    return driver.executeScript(
      `const [id, from] = arguments;
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       const started = performance.now();
       while (${column}?.scrollTop === from && performance.now() - started < 20000) await frame();
       let last = '';
       let since = performance.now();
       let top = null;
       while (performance.now() - since < 500 && performance.now() - started < 30000) {
         await frame();
         const column = ${column};
         const heading = [...document.querySelectorAll('article.markdown-body [id]')].find((element) => element.id === id);
         top = heading ? Math.round(heading.getBoundingClientRect().top - column.getBoundingClientRect().top - column.clientTop) : null;
         const now = JSON.stringify([column.scrollTop, top]);
         if (now !== last) since = performance.now();
         last = now;
       }
       return top;`,
      id,
      from,
    );
  }

  /** Where the contents entry lands the heading, from the top of the whole note. */
  async function contentsLanding(id) {
    await openOther();
    await openLong();
    const entry = await driver.wait(until.elementLocated(By.css(`nav[aria-label="文章目录"] a[href="#${id}"]`)), 20000);
    await entry.click();
    const top = await landing(id);
    assert.ok(top !== null && top > 0 && top < 100, `the contents entry lands #${id} at ${top}`);
    return top;
  }

  const near = (what, top, expected) => assert.ok(top !== null && Math.abs(top - expected) <= 2, `${what}: ${top} px, the contents entry: ${expected} px`);

  for (const [id, label] of [
    [DEEP, `long-zh#${DEEP}`],
    ['a', 'long-zh#A'],
  ]) {
    it(`lands ${label} followed from another note where its contents entry does`, async () => {
      await app.setWindow(1920, 1080);
      const expected = await contentsLanding(id);
      await openOther();
      await (await chip(label)).click();
      near(`${label} from other.md`, await landing(id), expected);
      await app.screenshot(`heading-landing-from-another-note-${id === DEEP ? 'deep' : id}`);
    });
  }

  it('changes nothing when a heading link is clicked twice while it lands', async () => {
    await app.setWindow(1200, 760);
    const expected = await contentsLanding(DEEP);
    // The note's own chip, and a chip that opens the note afresh.
    for (const [label, whole] of [
      [DEEP, true],
      [`long-zh#${DEEP}`, false],
    ]) {
      await openOther();
      if (whole) await openLong();
      const target = await chip(label);
      await driver.actions().move({ origin: target }).click().pause(150).click().perform();
      near(`${label} clicked twice`, await landing(DEEP), expected);
    }
  });

  it('lands the note’s own chip clicked while the note still renders', async () => {
    await app.setWindow(1200, 760);
    const expected = await contentsLanding(DEEP);
    await openOther();
    await openLong(false);
    await (await chip(DEEP)).click();
    near('clicked while rendering', await landing(DEEP), expected);
  });

  it('never leaves the view past the heading when the reader turns the wheel as it lands', async () => {
    await app.setWindow(1200, 760);
    const expected = await contentsLanding(DEEP);
    await openOther();
    await (await chip(`long-zh#${DEEP}`)).click();
    // As soon as the note's column has moved: the note is still arriving.
    await driver.wait(() => driver.executeScript(`return (${column}?.scrollTop ?? 0) > 0 && !!document.getElementById(arguments[0]);`, DEEP), 20000);
    await driver.actions().scroll(0, 0, 0, -200, await driver.findElement(By.css('[data-testid="document-column"]'))).perform();
    await driver.actions().clear();
    const top = await landing(DEEP, -1);
    // Turned up: the heading ends at its place or lower, never above it.
    assert.ok(top !== null && top >= expected - 1, `after a wheel turn up: ${top} px, the contents entry: ${expected} px`);
  });
});
