// Reading a long note with the keyboard in the real window, keys pressed
// through the X server as a user's keyboard gives them: Page Down, Space,
// the arrows, Home and End move the column from the first line to the last,
// however many of the note's parts give their markup up on the way, after a
// click on the text or beside it; the tree keeps its own keys; text can
// still be selected.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';
import { clickAt, pointAt, pressKeys, turnWheel } from './lib/x_input.mjs';

const sentence = 'The quick brown fox jumps over the lazy dog, again and again, so that each paragraph wraps over a couple of lines.';
const paragraph = (n) => `Paragraph ${n}: ${sentence}\n\n`;
const prose = (count, from = 0) => Array.from({ length: count }, (_, i) => paragraph(from + i)).join('');
// A note of 400 paragraphs with some headings, a table and code among them,
// and one of about 1.5 MB.
const MIXED =
  `# Keys\n\n${prose(100)}## Middle\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n${prose(150, 100)}` +
  `\`\`\`js\nconst x = 1;\n\`\`\`\n\n${prose(150, 250)}LAST LINE of the note.\n`;
const HUGE = `# Huge\n\n${prose(11000)}LAST LINE of the note.\n`;

const COLUMN = 'document.querySelector(\'[data-testid="document-column"]\')';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('reading a long note with the keyboard', () => {
  let app;
  let driver;

  before(async () => {
    const folder = makeFixture({ 'notes/mixed.md': MIXED, 'notes/huge.md': HUGE, 'notes/short.md': '# Short\n\nA short note.\n' });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await app.openFolder(`${folder}/notes`, 'mixed.md');
  });

  after(async () => {
    if (app) await app.close();
  });


  /** Opens the note from the tree and waits until it has all arrived. */
  async function open(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector('article.markdown-body');
           return !!a && a.querySelector('h1')?.textContent === arguments[0] && a.getAttribute('aria-busy') === 'false';`,
          title,
        ),
      60000,
    );
  }

  const column = () => driver.findElement(By.css('[data-testid="document-column"]'));
  const scrollTop = () => driver.executeScript(`return Math.round(${COLUMN}.scrollTop)`);
  const bottom = () => driver.executeScript(`const c = ${COLUMN}; return Math.round(c.scrollHeight - c.clientHeight)`);
  /** Where the note's last line is, in px below the column's top, and the column's height. */
  const lastLine = () =>
    driver.executeScript(
      `const c = ${COLUMN};
       const p = [...document.querySelectorAll('article.markdown-body p')].find((e) => e.textContent.startsWith('LAST LINE'));
       return p ? { top: Math.round(p.getBoundingClientRect().top - c.getBoundingClientRect().top), height: c.clientHeight } : null;`,
    );

  /** Presses the key and waits until the column has settled (the boxes it reached filled). */
  async function press(key, pause = 400) {
    pressKeys(key);
    await sleep(pause);
    return scrollTop();
  }

  async function assertAtEnd(what) {
    // The parts near the end fill after the jump and lengthen the note: the end follows.
    await driver.wait(async () => {
      const line = await lastLine();
      return line !== null && line.top > 0 && line.top < line.height && (await scrollTop()) >= (await bottom()) - 1;
    }, 10000, `${what}: the note's last line is not on screen at the end of the column`);
  }

  it('pages through a note of 400 paragraphs from its first line to its last, Page Down every 400 ms after a click on the text', async () => {
    await app.setWindow(1200, 760);
    await open('mixed.md', 'Keys');
    const text = await driver.findElement(By.xpath('//article//p[starts-with(normalize-space(), "Paragraph 3:")]'));
    await clickAt(driver, text);
    const tops = [await scrollTop()];
    for (let presses = 0; presses < 200; presses += 1) {
      tops.push(await press('Next'));
      if (tops.at(-1) === tops.at(-2) && tops.at(-1) >= (await bottom()) - 1) break;
      assert.ok(tops.at(-1) > tops.at(-2), `Page Down moved nothing at ${tops.at(-2)} px: ${tops.join(' ')}`);
    }
    await assertAtEnd('Page Down');
    await app.screenshot('reading-keys-page-down-end');
    // Back up with Space after Shift, then the arrows, Home and End.
    const end = await scrollTop();
    assert.ok((await press('shift+space')) < end, 'Shift+Space did not go back');
    const before = await scrollTop();
    const up = await press('Up');
    assert.ok(up < before && before - up <= 60, `the up arrow moved ${before - up} px`);
    assert.equal(await press('Home'), 0, 'Home did not go to the top');
    await press('End', 600);
    await assertAtEnd('End');
    assert.equal(await press('Home'), 0, 'Home did not go to the top after End');
    assert.ok((await press('space')) > 0, 'Space did not go down');
  });

  it('reads a note of 1.5 MB to its end and back, after a click beside the text, with the wheel turned midway', async () => {
    await app.setWindow(1400, 900);
    await open('huge.md', 'Huge');
    // The column beside the article, where no text is.
    await clickAt(driver, await column(), { dx: 20, dy: 300 });
    let top = await scrollTop();
    for (let presses = 0; presses < 30; presses += 1) {
      const next = await press(presses % 2 === 0 ? 'Next' : 'space', 250);
      assert.ok(next > top, `key ${presses + 1} moved nothing at ${top} px`);
      top = next;
    }
    await pointAt(driver, await column());
    turnWheel(5);
    await sleep(400);
    assert.ok((await press('Next')) > top, 'Page Down after the wheel moved nothing');
    await press('End', 1000);
    await assertAtEnd('End in 1.5 MB');
    top = await scrollTop();
    for (let presses = 0; presses < 10; presses += 1) {
      const next = await press('Prior', 250);
      assert.ok(next < top, `Page Up ${presses + 1} moved nothing at ${top} px`);
      top = next;
    }
    assert.equal(await press('Home', 600), 0);
    await press('End', 1000);
    await assertAtEnd('End again');
  });

  it('leaves the tree its own keys while it has focus, and selecting text still works', async () => {
    await app.setWindow(1200, 760);
    await open('mixed.md', 'Keys');
    const row = await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="mixed.md"]'));
    await clickAt(driver, row);
    const focusedRow = () => driver.executeScript('return document.activeElement?.closest?.("[data-testid=file-tree-row]")?.dataset.path ?? null');
    await driver.wait(async () => (await focusedRow()) === 'mixed.md', 2000);
    await press('Down');
    assert.equal(await scrollTop(), 0, 'a key for the tree scrolled the note');
    assert.notEqual(await focusedRow(), 'mixed.md', 'the tree did not take its key');
    // A double click selects a word of the text, and the keys scroll on from there.
    const text = await driver.findElement(By.xpath('//article//p[starts-with(normalize-space(), "Paragraph 5:")]'));
    await clickAt(driver, text, { dx: 30, dy: 8 }, 2);
    await driver.wait(async () => (await driver.executeScript('return String(getSelection())')).trim().length > 0, 2000, 'nothing was selected');
    assert.ok((await press('Next')) > 0, 'Page Down after selecting moved nothing');
  });
});
