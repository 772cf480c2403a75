// A folder opened in the application window shows its tree from the top,
// whatever the tree shown before it scrolled to: another folder after a note
// far down the last one was opened, and the same folder opened again after
// its tree was scrolled to the end, in a window of another size.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { basename } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const COUNT = 1500;

/** A folder of `COUNT` one-line notes named `prefix-0001.md` onwards, at its top level. */
function flatFolder(prefix) {
  const files = {};
  for (let i = 1; i <= COUNT; i += 1) files[`${prefix}-${String(i).padStart(4, '0')}.md`] = `# ${prefix} ${i}\n`;
  return makeFixture(files);
}

/** Where the tree's scrolling body stands, and the first row wholly inside it. */
const TREE_VIEW = `
  const body = document.querySelector('[data-testid="workspace-body"]');
  const top = body.getBoundingClientRect().top;
  const rows = [...document.querySelectorAll('[data-testid="file-tree-row"]')]
    .filter((row) => row.getBoundingClientRect().top >= top - 0.5)
    .sort((left, right) => left.getBoundingClientRect().top - right.getBoundingClientRect().top);
  return { scrollTop: body.scrollTop, firstRow: rows[0]?.dataset.path ?? null };
`;

describe('a folder opened in the application window', () => {
  let app;
  let driver;
  const folders = [];

  const rowSelector = (path) => `[data-testid="file-tree-row"][data-path="${path}"]`;

  /**
   * Opens the folder and waits until its own tree stands in the column: the
   * column's title is the folder's name, no document is shown (a folder
   * opened closes the last one, even when it is the same folder) and the
   * rows drawn are the folder's.
   */
  async function openFolder(folder, prefix) {
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const title = document.querySelector('[data-testid="workspace-title"]')?.textContent;
           const rows = [...document.querySelectorAll('[data-testid="file-tree-row"]')];
           return title === arguments[0] && !!document.querySelector('[data-testid="welcome-column"]') &&
             rows.length > 0 && rows.every((row) => row.dataset.path.startsWith(arguments[1] + '-'));`,
          basename(folder),
          prefix,
        ),
      60000,
    );
  }

  /** Scrolls the tree from its top down until the row is drawn, opens its note and waits for its heading. */
  async function openNote(path, title) {
    await driver.executeScript('document.querySelector(\'[data-testid="workspace-body"]\').scrollTop = 0;');
    await driver.wait(
      () =>
        driver.executeScript(
          `const body = document.querySelector('[data-testid="workspace-body"]');
           const row = document.querySelector(arguments[0]);
           if (row) { row.scrollIntoView({ block: 'center' }); return true; }
           body.scrollTop += body.clientHeight;
           return false;`,
          rowSelector(path),
        ),
      20000,
    );
    await driver.findElement(By.css(rowSelector(path))).click();
    await driver.wait(
      () => driver.executeScript('return document.querySelector("article.markdown-body h1")?.textContent ?? null').then((text) => text === title),
      20000,
    );
  }

  /** Asserts that the tree comes to stand at its top, its first row in view: it may take a frame to draw. */
  async function assertTreeAtTop(firstRow) {
    let view = null;
    try {
      await driver.wait(async () => {
        view = await driver.executeScript(TREE_VIEW);
        return view.scrollTop === 0 && view.firstRow === firstRow;
      }, 5000);
    } catch {
      // the view as it last was is what the assertion shows
    }
    assert.deepEqual(view, { scrollTop: 0, firstRow });
  }

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
    folders.push(flatFolder('note'), flatFolder('page'));
  });

  after(async () => {
    await app?.close();
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  });

  it('shows another folder from its top after a note far down the last one was opened', async () => {
    const [notes, pages] = folders;
    await openFolder(notes, 'note');
    await openNote('note-1200.md', 'note 1200');
    const before = await driver.executeScript(TREE_VIEW);
    assert.ok(before.scrollTop > 28 * 1000, `the tree scrolled down to the note: ${JSON.stringify(before)}`);

    await openFolder(pages, 'page');
    await assertTreeAtTop('page-0001.md');
    await app.screenshot('tree-top-other-folder');
  });

  it('shows the same folder opened again from its top after its tree was scrolled to the end, in a smaller window', async () => {
    const [, pages] = folders;
    await driver.manage().window().setRect({ width: 960, height: 600 });
    await openNote('page-0750.md', 'page 750');
    await driver.executeScript('const body = document.querySelector(\'[data-testid="workspace-body"]\'); body.scrollTop = body.scrollHeight;');
    await driver.wait(until.elementLocated(By.css(rowSelector(`page-${COUNT}.md`))), 10000);

    await openFolder(pages, 'page');
    await assertTreeAtTop('page-0001.md');
  });
});
