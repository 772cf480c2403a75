// Importing a custom theme through the theme menu: the scripted dialog picks
// the file, the theme is applied at once, listed in the menu, and comes back
// applied after a reload and after a restart on the same data folder.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const OCEAN = {
  schemaVersion: 1,
  id: 'ocean',
  name: 'Ocean',
  appearance: 'dark',
  tokens: {
    canvas: [15, 23, 42],
    panel: [30, 41, 59],
    surface: [51, 65, 85],
    border: [71, 85, 105],
    primary: [56, 189, 248],
    muted: [148, 163, 184],
    foreground: [241, 245, 249],
  },
};

const readVariables = (driver) =>
  driver.executeScript(`
    const style = document.documentElement.style;
    return { canvas: style.getPropertyValue('--color-canvas').trim(),
             primary: style.getPropertyValue('--color-primary').trim(),
             dark: document.documentElement.classList.contains('dark') };`);

async function openThemeMenu(driver) {
  if ((await driver.findElements(byTestId('theme-menu'))).length === 0) {
    await driver.findElement(By.css('button[title="选择主题"]')).click();
  }
  return driver.wait(until.elementLocated(byTestId('theme-menu')), 5000);
}

const listedThemeIds = async (driver) => {
  const menu = await openThemeMenu(driver);
  const options = await menu.findElements(byTestId('theme-option'));
  return Promise.all(options.map((option) => option.getAttribute('data-theme-id')));
};

describe('importing a custom theme', () => {
  let app;
  let fixture;
  let dataHome;

  before(async () => {
    fixture = makeFixture({ 'ocean.json': JSON.stringify(OCEAN), 'broken.json': '{"schemaVersion":1,' });
    dataHome = join(makeFixture(), 'data');
    app = await launchApp({ dataHome });
    await app.waitForStatus('ready');
  });

  after(async () => {
    if (app) await app.close();
  });

  it('shows the fixed text for a file that is not a theme, and nothing for a cancel', async () => {
    const { driver } = app;
    const menu = await openThemeMenu(driver);
    app.queueDialog(join(fixture, 'broken.json'));
    await menu.findElement(By.xpath('.//button[normalize-space()="导入 JSON 主题"]')).click();
    await driver.wait(until.elementLocated(By.xpath('//*[normalize-space()="主题文件无效或无法安装"]')), 10000);

    app.queueDialog(null);
    await menu.findElement(By.xpath('.//button[normalize-space()="导入 JSON 主题"]')).click();
    await driver.wait(
      async () => (await driver.findElements(By.xpath('//*[normalize-space()="主题文件无效或无法安装"]'))).length === 0,
      5000,
    );
    assert.deepEqual(await listedThemeIds(driver), ['orvane-light', 'orvane-dark', 'orvane-sepia', 'orvane-midnight']);
  });

  it('applies an imported theme at once and lists it after the built-in ones', async () => {
    const { driver } = app;
    const menu = await openThemeMenu(driver);
    app.queueDialog(join(fixture, 'ocean.json'));
    await menu.findElement(By.xpath('.//button[normalize-space()="导入 JSON 主题"]')).click();
    await driver.wait(async () => (await readVariables(driver)).primary === '56 189 248', 10000);
    assert.deepEqual(await readVariables(driver), { canvas: '15 23 42', primary: '56 189 248', dark: true });
    assert.deepEqual(await listedThemeIds(driver), [
      'orvane-light',
      'orvane-dark',
      'orvane-sepia',
      'orvane-midnight',
      'ocean',
    ]);
    await app.screenshot('theme-imported');
  });

  it('comes back applied after a reload and after a restart', async () => {
    await app.reload();
    await app.waitForStatus('ready');
    await app.driver.wait(async () => (await readVariables(app.driver)).primary === '56 189 248', 10000);
    assert.ok((await listedThemeIds(app.driver)).includes('ocean'));

    assert.equal(await app.close(), 0);
    app = await launchApp({ dataHome });
    await app.waitForStatus('ready');
    await app.driver.wait(async () => (await readVariables(app.driver)).primary === '56 189 248', 10000);
  });
});
