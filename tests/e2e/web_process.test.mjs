// The web process that draws the page ends under the window (here by
// SIGKILL, as a fault in the renderer would end it): the window loads the
// page again as at launch, and the back end lets go of the open folder as
// the page starts with none, also when the process ends while a folder
// opens; a second end soon after gives up with the error dialog instead of
// looping.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const NOTES = { 'alpha.md': '# Alpha\n\nSee [[beta]].\n', 'beta.md': '# Beta\n\nBack to [[alpha]].\n' };
const NOT_OPEN = { code: 'WORKSPACE_NOT_OPEN', message: '尚未打开工作区' };
const OPEN_FOLDER = 'button[aria-label="打开 Markdown 工作目录"]';
const RELOAD_NOTICE = "the page's web process crashed; loading the page again";
const GIVE_UP =
  "failed to run Orvane Markdown Browser: the page's web process crashed again within 10 seconds of the last restart; " +
  'the page cannot be shown';

/**
 * Ends the one web process of the page, waits for its successor and takes
 * a new WebDriver session (the driver drops its own with the process).
 */
async function killWebProcess(app) {
  const [victim, ...others] = app.webProcesses();
  assert.ok(victim, 'the page has a web process');
  assert.deepEqual(others, [], 'the page has one web process');
  process.kill(victim, 'SIGKILL');
  await app.driver.wait(
    () => app.webProcesses().some((pid) => pid !== victim),
    10000,
    'no new web process was started',
  );
  await app.reattach();
}

/** Resolves once the page has painted what it has just built. */
function paintDone(driver) {
  return driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done))');
}

/** Enough linked notes that opening them keeps the back end busy for a while. */
function manyNotes(count) {
  const notes = {};
  for (let i = 0; i < count; i += 1) {
    const links = [1, 7, 31].map((step) => `[[n${(i + step) % count}]]`).join(' ');
    notes[`n${i}.md`] = `# Note ${i}\n\n${'Filler words that the index reads. '.repeat(20)}\n\n${links}\n`;
  }
  return notes;
}

/** What the page shows of the folder: none, as at launch. */
async function assertNoFolderShown(driver) {
  await driver.wait(until.elementLocated(byTestId('welcome-card')), 10000);
  assert.equal(await driver.findElement(byTestId('workspace-title')).getAttribute('textContent'), '文件');
  assert.deepEqual(await driver.findElements(byTestId('file-tree-row')), [], 'the tree starts empty, as at launch');
  assert.deepEqual(await driver.findElements(By.css('article h1')), []);
}

/** The graph the page asks for agrees: there is no folder to draw. */
async function assertGraphHasNoFolder(app, screenshot) {
  const { driver } = app;
  await driver.findElement(By.css('button[aria-label="打开关系图谱"]')).click();
  const view = await driver.wait(until.elementLocated(By.css('[data-testid="graph-view"]:not([data-status="loading"])')), 10000);
  assert.equal(await view.getAttribute('data-status'), 'error', 'no graph of a folder the page does not show');
  assert.match(await view.getText(), /无法加载图谱/);
  assert.deepEqual(await driver.findElements(byTestId('graph-counts')), []);
  await paintDone(driver);
  await app.screenshot(screenshot);
  await driver.findElement(By.css('button[aria-label="返回文档"]')).click();
  await driver.wait(until.elementLocated(byTestId('welcome-card')), 10000);
}

describe('a web process that ends under the window', () => {
  const folder = makeFixture(NOTES);
  const scratch = makeFixture();
  const dialogLog = join(scratch, 'fatal-dialog.log');
  let app;

  after(async () => {
    await app?.close();
    rmSync(folder, { recursive: true, force: true });
    rmSync(scratch, { recursive: true, force: true });
  });

  it('loads the page again as at launch, and the back end lets go of the open folder too', async () => {
    app = await launchApp({ env: { ORVANE_TEST_FATAL_DIALOG_LOG: dialogLog } });
    let { driver } = app;
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css(OPEN_FOLDER)).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="alpha.md"]')), 15000).click();
    await driver.wait(until.elementLocated(By.css('article h1')), 15000);
    assert.equal(await driver.findElement(By.css('article h1')).getText(), 'Alpha');

    await killWebProcess(app);
    driver = app.driver;
    await app.waitForStatus('ready', 20000);
    await assertNoFolderShown(driver);
    assert.equal(await driver.getCurrentUrl(), 'orvane://localhost/index.html');
    // The new process paints the page it has just built a frame later.
    await paintDone(driver);
    await app.screenshot('web-process-reloaded');

    assert.deepEqual(await app.invoke('read_markdown', { relativePath: 'beta.md' }), { ok: false, error: NOT_OPEN });
    await assertGraphHasNoFolder(app, 'web-process-reloaded-graph');
    assert.ok(app.driverErrors().includes(RELOAD_NOTICE), app.driverErrors());
    assert.equal(existsSync(dialogLog), false, 'no error dialog after one end');

    // The page that came back works: the folder opens again in it, and the
    // back end holds it again, across moves within the page.
    app.queueDialog(folder);
    await driver.findElement(By.css(OPEN_FOLDER)).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="beta.md"]')), 15000).click();
    await driver.wait(async () => (await driver.findElements(By.css('article h1'))).length === 1, 15000);
    assert.equal(await driver.findElement(By.css('article h1')).getText(), 'Beta');
    await driver.executeScript('location.hash = "#beta"');
    assert.equal((await app.invoke('read_markdown', { relativePath: 'alpha.md' })).ok, true);

    // Any later load of the page starts it over the same way.
    await app.reload();
    await app.waitForStatus('ready');
    await assertNoFolderShown(driver);
    assert.deepEqual(await app.invoke('read_markdown', { relativePath: 'alpha.md' }), { ok: false, error: NOT_OPEN });

    assert.equal(await app.close(), 0, 'closing the window after a reload still ends cleanly');
    app = null;
  });

  it('lets go of a folder whose open the web process did not live to see', async () => {
    const many = makeFixture(manyNotes(3000));
    try {
      app = await launchApp({ env: { ORVANE_TEST_FATAL_DIALOG_LOG: dialogLog } });
      let { driver } = app;
      await app.waitForStatus('ready');
      app.queueDialog(folder);
      await driver.findElement(By.css(OPEN_FOLDER)).click();
      await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="alpha.md"]')), 15000).click();
      await driver.wait(until.elementLocated(By.css('article h1')), 15000);

      // The open of the large folder is under way once the back end writes
      // its rows; the index of its notes is built after that, and only then
      // does the folder become the back end's.
      const wal = join(app.appDataDir, 'orvane.sqlite3-wal');
      const walState = () => {
        if (!existsSync(wal)) return '';
        const { ino, size, mtimeNs } = statSync(wal, { bigint: true });
        return `${ino} ${size} ${mtimeNs}`;
      };
      const before = walState();
      app.queueDialog(many);
      await driver.findElement(By.css(OPEN_FOLDER)).click();
      await driver.wait(() => walState() !== before, 30000, 'the back end did not start the open');
      await killWebProcess(app);
      driver = app.driver;
      await app.waitForStatus('ready', 30000);
      await assertNoFolderShown(driver);

      for (const relativePath of ['alpha.md', 'n0.md']) {
        assert.deepEqual(await app.invoke('read_markdown', { relativePath }), { ok: false, error: NOT_OPEN });
      }
      await assertGraphHasNoFolder(app, 'web-process-ended-during-open');

      // Reopened, the folder is the back end's and the page's alike.
      app.queueDialog(folder);
      await driver.findElement(By.css(OPEN_FOLDER)).click();
      await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="alpha.md"]')), 15000);
      await driver.findElement(By.css('button[aria-label="打开关系图谱"]')).click();
      await driver.wait(until.elementLocated(By.css('[data-testid="graph-view"][data-status="ready"]')), 15000);
      assert.equal(await driver.findElement(byTestId('graph-counts')).getText(), '2 节点 · 2 关系');

      assert.equal(await app.close(), 0);
      app = null;
    } finally {
      rmSync(many, { recursive: true, force: true });
    }
  });

  it('gives up with the error dialog, and ends, when it ends again soon after', async () => {
    app = await launchApp({ env: { ORVANE_TEST_FATAL_DIALOG_LOG: dialogLog } });
    await app.waitForStatus('ready');
    await killWebProcess(app);
    // The page is back and working before its process is ended again.
    await app.waitForStatus('ready', 20000);
    process.kill(app.webProcesses()[0], 'SIGKILL');

    assert.equal(await app.waitForExit(20000), 101);
    assert.deepEqual(readFileSync(dialogLog, 'utf8').split('\n'), ['Orvane', GIVE_UP, '']);
    const log = app.driverErrors();
    assert.equal(log.split(RELOAD_NOTICE).length - 1, 1, `one reload, not a loop:\n${log}`);
    assert.ok(log.includes(`${GIVE_UP}\n`), log);
  });
});
