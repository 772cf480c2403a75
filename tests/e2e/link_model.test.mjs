// The wiki links of a help-style note, as the page shows them and as the
// index stores them: a link in a table cell written with an escaped alias
// bar, and a link on a callout line that also holds a Markdown link, each
// become a chip that opens its target, and each is listed in its target's
// backlinks. Escaped brackets make no chip and no backlink.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const HELP = [
  '# Help',
  '',
  '| View | Note |',
  '| --- | --- |',
  '| [[Table view\\|Table]] | rows and columns |',
  '',
  '> [!tip] use [[Sync|the sync service]] or [git](https://example.com/git)',
  '',
  'Written to show the brackets: \\[\\[Sync\\]\\]',
  '',
].join('\n');

const FIXTURE = {
  'Help.md': HELP,
  'Table view.md': '# Table view\n',
  'Sync.md': '# Sync\n',
};

describe('wiki links the page shows are the ones the index stores', () => {
  let app;
  let driver;

  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const chips = () =>
    driver.executeScript('return [...document.querySelectorAll("article button.wiki-link")].map((chip) => chip.textContent.trim())');
  const chip = (label) => driver.findElement(By.xpath(`//article//button[contains(@class,"wiki-link")][normalize-space()="${label}"]`));
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');
  const waitForHeading = (title) => driver.wait(async () => (await heading()) === title, 10000);

  async function openFromTree(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await waitForHeading(title);
  }

  async function backlinkSources() {
    await driver.findElement(By.xpath('//aside[@data-testid="side-panel"]//button[normalize-space()="链接"]')).click();
    const panel = await driver.wait(until.elementLocated(byTestId('backlinks-panel')), 10000);
    await driver.wait(async () => (await panel.findElements(By.css('section > button'))).length > 0, 10000);
    const summary = await panel.findElement(By.css('p')).getText();
    const headers = await panel.findElements(By.css('section > button'));
    const sources = await Promise.all(headers.map((header) => header.getAttribute('title')));
    const references = await panel.findElements(By.css('section > div > button'));
    const lines = await Promise.all(references.map((reference) => reference.getAttribute('title')));
    return { summary, sources, lines };
  }

  before(async () => {
    const folder = makeFixture(FIXTURE);
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(byTestId('file-tree')), 30000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('shows a chip for the table link and the callout link, and none for escaped brackets', async () => {
    await openFromTree('Help.md', 'Help');
    assert.deepEqual(await chips(), ['Table', 'the sync service']);
    const text = await driver.executeScript('return document.querySelector("article").textContent');
    assert.ok(text.includes('[[Sync]]'), text);
    // Let the window paint the document before it is photographed.
    await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
    await app.screenshot('link-model-help');
  });

  it('opens the table link and lists the note among its target backlinks', async () => {
    await openFromTree('Help.md', 'Help');
    await chip('Table').click();
    await waitForHeading('Table view');
    assert.deepEqual(await backlinkSources(), { summary: '1 个来源 · 1 条引用', sources: ['Help.md'], lines: ['打开 Help.md:5'] });
    await app.screenshot('link-model-table-backlinks');
  });

  it('opens the callout link and lists the note among its target backlinks', async () => {
    await openFromTree('Help.md', 'Help');
    await chip('the sync service').click();
    await waitForHeading('Sync');
    assert.deepEqual(await backlinkSources(), { summary: '1 个来源 · 1 条引用', sources: ['Help.md'], lines: ['打开 Help.md:7'] });
  });
});
