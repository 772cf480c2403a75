// Wiki-link chips, the backlinks tab and the graph view in the real window,
// on a workspace with resolved, ambiguous and unresolved links, and a note
// deleted while the graph shows it.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const FILLER = 'Filler paragraph so the document scrolls.\n\n'.repeat(60);

const FIXTURE = {
  'index.md': '# Index\n\nSee [[Alpha]], [[Twin]], [[Ghost]] and [[Alpha#Deep Section|the deep part]].\n',
  'Alpha.md': `# Alpha\n\n${FILLER}## Deep Section\n\nThe part worth reading.\n\n${FILLER}`,
  'a/Twin.md': '# Twin A\n\nBack to [[Alpha]].\n',
  'b/Twin.md': '# Twin B\n',
  'isolated.md': '# Isolated\n\nNo links at all.\n',
  'gone.md': '# Gone\n\nDeleted while the graph is open.\n',
};

function manyNotes(count) {
  const files = {};
  for (let i = 0; i < count; i += 1) files[`n${String(i).padStart(4, '0')}.md`] = `# N${i}\n\n[[n${String((i + 1) % count).padStart(4, '0')}]]\n`;
  return files;
}

describe('knowledge views in the application window', () => {
  let app;
  let driver;
  let folder;

  const find = (id) => driver.findElement(byTestId(id));
  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const chip = (label) => driver.findElement(By.xpath(`//article//button[contains(@class,"wiki-link")][normalize-space()="${label}"]`));
  // Read in one script: the article re-renders while a document opens, so a
  // located element can go stale before its text is read.
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');

  async function openFolder(path) {
    app.queueDialog(path);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(byTestId('file-tree')), 30000);
  }

  async function openFromTree(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await waitForHeading(title);
  }

  async function waitForHeading(title) {
    await driver.wait(async () => (await heading()) === title, 10000);
  }

  async function documentId(relativePath) {
    const answer = await app.invoke('read_markdown', { relativePath });
    assert.ok(answer.ok, JSON.stringify(answer));
    return answer.value.documentId;
  }

  async function graphCounts() {
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-view"][data-status="ready"]')), 20000);
    return find('graph-counts').getText();
  }

  async function expectedCounts(centerDocumentId, depth, limit) {
    const answer = await app.invoke('get_knowledge_graph', { centerDocumentId, depth, limit });
    assert.ok(answer.ok, JSON.stringify(answer));
    return `${answer.value.nodes.length} 节点 · ${answer.value.edges.length} 关系`;
  }

  before(async () => {
    folder = makeFixture(FIXTURE);
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
    await openFolder(folder);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('resolves a chip on click and opens its target', async () => {
    await openFromTree('index.md', 'Index');
    const alpha = await chip('Alpha');
    assert.equal(await alpha.getAttribute('class'), 'wiki-link wiki-link-idle');
    assert.equal(await alpha.getAttribute('title'), '打开 Alpha');
    await alpha.click();
    await waitForHeading('Alpha');
  });

  it('offers the candidates of an ambiguous link in the back end order and opens the chosen one', async () => {
    await openFromTree('index.md', 'Index');
    const resolution = await app.invoke('resolve_wiki_link', { sourceDocumentId: await documentId('index.md'), rawTarget: 'Twin' });
    assert.equal(resolution.value.status, 'ambiguous');
    const expected = resolution.value.candidates.map((candidate) => candidate.relativePath);
    assert.equal(expected.length, 2);

    await chip('Twin').click();
    const menu = await driver.wait(until.elementLocated(By.css('.wiki-link-candidates[role="menu"]')), 10000);
    assert.equal(await menu.findElement(By.css('.wiki-link-candidates-title')).getText(), '选择目标文档');
    const items = await menu.findElements(By.css('button[role="menuitem"]'));
    const shown = await Promise.all(items.map((item) => item.findElement(By.css('small')).getAttribute('textContent')));
    assert.deepEqual(shown, expected);
    assert.equal(await chip('Twin').getAttribute('class'), 'wiki-link wiki-link-ambiguous');
    await app.screenshot('knowledge-ambiguous-chip');

    await items[1].click();
    await waitForHeading(expected[1] === 'b/Twin.md' ? 'Twin B' : 'Twin A');
  });

  it('marks an unresolved chip with its title', async () => {
    await openFromTree('index.md', 'Index');
    await chip('Ghost').click();
    await driver.wait(async () => (await chip('Ghost').getAttribute('class')) === 'wiki-link wiki-link-unresolved', 10000);
    assert.equal(await chip('Ghost').getAttribute('title'), '未找到文档：Ghost');
    assert.equal((await chip('Ghost').findElements(By.css('svg.lucide-file-question'))).length, 1);
  });

  it('scrolls to the linked heading of the opened document', async () => {
    await openFromTree('index.md', 'Index');
    await chip('the deep part').click();
    await waitForHeading('Alpha');
    // The scroll is smooth: wait until the heading has come to rest near the column's top.
    await driver.wait(
      () =>
        driver.executeScript(`
          const column = document.querySelector('[data-testid="document-column"]');
          const target = document.getElementById('deep-section');
          if (!column || !target || column.scrollTop === 0) return false;
          const offset = target.getBoundingClientRect().top - column.getBoundingClientRect().top;
          return offset >= 0 && offset < 80;`),
      10000,
    );
  });

  it('lists the backlinks of the open document by source and opens a source', async () => {
    await openFromTree('Alpha.md', 'Alpha');
    await driver.findElement(By.xpath('//aside[@data-testid="side-panel"]//button[normalize-space()="链接"]')).click();
    const panel = await driver.wait(until.elementLocated(byTestId('backlinks-panel')), 10000);
    assert.equal(await panel.findElement(By.css('p')).getText(), '2 个来源 · 3 条引用');
    const backlinks = (await app.invoke('get_document_backlinks', { documentId: await documentId('Alpha.md') })).value;
    const headers = await panel.findElements(By.css('section > button'));
    assert.deepEqual(await Promise.all(headers.map((header) => header.getAttribute('title'))), ['a/Twin.md', 'index.md']);
    assert.equal(await headers[1].getAttribute('textContent'), `${backlinks.at(-1).sourceName}2`);
    const references = await panel.findElements(By.css('section:nth-of-type(2) > div > button'));
    assert.deepEqual(await Promise.all(references.map((reference) => reference.getAttribute('title'))), ['打开 index.md:3', '打开 index.md:3']);
    await app.screenshot('knowledge-backlinks');

    await references[0].click();
    await waitForHeading('Index');
    await driver.wait(until.elementLocated(By.xpath('//*[normalize-space()="没有文档链接到这里"]')), 10000);
  });

  it('shows the local graph at each depth and the global graph', async () => {
    await openFromTree('a/Twin.md', 'Twin A');
    const twin = await documentId('a/Twin.md');
    await byLabel('打开关系图谱').click();
    assert.equal(await graphCounts(), await expectedCounts(twin, 1, 150));
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 10000);

    await driver.findElement(By.css('[data-testid="graph-view"] select option[value="2"]')).click();
    await driver.wait(async () => (await graphCounts()) === (await expectedCounts(twin, 2, 150)), 10000);
    assert.notEqual(await expectedCounts(twin, 2, 150), await expectedCounts(twin, 1, 150));

    await driver.findElement(By.xpath('//div[@data-testid="graph-view"]//button[normalize-space()="全局"]')).click();
    await driver.wait(async () => (await graphCounts()) === (await expectedCounts(null, 2, 1000)), 10000);
    assert.equal((await driver.findElements(By.css('[data-testid="graph-view"] select'))).length, 0);
    await app.screenshot('knowledge-graph-global');

    await byLabel('返回文档').click();
    await waitForHeading('Twin A');
  });

  it('opens a document from the node card and survives a theme switch', async () => {
    await openFromTree('isolated.md', 'Isolated');
    await byLabel('打开关系图谱').click();
    assert.equal(await graphCounts(), '1 节点 · 0 关系');
    const canvas = await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 10000);

    await byLabel('选择主题').click();
    await find('theme-menu').findElement(By.css('[data-theme-id="orvane-dark"]')).click();
    await byLabel('选择主题').click();
    await driver.wait(until.stalenessOf(canvas), 10000);
    const container = await driver.wait(until.elementLocated(byTestId('graph-canvas')), 10000);
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 10000);

    // One node on a circle layout, fitted: it sits at the canvas centre.
    await driver.actions().move({ origin: container }).click().perform();
    const card = await driver.wait(until.elementLocated(byTestId('graph-node-card')), 10000);
    assert.equal(await card.getAttribute('textContent'), 'isolatedisolated.md连接度 0打开文档');

    // Reading again shows the file as it is now, which proves the card read it.
    writeFileSync(join(folder, 'isolated.md'), '# Isolated again\n');
    await card.findElement(By.xpath('.//button[normalize-space()="打开文档"]')).click();
    await waitForHeading('Isolated again');
    assert.equal((await driver.findElements(byTestId('graph-view'))).length, 0);

    await byLabel('选择主题').click();
    await find('theme-menu').findElement(By.css('[data-theme-id="orvane-light"]')).click();
    await byLabel('选择主题').click();
  });

  it('says on the node card that its note is gone, and keeps the graph open', async () => {
    await openFromTree('gone.md', 'Gone');
    await byLabel('打开关系图谱').click();
    assert.equal(await graphCounts(), '1 节点 · 0 关系');
    const container = await driver.wait(until.elementLocated(byTestId('graph-canvas')), 10000);
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 10000);
    await driver.actions().move({ origin: container }).click().perform();
    const card = await driver.wait(until.elementLocated(byTestId('graph-node-card')), 10000);

    rmSync(join(folder, 'gone.md'));
    await card.findElement(By.xpath('.//button[normalize-space()="打开文档"]')).click();
    try {
      const alert = await driver.wait(until.elementLocated(By.css('[data-testid="graph-node-card"] [role="alert"]')), 10000);
      assert.equal(await alert.getText(), 'Markdown 文件不存在');
      assert.equal((await driver.findElements(byTestId('graph-canvas'))).length, 1);
      // Told once, on the card that was pressed: not again over the graph.
      assert.equal((await driver.findElements(By.css('[data-testid="graph-view"] [role="alert"]'))).length, 1);
      await app.screenshot('knowledge-graph-card-gone');
    } finally {
      // The graph stays up after the failed open; the next test starts from the document side.
      await byLabel('返回文档').click();
    }
    await waitForHeading('Gone');
  });

  it('notes a global graph cut at the node limit', async () => {
    await openFolder(makeFixture(manyNotes(1005)));
    await driver.wait(async () => (await find('footer-count').getText()) === '1005 个 Markdown 文件', 30000);
    await byLabel('打开关系图谱').click();
    assert.equal(await graphCounts(), await expectedCounts(null, 1, 1000));
    assert.match(await graphCounts(), /^1000 节点/);
    await app.screenshot('knowledge-graph-truncated');
    await driver.wait(until.elementLocated(By.xpath('//div[normalize-space()="结果已按节点上限裁剪"]')), 10000);
    assert.equal(await driver.findElement(By.xpath('//div[@data-testid="graph-view"]//button[normalize-space()="局部"]')).isEnabled(), false);
    await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 30000);
  });
});
