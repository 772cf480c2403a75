// A graph of a few notes in the real window: drawn at a zoom where its labels
// read like those of a larger graph, centred, with every node and label clear
// of the other nodes and labels, whatever the window's size.
import assert from 'node:assert/strict';
import { basename } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { By } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

// The nearest a fit may bring a graph; the wheel still reaches 3.
const FIT_MAX_ZOOM = 1.5;
// Below this zoom the page leaves the 10-pixel labels out as too small to read.
const LABELS_SHOWN_ZOOM = 0.6;

const HUB = {
  'hub.md': '# Hub\n\n[[gone]] [[kept]] [[dir]] [[bad]]\n',
  'gone.md': '# Gone\n\n[[hub]]\n',
  'kept.md': '# Kept\n\n[[hub]]\n',
  'dir.md': '# Dir\n\n[[hub]] [[kept]]\n',
  'bad.md': '# Bad\n',
};

/** A folder of notes named `names`, each linking to the notes `links[i]` names by index. */
function notes(names, links) {
  return Object.fromEntries(
    names.map((name, index) => [`${name}.md`, `# ${name}\n\n${(links[index] ?? []).map((target) => `[[${names[target]}]]`).join(' ')}\n`]),
  );
}

// Every note links to one before it, and a few to a second: one connected graph.
function sparse(count) {
  return Array.from({ length: count }, (_, index) => (index === 0 ? [] : [Math.floor(index / 2), ...(index % 3 === 0 ? [index - 1] : [])]));
}

const NAMES = ['线性代数', 'Reading notes', '第三章 特征值', 'lambda calculus', '索引', 'A', '概率论', 'daily 2024-03-05', 'todo', '读书笔记'];

const LONG_NAMES = Array.from({ length: 20 }, (_, i) => `${NAMES[i % NAMES.length]}${i >= NAMES.length ? ` ${i}` : ''}`);

const CASES = [
  ['the hub of five notes', HUB, 5],
  ['two notes', notes(['first', 'second'], [[1]]), 2],
  ['three notes around one', notes(['centre', 'left', 'right'], [[1, 2], [0], [0]]), 3],
  ['ten notes of mixed names', notes(NAMES, sparse(10)), 10],
  ['twenty notes', notes(Array.from({ length: 20 }, (_, i) => `note-${String(i).padStart(2, '0')}`), sparse(20)), 20],
  ['twenty notes of long names', notes(LONG_NAMES, sparse(20)), 20],
];

describe('a small graph drawn legibly', () => {
  let app;
  let driver;

  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));

  async function openFolder(path) {
    app.queueDialog(path);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(async () => (await driver.findElement(byTestId('workspace-title')).getAttribute('textContent')) === basename(path), 30000);
  }

  async function showGraph(count) {
    if ((await driver.findElements(By.css('button[aria-label="返回文档"]'))).length > 0) await byLabel('返回文档').click();
    await byLabel('打开关系图谱').click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const element = document.querySelector('[data-testid="graph-view"][data-status="ready"] [data-testid="graph-canvas"][data-layout="done"]');
           return element?._cyreg?.cy.nodes().length === arguments[0];`,
          count,
        ),
      20000,
    );
  }

  /**
   * The drawn graph as the page has it: its zoom and wheel limit, how far the
   * drawing's centre lies from the canvas's, and every place where a node's
   * label or body lies on another node's label or body (boxes on screen).
   */
  function measure() {
    return driver.executeScript(`
      const element = document.querySelector('[data-testid="graph-canvas"]');
      const graph = element._cyreg.cy;
      const boxes = graph.nodes().map((node) => ({
        name: node.data('label'),
        body: node.renderedBoundingBox({ includeLabels: false, includeOverlays: false }),
        label: node.renderedBoundingBox({ includeNodes: false, includeEdges: false, includeLabels: true, includeOverlays: false }),
      }));
      const meet = (a, b) => Math.min(a.x2, b.x2) > Math.max(a.x1, b.x1) && Math.min(a.y2, b.y2) > Math.max(a.y1, b.y1);
      const overlaps = [];
      for (const one of boxes) {
        for (const other of boxes) {
          if (one === other) continue;
          if (meet(one.label, other.body)) overlaps.push(one.name + ' label on ' + other.name);
          if (meet(one.label, other.label)) overlaps.push(one.name + ' label on label of ' + other.name);
          if (meet(one.body, other.body)) overlaps.push(one.name + ' on ' + other.name);
        }
      }
      const drawn = graph.elements().renderedBoundingBox();
      return {
        zoom: graph.zoom(),
        maxZoom: graph.maxZoom(),
        offCentre: Math.max(
          Math.abs((drawn.x1 + drawn.x2) / 2 - element.clientWidth / 2),
          Math.abs((drawn.y1 + drawn.y2) / 2 - element.clientHeight / 2),
        ),
        inView: drawn.x1 >= 0 && drawn.y1 >= 0 && drawn.x2 <= element.clientWidth && drawn.y2 <= element.clientHeight,
        overlaps,
      };`);
  }

  function expectLegible(figures, what) {
    assert.deepEqual(figures.overlaps, [], `${what}: ${JSON.stringify(figures)}`);
    assert.ok(figures.zoom <= FIT_MAX_ZOOM + 1e-9, `${what}: fitted at ${figures.zoom}`);
    assert.ok(figures.zoom >= LABELS_SHOWN_ZOOM, `${what}: fitted at ${figures.zoom}`);
    assert.equal(figures.maxZoom, 3, what);
    assert.ok(figures.inView, `${what}: ${JSON.stringify(figures)}`);
  }

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
  });

  after(async () => {
    if (app) await app.close();
  });

  for (const [width, height] of [
    [1200, 760],
    [1920, 1080],
  ]) {
    it(`draws graphs of 2 to 20 notes apart and no nearer than the fit limit at ${width}×${height}`, async () => {
      await driver.manage().window().setRect({ width, height });
      for (const [name, files, count] of CASES) {
        await openFolder(makeFixture(files));
        await showGraph(count);
        const figures = await measure();
        expectLegible(figures, `${name} at ${width}×${height}`);
        // The fixture small enough to be fitted nearer is held at the limit, in the middle.
        if (count <= 5) {
          assert.equal(figures.zoom, FIT_MAX_ZOOM, `${name}: ${JSON.stringify(figures)}`);
          assert.ok(figures.offCentre < 2, `${name}: ${JSON.stringify(figures)}`);
        }
        if (name === CASES[0][0]) await app.screenshot(`graph-small-hub-${width}x${height}`);
      }
    });
  }

  it('lays twenty long names out clear of each other every time the graph is opened', async () => {
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await openFolder(makeFixture(notes(LONG_NAMES, sparse(20))));
    for (let opening = 0; opening < 4; opening += 1) {
      await showGraph(20);
      expectLegible(await measure(), `opening ${opening + 1}`);
    }
    await app.screenshot('graph-small-long-names');
  });

  it('lays the five notes out apart every time the graph is opened, and keeps the limit when the window changes size', async () => {
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await openFolder(makeFixture(HUB));
    for (let opening = 0; opening < 4; opening += 1) {
      await showGraph(5);
      expectLegible(await measure(), `opening ${opening + 1}`);
    }
    for (const [width, height] of [
      [1600, 1000],
      [1000, 640],
    ]) {
      await driver.manage().window().setRect({ width, height });
      let figures = null;
      await driver.wait(async () => {
        figures = await measure();
        return figures.zoom === FIT_MAX_ZOOM && figures.offCentre < 2;
      }, 10000).catch(() => assert.fail(`after a resize to ${width}×${height}: ${JSON.stringify(figures)}`));
      expectLegible(figures, `${width}×${height}`);
    }
  });
});
