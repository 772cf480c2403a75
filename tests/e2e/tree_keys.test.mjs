// The file tree from the keyboard in the application window: Tab enters and
// leaves the tree in one stop, the arrows walk its rows and open and close
// folders, Home and End reach either end of a long list (scrolled into view),
// and Enter opens the focused note.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { By, Key, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const COUNT = 200;
const note = (i) => `note-${String(i).padStart(3, '0')}.md`;
const LAST = note(COUNT - 1);

function fixture() {
  const files = {
    'guides/deep/inner.md': '# Inner\n',
    'guides/start.md': '# Start\n',
  };
  for (let i = 0; i < COUNT; i += 1) files[note(i)] = `# Note ${i}\n`;
  return files;
}

describe('the file tree from the keyboard', () => {
  let app;
  let driver;
  let folder;

  const rowSelector = (path) => `[data-testid="file-tree-row"][data-path="${path}"]`;
  const row = (path) => driver.findElement(By.css(rowSelector(path)));
  const press = (...keys) => driver.actions().sendKeys(...keys).perform();
  /** The focused element's row path, or its description when focus is elsewhere. */
  const focused = () =>
    driver.executeScript(
      `const element = document.activeElement;
       return element?.dataset.path ?? (element ? element.tagName + ':' + (element.getAttribute('aria-label') ?? '') : null);`,
    );
  const waitForFocus = async (path) => {
    await driver.wait(async () => (await focused()) === path, 5000).catch(() => {});
    assert.equal(await focused(), path);
  };
  const tabStops = () =>
    driver.executeScript(
      'return [...document.querySelectorAll("[data-testid=file-tree-row]")].filter((row) => row.tabIndex === 0).map((row) => row.dataset.path)',
    );
  // Whether the row is in the page and wholly inside the tree's scrolling body.
  const rowInView = (path) =>
    driver.executeScript(
      `const row = document.querySelector(arguments[0]);
       if (!row) return false;
       const body = document.querySelector('[data-testid="workspace-body"]').getBoundingClientRect();
       const box = row.getBoundingClientRect();
       return box.top >= body.top && box.bottom <= body.bottom;`,
      rowSelector(path),
    );
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');

  before(async () => {
    folder = makeFixture(fixture());
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(async () => (await driver.findElement(byTestId('footer-count')).getText()) === `${COUNT + 2} 个 Markdown 文件`, 30000);
    await driver.wait(until.elementLocated(By.css(rowSelector('guides'))), 10000);
  });

  after(async () => {
    await app?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('enters the tree with one Tab at a single row and leaves it with the next', async () => {
    assert.deepEqual(await tabStops(), ['guides']);
    await driver.executeScript('document.querySelector(\'button[aria-label="打开 Markdown 工作目录"]\').focus()');
    await press(Key.TAB);
    await waitForFocus('guides');
    await press(Key.TAB);
    const outside = await focused();
    assert.ok(!(await driver.executeScript('return document.querySelector("[data-testid=file-tree]").contains(document.activeElement)')), `focus stayed in the tree at ${outside}`);
    await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
    await waitForFocus('guides');
  });

  it('moves focus between the rows with the arrow keys', async () => {
    await driver.executeScript(`document.querySelector(arguments[0]).focus()`, rowSelector('guides'));
    await waitForFocus('guides');
    for (const [key, path] of [
      [Key.ARROW_DOWN, 'guides/deep'],
      [Key.ARROW_DOWN, 'guides/start.md'],
      [Key.ARROW_DOWN, note(0)],
      [Key.ARROW_UP, 'guides/start.md'],
      [Key.ARROW_UP, 'guides/deep'],
    ]) {
      await press(key);
      await waitForFocus(path);
      assert.deepEqual(await tabStops(), [path]);
    }
    const ring = await driver.executeScript('const style = getComputedStyle(document.activeElement); return [style.outlineStyle, style.outlineColor];');
    assert.equal(ring[0], 'solid');
    const primary = await driver.executeScript('return getComputedStyle(document.documentElement).getPropertyValue("--color-primary").trim()');
    assert.equal(ring[1], `rgb(${primary.split(/\s+/).join(', ')})`);
    await app.screenshot('tree-keys-focus');
  });

  it('expands and collapses folders with Right and Left, and moves into and out of them', async () => {
    await waitForFocus('guides/deep');
    const expanded = (path) => row(path).getAttribute('aria-expanded');
    assert.equal(await expanded('guides/deep'), 'false');
    await press(Key.ARROW_RIGHT);
    await driver.wait(until.elementLocated(By.css(rowSelector('guides/deep/inner.md'))), 5000);
    assert.equal(await expanded('guides/deep'), 'true');
    await waitForFocus('guides/deep');
    await press(Key.ARROW_RIGHT);
    await waitForFocus('guides/deep/inner.md');
    assert.equal(await row('guides/deep/inner.md').getAttribute('aria-level'), '3');
    await press(Key.ARROW_LEFT);
    await waitForFocus('guides/deep');
    await press(Key.ARROW_LEFT);
    await driver.wait(async () => (await driver.findElements(By.css(rowSelector('guides/deep/inner.md')))).length === 0, 5000);
    assert.equal(await expanded('guides/deep'), 'false');
    await waitForFocus('guides/deep');
    await press(Key.ARROW_LEFT);
    await waitForFocus('guides');
    await press(Key.ARROW_LEFT);
    await driver.wait(async () => (await driver.findElements(By.css(rowSelector('guides/start.md')))).length === 0, 5000);
    assert.equal(await expanded('guides'), 'false');
    await press(Key.ARROW_DOWN);
    await waitForFocus(note(0));
    await press(Key.ARROW_UP, Key.ARROW_RIGHT);
    await driver.wait(until.elementLocated(By.css(rowSelector('guides/start.md'))), 5000);
    await waitForFocus('guides');
  });

  it('reaches the last of many notes with End, in view, and the first with Home', async () => {
    assert.equal(await rowInView(LAST), false);
    await press(Key.END);
    await waitForFocus(LAST);
    await driver.wait(() => rowInView(LAST), 5000);
    await app.screenshot('tree-keys-end');
    await press(Key.HOME);
    await waitForFocus('guides');
    await driver.wait(() => rowInView('guides'), 5000);
    assert.equal(await driver.executeScript('return document.querySelector(\'[data-testid="workspace-body"]\').scrollTop'), 0);
  });

  it('opens the focused note with Enter and toggles a folder with it', async () => {
    await press(Key.END);
    await waitForFocus(LAST);
    await press(Key.ENTER);
    await driver.wait(async () => (await heading()) === `Note ${COUNT - 1}`, 10000);
    assert.equal(await row(LAST).getAttribute('aria-selected'), 'true');
    await waitForFocus(LAST);
    await press(Key.ARROW_UP, Key.ENTER);
    await driver.wait(async () => (await heading()) === `Note ${COUNT - 2}`, 10000);
    await press(Key.HOME, Key.ENTER);
    await driver.wait(async () => (await row('guides').getAttribute('aria-expanded')) === 'false', 5000);
    await press(Key.ENTER);
    await driver.wait(async () => (await row('guides').getAttribute('aria-expanded')) === 'true', 5000);
    await waitForFocus('guides');
  });
});
