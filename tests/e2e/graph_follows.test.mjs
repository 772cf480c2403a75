// The graph view in the real window as the open folder changes under it, and
// as opens from the tree, the backlinks panel, the node card or the folder
// dialog fail while it is shown.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const FOLDER_A = {
  'index.md': '# Index of A\n\n[[x]]\n',
  'x.md': '# X of A\n',
};
const FOLDER_B = {
  'index.md': '# Index of B\n',
  'y.md': '# Y of B\n\n[[index]]\n',
  'z.md': '# Z of B\n',
};
// gone links back to hub, so it is listed in hub's backlinks panel.
const FOLDER_HUB = {
  'hub.md': '# Hub\n\n[[gone]] [[kept]]\n',
  'gone.md': '# Gone\n\nBack to [[hub]].\n',
  'kept.md': '# Kept\n',
};

describe('graph view following the open folder and failed opens', () => {
  let app;
  let driver;

  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');
  const treeRow = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));
  const graphAlerts = () => driver.findElements(By.css('[data-testid="graph-view"] [role="alert"]'));

  async function openFolder(path, markdownCount) {
    app.queueDialog(path);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(
      async () =>
        (await driver.findElement(byTestId('footer-count')).getText()) === `${markdownCount} 个 Markdown 文件` &&
        (await driver.findElement(byTestId('workspace-title')).getAttribute('textContent')) === basename(path),
      30000,
    );
  }

  async function openFromTree(path, title) {
    await treeRow(path).click();
    await driver.wait(async () => (await heading()) === title, 10000);
  }

  /** The paths of the nodes the drawn graph holds, sorted, once a graph is drawn. */
  function drawnPaths() {
    return driver.executeScript(`
      const view = document.querySelector('[data-testid="graph-view"][data-status="ready"]');
      const element = view?.querySelector('[data-testid="graph-canvas"][data-layout="done"]');
      const graph = element?._cyreg?.cy;
      return graph ? graph.nodes().map((node) => node.data('relativePath')).sort() : null;`);
  }

  async function waitForDrawn(paths) {
    const wanted = JSON.stringify([...paths].sort());
    let last = null;
    try {
      await driver.wait(async () => JSON.stringify((last = await drawnPaths())) === wanted, 20000);
    } catch (error) {
      throw new Error(`graph shows ${JSON.stringify(last)}, expected ${wanted}: ${error.message}`);
    }
  }

  async function counts() {
    return driver.findElement(byTestId('graph-counts')).getText();
  }

  async function expectedCounts(centerDocumentId, depth, limit) {
    const answer = await app.invoke('get_knowledge_graph', { centerDocumentId, depth, limit });
    assert.ok(answer.ok, JSON.stringify(answer));
    return `${answer.value.nodes.length} 节点 · ${answer.value.edges.length} 关系`;
  }

  /** Taps the drawn node of `relativePath` and waits for its card. */
  async function tapNode(relativePath) {
    const container = await driver.findElement(byTestId('graph-canvas'));
    const target = await driver.executeScript(
      `const element = document.querySelector('[data-testid="graph-canvas"]');
       const node = element._cyreg.cy.nodes().filter((candidate) => candidate.data('relativePath') === arguments[0])[0];
       const { x, y } = node.renderedPosition();
       return { x: Math.round(x - element.clientWidth / 2), y: Math.round(y - element.clientHeight / 2) };`,
      relativePath,
    );
    await driver.actions().move({ origin: container, x: target.x, y: target.y }).click().perform();
    const card = await driver.wait(until.elementLocated(byTestId('graph-node-card')), 10000);
    await driver.wait(async () => (await card.getAttribute('textContent')).includes(relativePath), 10000);
    return card;
  }

  // Each test starts from the document side, whatever the last one left.
  beforeEach(async () => {
    if ((await driver.findElements(By.css('button[aria-label="返回文档"]'))).length > 0) await byLabel('返回文档').click();
  });

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
  });

  after(async () => {
    if (app) await app.close();
  });

  it('reloads a shown graph for another folder and for the same folder read again', async () => {
    const folderA = makeFixture(FOLDER_A);
    const folderB = makeFixture(FOLDER_B);
    await openFolder(folderA, 2);
    await byLabel('打开关系图谱').click();
    await waitForDrawn(['index.md', 'x.md']);
    assert.equal(await counts(), '2 节点 · 1 关系');
    await tapNode('x.md');

    await openFolder(folderB, 3);
    await waitForDrawn(['index.md', 'y.md', 'z.md']);
    assert.equal(await counts(), await expectedCounts(null, 1, 1000));
    assert.equal(await counts(), '3 节点 · 1 关系');
    assert.equal((await driver.findElements(byTestId('graph-node-card'))).length, 0);
    // A node of this graph opens this folder's note.
    const card = await tapNode('y.md');
    await card.findElement(By.xpath('.//button[normalize-space()="打开文档"]')).click();
    await driver.wait(async () => (await heading()) === 'Y of B', 10000);

    // The same folder opened again, with a note added on disk, while the graph
    // is local around the open note: it closes, and the global graph shows w.
    await byLabel('打开关系图谱').click();
    await waitForDrawn(['index.md', 'y.md']);
    writeFileSync(join(folderB, 'w.md'), '# W of B\n\n[[z]]\n');
    await openFolder(folderB, 4);
    await waitForDrawn(['index.md', 'w.md', 'y.md', 'z.md']);
    assert.equal(await counts(), '4 节点 · 2 关系');
    const globalMode = await driver.findElement(By.xpath('//div[@data-testid="graph-view"]//button[normalize-space()="全局"]'));
    assert.match(await globalMode.getAttribute('class'), /bg-panel shadow-sm/);
  });

  it('names in the graph view the file that failed to open from the tree or the backlinks panel', async () => {
    const folder = makeFixture(FOLDER_HUB);
    await openFolder(folder, 3);
    await openFromTree('hub.md', 'Hub');
    await driver.findElement(By.xpath('//aside[@data-testid="side-panel"]//button[normalize-space()="链接"]')).click();
    const source = await driver.wait(until.elementLocated(By.css('[data-testid="backlinks-panel"] section > button[title="gone.md"]')), 10000);
    await byLabel('打开关系图谱').click();
    await waitForDrawn(['gone.md', 'hub.md', 'kept.md']);
    assert.equal((await graphAlerts()).length, 0);

    rmSync(join(folder, 'gone.md'));
    // The graph stays as it was: the same drawing, the same counts, no reload.
    const expectFailureShown = async (click) => {
      const shownCounts = await counts();
      const canvas = await driver.findElement(byTestId('graph-canvas'));
      await click();
      const line = await driver.wait(until.elementLocated(byTestId('graph-open-error')), 10000);
      assert.equal(await line.getText(), 'Markdown 文件不存在：gone.md');
      assert.equal(await line.getAttribute('role'), 'alert');
      assert.equal((await graphAlerts()).length, 1);
      assert.equal(await driver.findElement(byTestId('graph-view')).getAttribute('data-status'), 'ready');
      assert.equal(await counts(), shownCounts);
      assert.equal(await canvas.getAttribute('data-layout'), 'done');
      assert.equal(await heading(), null);
    };

    await expectFailureShown(() => source.click());
    await app.screenshot('graph-follows-failed-open');

    // The next open takes the message away; a note that exists re-centres the graph.
    await treeRow('kept.md').click();
    await driver.wait(async () => (await graphAlerts()).length === 0, 10000);
    await waitForDrawn(['hub.md', 'kept.md']);
    await expectFailureShown(() => treeRow('gone.md').click());

    // Back on the document side, the line over the document is as before.
    await byLabel('返回文档').click();
    await driver.wait(async () => (await heading()) === 'Kept', 10000);
    assert.equal(await driver.findElement(byTestId('document-error')).getText(), 'Markdown 文件不存在');
  });
  it('shows over the graph why a folder did not open, and keeps the graph of the folder still open', async () => {
    const folder = makeFixture(FOLDER_HUB);
    const deleted = makeFixture({ 'note.md': '# Note\n' });
    rmSync(deleted, { recursive: true });
    const file = join(makeFixture({ 'note.md': '# Note\n' }), 'note.md');
    const missing = join(tmpdir(), `orvane-no-such-folder-${process.pid}-${Date.now()}`, 'inner');
    await openFolder(folder, 3);
    await openFromTree('hub.md', 'Hub');
    await byLabel('打开关系图谱').click();
    await waitForDrawn(['gone.md', 'hub.md', 'kept.md']);
    await tapNode('kept.md');
    const shownCounts = await counts();
    const canvas = await driver.findElement(byTestId('graph-canvas'));

    let previous = null;
    for (const [path, message] of [
      [deleted, '无法访问所选工作区'],
      [file, '所选路径不是文件夹'],
      [missing, '无法访问所选工作区'],
    ]) {
      app.queueDialog(path);
      await byLabel('打开 Markdown 工作目录').click();
      // The open starting takes the last message away; this one's line is a new one.
      if (previous) await driver.wait(until.stalenessOf(previous), 10000);
      const line = await driver.wait(until.elementLocated(byTestId('graph-open-error')), 10000);
      await driver.wait(async () => (await line.getText()) === message, 10000, `line for ${path}`);
      assert.equal(await line.getAttribute('role'), 'alert');
      assert.equal((await graphAlerts()).length, 1);
      // The same drawing of the same folder, its card still open.
      assert.equal(await driver.findElement(byTestId('graph-view')).getAttribute('data-status'), 'ready');
      assert.equal(await counts(), shownCounts);
      assert.equal(await canvas.getAttribute('data-layout'), 'done');
      assert.deepEqual(await drawnPaths(), ['gone.md', 'hub.md', 'kept.md']);
      assert.match(await driver.findElement(byTestId('graph-node-card')).getAttribute('textContent'), /kept\.md/);
      assert.equal(await driver.findElement(byTestId('workspace-title')).getAttribute('textContent'), basename(folder));
      previous = line;
    }
    await app.screenshot('graph-follows-failed-folder');

    // A note of the folder still open opens from the card, and the message goes with the open.
    const card = await tapNode('hub.md');
    await card.findElement(By.xpath('.//button[normalize-space()="打开文档"]')).click();
    await driver.wait(async () => (await driver.findElements(byTestId('graph-view'))).length === 0, 10000);
    await driver.wait(async () => (await heading()) === 'Hub', 10000);
    assert.equal((await driver.findElements(byTestId('document-error'))).length, 0);
  });

  it('keeps the card own failure on screen when another node or depth is chosen', async () => {
    const folder = makeFixture(FOLDER_HUB);
    await openFolder(folder, 3);
    await openFromTree('hub.md', 'Hub');
    await byLabel('打开关系图谱').click();
    await waitForDrawn(['gone.md', 'hub.md', 'kept.md']);
    rmSync(join(folder, 'gone.md'));

    const card = await tapNode('gone.md');
    await card.findElement(By.xpath('.//button[normalize-space()="打开文档"]')).click();
    const cardAlert = await driver.wait(until.elementLocated(By.css('[data-testid="graph-node-card"] [role="alert"]')), 10000);
    assert.equal(await cardAlert.getText(), 'Markdown 文件不存在');
    assert.equal((await graphAlerts()).length, 1);

    // Another node's card has no message; the line over the graph names the file.
    await tapNode('kept.md');
    const line = await driver.wait(until.elementLocated(byTestId('graph-open-error')), 10000);
    assert.equal(await line.getText(), 'Markdown 文件不存在：gone.md');
    assert.equal((await graphAlerts()).length, 1);

    // Another depth reloads the graph and closes the card; the line stays.
    const depth = await driver.findElement(By.css('[data-testid="graph-view"] select'));
    await depth.findElement(By.css('option[value="2"]')).click();
    await driver.wait(async () => (await driver.findElements(byTestId('graph-node-card'))).length === 0, 10000);
    await waitForDrawn(['gone.md', 'hub.md', 'kept.md']);
    assert.equal(await driver.findElement(byTestId('graph-open-error')).getText(), 'Markdown 文件不存在：gone.md');
    assert.equal((await graphAlerts()).length, 1);
  });
});
