// The plugin menu and callouts in the real window: import a manifest through
// the scripted dialog, see its callouts render, turn it off and on, keep it
// across a reload and uninstall it after the confirmation.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const MANIFEST = {
  schemaVersion: 1,
  id: 'study-notes',
  name: 'Study Notes',
  version: '1.2.0',
  description: 'Callouts for study notes',
  author: 'Orvane',
  contributes: { callouts: [{ id: 'exam', label: '考点', icon: 'warning', color: [239, 68, 68] }] },
};

const NOTES = '# Callouts\n\n> [!exam] 重点\n> Body text\n\n> [!EXAM]\n\n> [!nope] Unknown type\n';

describe('plugins in the application window', () => {
  let app;
  let driver;
  let fixture;

  const find = (id) => driver.findElement(byTestId(id));
  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const menuText = () => find('plugin-menu').getAttribute('textContent');
  const callouts = () =>
    driver.executeScript(`
      const article = document.querySelector('article.markdown-body');
      return {
        rendered: article.getAttribute('aria-busy') === 'false',
        callouts: [...article.querySelectorAll('aside.markdown-callout')].map((aside) => ({
          id: aside.dataset.callout,
          color: aside.style.getPropertyValue('--callout-color'),
          title: aside.querySelector('.markdown-callout-title span').textContent,
          icon: aside.querySelector('.markdown-callout-title svg').getAttribute('class'),
          content: aside.querySelector('.markdown-callout-content').textContent.trim(),
        })),
        quotes: [...article.querySelectorAll('blockquote')].map((quote) => quote.textContent.trim()),
      };`);

  /**
   * Waits until the note, drawn anew with the callouts in force, shows
   * `count` of them. A note being drawn anew shows none for a moment, and
   * no quote either: the wait is for the note finished, all three of its
   * quotes drawn as callouts or as quotes.
   */
  async function waitForCallouts(count) {
    await driver.wait(async () => {
      const shown = await callouts();
      return shown.rendered && shown.callouts.length === count && shown.callouts.length + shown.quotes.length === 3;
    }, 10000);
    return callouts();
  }

  async function importManifest(path) {
    app.queueDialog(path);
    await find('plugin-menu').findElement(By.xpath('.//button[normalize-space()="导入插件清单"]')).click();
  }

  before(async () => {
    fixture = makeFixture({
      'notes/callouts.md': NOTES,
      'manifests/study.json': JSON.stringify(MANIFEST),
      'manifests/broken.json': '{"schemaVersion": 1, "id": "x", "id": "x"}',
    });
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
    app.queueDialog(`${fixture}/notes`);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="callouts.md"]')), 10000).click();
    await driver.wait(until.elementLocated(By.css('article blockquote')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('starts with no plugins and blockquotes shown plain', async () => {
    await byLabel('管理插件').click();
    assert.equal(await menuText(), '插件仅运行经过验证的声明式贡献点尚未安装插件导入 JSON 清单后自动启用导入插件清单');
    const { callouts: boxes, quotes } = await callouts();
    assert.deepEqual(boxes, []);
    assert.deepEqual(quotes, ['[!exam] 重点\nBody text', '[!EXAM]', '[!nope] Unknown type']);
  });

  it('keeps the list on a cancelled or invalid import', async () => {
    await importManifest(null);
    await importManifest(`${fixture}/manifests/broken.json`);
    const error = await driver.wait(until.elementLocated(By.xpath('//*[normalize-space()="插件清单无效或无法安装"]')), 10000);
    assert.equal(await error.getAttribute('class'), 'px-2 py-1 text-[10px] text-red-500');
    assert.equal((await driver.findElements(byTestId('plugin-card'))).length, 0);
  });

  it('imports a manifest enabled and renders its callouts', async () => {
    await importManifest(`${fixture}/manifests/study.json`);
    const card = await driver.wait(until.elementLocated(byTestId('plugin-card')), 10000);
    assert.equal(await card.getAttribute('textContent'), 'Study Notes v1.2.0Callouts for study notesOrvane · 1 个 Callout');
    assert.equal(await byLabel('停用Study Notes').getAttribute('aria-checked'), 'true');
    assert.equal((await driver.findElements(By.xpath('//*[normalize-space()="插件清单无效或无法安装"]'))).length, 0);

    const { callouts: boxes, quotes } = await waitForCallouts(2);
    assert.deepEqual(boxes, [
      { id: 'exam', color: '239 68 68', title: '重点', icon: 'lucide lucide-triangle-alert', content: 'Body text' },
      { id: 'exam', color: '239 68 68', title: '考点', icon: 'lucide lucide-triangle-alert', content: '' },
    ]);
    assert.deepEqual(quotes, ['[!nope] Unknown type']);
    await app.screenshot('plugins-callouts');
  });

  it('turns the plugin off and on, callouts following', async () => {
    await byLabel('停用Study Notes').click();
    const off = await driver.wait(until.elementLocated(By.css('button[aria-label="启用Study Notes"]')), 10000);
    assert.equal(await off.getAttribute('aria-checked'), 'false');
    assert.equal((await waitForCallouts(0)).quotes[0], '[!exam] 重点\nBody text');
    assert.equal((await app.invoke('list_plugins')).value[0].enabled, false);

    await off.click();
    await driver.wait(until.elementLocated(By.css('button[aria-label="停用Study Notes"][aria-checked="true"]')), 10000);
    await waitForCallouts(2);
  });

  it('keeps the plugin and its state across a reload', async () => {
    await byLabel('停用Study Notes').click();
    await driver.wait(until.elementLocated(By.css('button[aria-label="启用Study Notes"]')), 10000);
    await app.reload();
    await app.waitForStatus('ready');
    await byLabel('管理插件').click();
    const toggle = await driver.wait(until.elementLocated(By.css('button[aria-label="启用Study Notes"]')), 10000);
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');
    await toggle.click();
    await driver.wait(until.elementLocated(By.css('button[aria-label="停用Study Notes"]')), 10000);
  });

  it('uninstalls only after the confirmation is accepted', async () => {
    await byLabel('卸载Study Notes').click();
    let prompt = await driver.wait(until.alertIsPresent(), 10000);
    assert.equal(await prompt.getText(), '确定卸载插件\u201cStudy Notes\u201d吗\uff1f');
    await prompt.dismiss();
    assert.equal((await driver.findElements(byTestId('plugin-card'))).length, 1);
    assert.equal((await app.invoke('list_plugins')).value.length, 1);

    await byLabel('卸载Study Notes').click();
    prompt = await driver.wait(until.alertIsPresent(), 10000);
    await prompt.accept();
    await driver.wait(async () => (await driver.findElements(byTestId('plugin-card'))).length === 0, 10000);
    assert.ok((await menuText()).includes('尚未安装插件'));
    assert.deepEqual((await app.invoke('list_plugins')).value, []);
  });
});
