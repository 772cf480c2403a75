// Big folders in the application window: a folder of thousands of notes in
// the file tree, and the graph of a few hundred linked notes.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const COUNT = 3000;
const name = (i) => `n${String(i).padStart(4, '0')}`;

function bigFolder() {
  const files = {};
  for (let i = 0; i < COUNT; i += 1) files[`notes/${name(i)}.md`] = `# Note ${i}\n`;
  files[`notes/${name(0)}.md`] = `# Note 0\n\nThe last one: [[${name(COUNT - 1)}]].\n`;
  return files;
}

// Every note links to the next and to the first, so the first is a hub.
function linkedNotes(count) {
  const files = {};
  for (let i = 0; i < count; i += 1) files[`${name(i)}.md`] = `# Linked ${i}\n\n[[${name((i + 1) % count)}]] [[${name(0)}]]\n`;
  return files;
}

describe('big folders in the application window', () => {
  let app;
  let driver;
  const folders = [];

  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const rowSelector = (path) => `[data-testid="file-tree-row"][data-path="${path}"]`;
  const rowsInPage = () => driver.executeScript('return document.querySelectorAll("[data-testid=file-tree-row]").length');
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');
  const waitForHeading = (title) => driver.wait(async () => (await heading()) === title, 10000);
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

  async function openFolder(files, count) {
    const folder = makeFixture(files);
    folders.push(folder);
    app.queueDialog(folder);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(async () => (await driver.findElement(byTestId('footer-count')).getText()) === `${count} 个 Markdown 文件`, 60000);
    await driver.wait(until.elementLocated(byTestId('file-tree-row')), 30000);
  }

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
  });

  after(async () => {
    await app?.close();
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  });

  it('shows a folder of thousands of notes a screenful at a time and opens the last one', async () => {
    await openFolder(bigFolder(), COUNT);
    const tree = await driver.findElement(byTestId('file-tree'));
    assert.equal(await tree.getAttribute('role'), 'tree');
    const first = await driver.findElement(By.css(rowSelector('notes')));
    assert.equal(await first.getAttribute('aria-expanded'), 'true');
    assert.ok((await rowsInPage()) < 100, `${await rowsInPage()} rows in the page`);
    await app.screenshot('folders-tree');

    await driver.executeScript('const body = document.querySelector(\'[data-testid="workspace-body"]\'); body.scrollTop = body.scrollHeight;');
    const last = `notes/${name(COUNT - 1)}.md`;
    await driver.wait(() => rowInView(last), 10000);
    await driver.findElement(By.css(rowSelector(last))).click();
    await waitForHeading(`Note ${COUNT - 1}`);
    assert.match(await driver.findElement(By.css(rowSelector(last))).getAttribute('class'), /bg-primary\/15/);
    assert.equal(await driver.findElement(By.css(rowSelector(last))).getAttribute('aria-selected'), 'true');
    assert.ok((await rowsInPage()) < 100, `${await rowsInPage()} rows in the page`);
    await app.screenshot('folders-tree-end');
  });

  it('brings the row of a document opened from a link into view', async () => {
    await driver.executeScript('document.querySelector(\'[data-testid="workspace-body"]\').scrollTop = 0;');
    await driver.wait(() => rowInView(`notes/${name(0)}.md`), 10000);
    await driver.findElement(By.css(rowSelector(`notes/${name(0)}.md`))).click();
    await waitForHeading('Note 0');
    const last = `notes/${name(COUNT - 1)}.md`;
    assert.equal(await rowInView(last), false);
    await driver.findElement(By.xpath(`//article//button[contains(@class,"wiki-link")][normalize-space()="${name(COUNT - 1)}"]`)).click();
    await waitForHeading(`Note ${COUNT - 1}`);
    await driver.wait(() => rowInView(last), 10000);
  });

  it('collapses and expands the folder of thousands of notes', async () => {
    await driver.executeScript('document.querySelector(\'[data-testid="workspace-body"]\').scrollTop = 0;');
    await driver.wait(until.elementLocated(By.css(rowSelector('notes'))), 10000).click();
    await driver.wait(async () => (await rowsInPage()) === 1, 10000);
    await driver.findElement(By.css(rowSelector('notes'))).click();
    await driver.wait(until.elementLocated(By.css(rowSelector(`notes/${name(0)}.md`))), 10000);
    assert.ok((await rowsInPage()) < 100);
  });

  it('paints the graph of a few hundred notes and opens a document from its node card', async () => {
    await openFolder(linkedNotes(300), 300);
    await byLabel('打开关系图谱').click();
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-view"][data-status="ready"]')), 30000);
    assert.match(await driver.findElement(byTestId('graph-counts')).getText(), /^300 节点 · \d+ 关系$/);
    const container = await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"]:not([data-layout="running"])')), 30000);
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 30000);
    await app.screenshot('folders-graph');

    // Where the graph drew one note, from the graph the canvas holds, as an
    // offset from the canvas centre, which is where a pointer move starts.
    const target = await driver.executeScript(
      `const element = document.querySelector('[data-testid="graph-canvas"]');
       const graph = element._cyreg.cy;
       const node = graph.getElementById(arguments[0]);
       const { x, y } = node.renderedPosition();
       return { x: Math.round(x - element.clientWidth / 2), y: Math.round(y - element.clientHeight / 2), label: node.data('label') };`,
      (await app.invoke('read_markdown', { relativePath: `${name(7)}.md` })).value.documentId,
    );
    await driver.actions().move({ origin: container, x: target.x, y: target.y }).click().perform();
    const card = await driver.wait(until.elementLocated(byTestId('graph-node-card')), 10000);
    assert.match(await card.getAttribute('textContent'), new RegExp(`^${target.label}${name(7)}\\.md连接度 \\d+打开文档$`));
    await card.findElement(By.xpath('.//button[normalize-space()="打开文档"]')).click();
    await waitForHeading('Linked 7');
    assert.equal((await driver.findElements(byTestId('graph-view'))).length, 0);
    await driver.wait(() => rowInView(`${name(7)}.md`), 10000);
  });
});
