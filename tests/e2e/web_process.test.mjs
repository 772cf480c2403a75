// The web process that draws the page ends under the window (here by
// SIGKILL, as a fault in the renderer would end it): the window loads the
// page again as at launch while the back end keeps the open folder; a
// second end soon after gives up with the error dialog instead of looping.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const NOTES = { 'alpha.md': '# Alpha\n\nSee [[beta]].\n', 'beta.md': '# Beta\n\nBack to [[alpha]].\n' };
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

  it('loads the page again as at launch, and the back end keeps the open folder', async () => {
    app = await launchApp({ env: { ORVANE_TEST_FATAL_DIALOG_LOG: dialogLog } });
    let { driver } = app;
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="alpha.md"]')), 15000).click();
    await driver.wait(until.elementLocated(By.css('article h1')), 15000);
    assert.equal(await driver.findElement(By.css('article h1')).getText(), 'Alpha');

    await killWebProcess(app);
    driver = app.driver;
    await app.waitForStatus('ready', 20000);
    await driver.wait(until.elementLocated(byTestId('welcome-card')), 10000);
    assert.equal(await driver.getCurrentUrl(), 'orvane://localhost/index.html');
    assert.deepEqual(await driver.findElements(byTestId('file-tree-row')), [], 'the tree starts empty, as at launch');
    assert.deepEqual(await driver.findElements(By.css('article h1')), []);
    // The new process paints the page it has just built a frame later.
    await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done))');
    await app.screenshot('web-process-reloaded');

    const read = await app.invoke('read_markdown', { relativePath: 'beta.md' });
    assert.equal(read.ok, true, JSON.stringify(read.error));
    assert.equal(read.value.content, NOTES['beta.md']);
    assert.ok(app.driverErrors().includes(RELOAD_NOTICE), app.driverErrors());
    assert.equal(existsSync(dialogLog), false, 'no error dialog after one end');

    // The page that came back works: the folder opens again in it.
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="beta.md"]')), 15000).click();
    await driver.wait(async () => (await driver.findElements(By.css('article h1'))).length === 1, 15000);
    assert.equal(await driver.findElement(By.css('article h1')).getText(), 'Beta');

    assert.equal(await app.close(), 0, 'closing the window after a reload still ends cleanly');
    app = null;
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
