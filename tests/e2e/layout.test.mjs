// The shell's layout in the real window with a workspace and a document far
// taller than the window: the header and footer stay put, each column
// scrolls inside itself, heading jumps move only the document column, the
// graph fits the centre column, diagrams follow the theme, and links marked
// external are the ones the window opens. Screenshots of the tall views land
// in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const SECTIONS = 40;

function longDocument() {
  const parts = [
    '# Long',
    '',
    'Links: [mail](mailto:someone@example.org), [proto](//example.org/x), [site](https://example.org/long), [onwards](#section-30).',
    '',
  ];
  for (let i = 1; i <= SECTIONS; i += 1) {
    parts.push(i === 25 ? '## Target Heading' : `## Section ${i}`, '');
    parts.push(`Paragraph ${i}. ${'Words that fill the line and wrap. '.repeat(12)}`, '');
  }
  parts.push('The very last line of the long document.', '');
  return parts.join('\n');
}

const DIAGRAM = `# Diagram

\`\`\`mermaid
graph TD
  Start[Begin here] --> Finish
  click Start "https://example.org/start" "Where it all begins"
\`\`\`
`;

function fixture() {
  const files = {
    'long.md': longDocument(),
    'source.md': '# Source\n\nJump to [[long#Target Heading]].\n',
    'diagram.md': DIAGRAM,
    'zzz-last.md': '# Last of all\n',
  };
  // A few hundred notes in folders, expanded when the tree opens.
  for (let folder = 0; folder < 6; folder += 1) {
    for (let note = 0; note < 50; note += 1) {
      files[`folder-${folder}/note-${String(note).padStart(3, '0')}.md`] = `# Note ${folder}.${note}\n\n[[long]]\n`;
    }
  }
  return files;
}

describe('the shell layout with a tall workspace and a long document', () => {
  let app;
  let driver;

  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const row = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');

  /** Where the shell's bands and the given columns sit, read in one script. */
  const measure = (selectors = {}) =>
    driver.executeScript(
      `const box = (element) => { if (!element) return null; const r = element.getBoundingClientRect();
         return { top: r.top, bottom: r.bottom, height: r.height, scrollTop: element.scrollTop,
                  scrollHeight: element.scrollHeight, clientHeight: element.clientHeight }; };
       const shell = document.getElementById('root').firstElementChild;
       const columns = {};
       for (const [name, selector] of Object.entries(arguments[0])) columns[name] = box(document.querySelector(selector));
       return { innerWidth, innerHeight, header: box(document.querySelector('header')),
                footer: box(document.querySelector('footer')), pageScroll: document.scrollingElement.scrollTop,
                shellScroll: shell.scrollTop, mainScroll: document.querySelector('main').scrollTop, columns };`,
      selectors,
    );

  function assertShellInPlace(layout) {
    assert.equal(layout.header.top, 0, 'the header stays at the top');
    assert.equal(layout.footer.bottom, layout.innerHeight, 'the footer stays at the bottom');
    assert.deepEqual([layout.pageScroll, layout.shellScroll, layout.mainScroll], [0, 0, 0], 'the shell never scrolls');
  }

  async function setWindow(width, height) {
    await driver.manage().window().setRect({ width, height });
    await driver.wait(async () => (await driver.executeScript('return outerWidth')) === width, 5000);
  }

  /** A real wheel turn over the element's centre, as a mouse would send it. */
  async function wheel(element, deltaY) {
    await driver.actions().scroll(0, 0, 0, deltaY, element).perform();
    // The driver delivers a wheel source's next turn only once its state is released.
    await driver.actions().clear();
    // The scroll lands with the next frames the window draws; under the
    // virtual display nothing else asks for them.
    await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  }

  async function waitForStillScroll(selector) {
    let last = -1;
    await driver.wait(async () => {
      const now = await driver.executeScript(`return document.querySelector(arguments[0]).scrollTop`, selector);
      const still = now === last;
      last = now;
      return still;
    }, 5000, 'the scroll did not settle', 150);
  }

  async function openFromTree(path, title) {
    await row(path).click();
    await driver.wait(async () => (await heading()) === title, 10000);
  }

  /** The heading's offset below the top of the document column, and whether it is fully in the window. */
  const headingPlace = (id) =>
    driver.executeScript(
      `const heading = document.querySelector('article [id="' + arguments[0] + '"]');
       if (!heading) return { offset: null, visible: false };
       const column = document.querySelector('[data-testid="document-column"]');
       const h = heading.getBoundingClientRect(); const c = column.getBoundingClientRect();
       return { offset: h.top - c.top, visible: h.top >= c.top && h.bottom <= c.bottom,
                headerTop: document.querySelector('header').getBoundingClientRect().top,
                pageScroll: document.scrollingElement.scrollTop,
                shellScroll: document.getElementById('root').firstElementChild.scrollTop };`,
      id,
    );

  before(async () => {
    const folder = makeFixture(fixture());
    app = await launchApp();
    driver = app.driver;
    await setWindow(1200, 760);
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(byTestId('file-tree')), 30000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('scrolls the tall tree on the wheel inside its column until the last row shows', async () => {
    const body = await driver.findElement(byTestId('workspace-body'));
    const before = await measure({ tree: '[data-testid="workspace-body"]' });
    assertShellInPlace(before);
    assert.ok(before.columns.tree.scrollHeight > 3 * before.columns.tree.clientHeight, 'the tree is taller than its column');
    assert.ok(before.columns.tree.bottom <= before.footer.top, 'the tree column ends above the footer');
    await app.screenshot('layout-tall-tree-top');

    // The window may take the first turn to pick the scroller under the pointer.
    for (let turn = 0; turn < 3; turn += 1) {
      await wheel(body, 600);
      await waitForStillScroll('[data-testid="workspace-body"]');
      if ((await measure({ tree: '[data-testid="workspace-body"]' })).columns.tree.scrollTop > 0) break;
    }
    const moved = await measure({ tree: '[data-testid="workspace-body"]' });
    assert.ok(moved.columns.tree.scrollTop > 0, 'the wheel scrolls the tree');
    assertShellInPlace(moved);

    // Wheel on until the last row is in the column's visible box.
    const lastRowShown = () =>
      driver.executeScript(`
        const body = document.querySelector('[data-testid="workspace-body"]').getBoundingClientRect();
        const last = document.querySelector('[data-testid="file-tree-row"][data-path="zzz-last.md"]');
        if (!last) return false;
        const r = last.getBoundingClientRect();
        return r.top >= body.top && r.bottom <= body.bottom;`);
    for (let turn = 0; turn < 40 && !(await lastRowShown()); turn += 1) {
      await wheel(body, 2000);
      await waitForStillScroll('[data-testid="workspace-body"]');
    }
    assert.equal(await lastRowShown(), true, 'the last row can be brought into view');
    assertShellInPlace(await measure());
    await app.screenshot('layout-tall-tree-end');
  });

  it('keeps the shell whole at the smallest window and at a large one', async () => {
    for (const [width, height] of [
      [760, 520],
      [1920, 1080],
    ]) {
      await setWindow(width, height);
      const layout = await measure({ tree: '[data-testid="workspace-body"]', centre: 'main > section' });
      assertShellInPlace(layout);
      assert.ok(layout.columns.tree.bottom <= layout.footer.top);
      assert.ok(layout.columns.centre.bottom <= layout.footer.top);
      assert.ok(layout.columns.tree.scrollHeight > layout.columns.tree.clientHeight);
      await app.screenshot(`layout-tall-tree-${width}x${height}`);
    }
    await setWindow(1200, 760);
  });

  it('reaches the last line of a long document by the wheel', async () => {
    await openFromTree('long.md', 'Long');
    const column = await driver.findElement(byTestId('document-column'));
    const lastLineShown = () =>
      driver.executeScript(`
        const column = document.querySelector('[data-testid="document-column"]').getBoundingClientRect();
        const last = [...document.querySelectorAll('article p')].at(-1);
        if (!last || !last.textContent.includes('The very last line')) return false;
        const r = last.getBoundingClientRect();
        return r.top >= column.top && r.bottom <= column.bottom;`);
    assert.equal(await lastLineShown(), false);
    for (let turn = 0; turn < 40 && !(await lastLineShown()); turn += 1) {
      await wheel(column, 3000);
      await waitForStillScroll('[data-testid="document-column"]');
    }
    assert.equal(await lastLineShown(), true, 'the last line can be scrolled into view');
    const layout = await measure({ centre: '[data-testid="document-column"]', side: '[data-testid="side-panel-body"]' });
    assertShellInPlace(layout);
    assert.ok(layout.columns.side.bottom <= layout.footer.top, 'the table of contents ends above the footer');
    assert.ok(layout.columns.side.scrollHeight > layout.columns.side.clientHeight, 'the long table of contents scrolls');
    await app.screenshot('layout-long-document-end');
  });

  it('moves only the document column for a table-of-contents click', async () => {
    await driver.executeScript('document.querySelector(\'[data-testid="document-column"]\').scrollTop = 0');
    await driver.findElement(By.css('nav[aria-label="文章目录"] a[href="#target-heading"]')).click();
    const place = await headingPlace('target-heading');
    assert.equal(place.headerTop, 0);
    assert.deepEqual([place.pageScroll, place.shellScroll], [0, 0]);
    assert.equal(place.visible, true);
    assert.ok(Math.abs(place.offset - 24) <= 2, `the heading stops 24px below the column's top, got ${place.offset}`);
    await app.screenshot('layout-long-document-toc');
  });

  it('moves only the document column for a fragment link in the document', async () => {
    await driver.executeScript('document.querySelector(\'[data-testid="document-column"]\').scrollTop = 0');
    // The top of a long document is drawn again once it comes back into view.
    await driver.wait(until.elementLocated(By.linkText('onwards')), 5000);
    await driver.findElement(By.linkText('onwards')).click();
    const place = await headingPlace('section-30');
    assert.equal(place.headerTop, 0);
    assert.deepEqual([place.pageScroll, place.shellScroll], [0, 0]);
    assert.equal(place.visible, true);
    assert.ok(Math.abs(place.offset - 24) <= 2, `the heading stops 24px below the column's top, got ${place.offset}`);
    assert.equal(await driver.getCurrentUrl(), 'orvane://localhost/index.html');
  });

  it('moves only the document column for a wiki link with a heading', async () => {
    await openFromTree('source.md', 'Source');
    // The short document starts at its top, not at the long one's offset.
    assert.equal(await driver.executeScript('return document.querySelector(\'[data-testid="document-column"]\').scrollTop'), 0);
    await driver.findElement(By.xpath('//article//button[contains(@class,"wiki-link")][normalize-space()="long#Target Heading"]')).click();
    // The target heading lives in long.md only; the top of a long document
    // scrolled far down is no longer on the page, so it cannot be waited for.
    await driver.wait(async () => (await headingPlace('target-heading')).visible, 15000);
    await waitForStillScroll('[data-testid="document-column"]');
    const place = await headingPlace('target-heading');
    assert.equal(place.headerTop, 0);
    assert.deepEqual([place.pageScroll, place.shellScroll], [0, 0]);
    assert.ok(Math.abs(place.offset - 24) <= 2, `the heading stops 24px below the column's top, got ${place.offset}`);
  });

  it('opens mail links through the window and keeps protocol-relative ones on the page', async () => {
    const before = app.externallyOpened().length;
    await driver.executeScript('document.querySelector(\'[data-testid="document-column"]\').scrollTop = 0');
    await driver.wait(until.elementLocated(By.linkText('onwards')), 5000);
    const links = await driver.executeScript(
      'return [...document.querySelectorAll("article a")].slice(0, 4).map((a) => [a.textContent, a.getAttribute("target")])',
    );
    assert.deepEqual(links, [
      ['mail', '_blank'],
      ['proto', null],
      ['site', '_blank'],
      ['onwards', null],
    ]);
    await driver.findElement(By.linkText('proto')).click();
    await driver.findElement(By.linkText('mail')).click();
    await driver.findElement(By.linkText('site')).click();
    await driver.wait(async () => app.externallyOpened().length === before + 2, 5000);
    assert.deepEqual(app.externallyOpened().slice(before), ['mailto:someone@example.org', 'https://example.org/long']);
    assert.equal(await driver.getCurrentUrl(), 'orvane://localhost/index.html');
    assert.equal(await heading(), 'Long');
  });

  it('fits the graph canvas into the centre column at two window sizes', async () => {
    await byLabel('打开关系图谱').click();
    await driver.findElement(By.xpath('//div[@data-testid="graph-view"]//button[normalize-space()="全局"]')).click();
    for (const [width, height] of [
      [1200, 760],
      [900, 560],
    ]) {
      await setWindow(width, height);
      await driver.wait(until.elementLocated(By.css('[data-testid="graph-view"][data-status="ready"]')), 20000);
      await driver.wait(until.elementLocated(byTestId('graph-canvas')), 20000);
      await driver.wait(until.elementLocated(By.css('[data-testid="graph-canvas"] canvas')), 20000);
      await driver.sleep(300);
      const fit = await driver.executeScript(`
        const box = document.querySelector('[data-testid="graph-canvas"]');
        const canvas = box.getBoundingClientRect();
        const column = document.querySelector('[data-testid="graph-column"]').getBoundingClientRect();
        const layers = [...box.querySelectorAll('canvas')].map((layer) => layer.getBoundingClientRect().height);
        return { innerHeight, canvasHeight: canvas.height, canvasBottom: canvas.bottom, columnBottom: column.bottom,
                 footerTop: document.querySelector('footer').getBoundingClientRect().top, layers,
                 pageScroll: document.scrollingElement.scrollTop };`);
      assert.ok(fit.canvasHeight > 100 && fit.canvasHeight <= fit.innerHeight, JSON.stringify(fit));
      assert.equal(fit.canvasBottom, fit.columnBottom, 'the canvas fills the centre column');
      assert.ok(fit.columnBottom <= fit.footerTop);
      assert.ok(fit.layers.every((layer) => Math.abs(layer - fit.canvasHeight) <= 1), 'the drawing layers follow the canvas');
      assert.equal(fit.pageScroll, 0);
      assertShellInPlace(await measure());
      await app.screenshot(`layout-graph-${width}x${height}`);
    }
    await setWindow(1200, 760);
    await byLabel('返回文档').click();
  });

  it('draws a diagram again when the theme turns dark, centres it and shows its tooltip', async () => {
    await openFromTree('diagram.md', 'Diagram');
    const labelColour = () =>
      driver.executeScript(`
        const label = document.querySelector('.markdown-diagram svg .nodeLabel');
        return label ? getComputedStyle(label).color : null;`);
    await driver.wait(async () => (await labelColour()) !== null, 15000);
    const light = await labelColour();

    const centred = await driver.executeScript(`
      const box = document.querySelector('.markdown-diagram').getBoundingClientRect();
      const svg = document.querySelector('.markdown-diagram svg').getBoundingClientRect();
      return { box: box.left + box.width / 2, svg: svg.left + svg.width / 2, narrow: svg.width < box.width - 100 };`);
    assert.equal(centred.narrow, true);
    assert.ok(Math.abs(centred.box - centred.svg) <= 1, JSON.stringify(centred));
    // Every label fits the box mermaid measured for it.
    const overflowing = await driver.executeScript(`
      return [...document.querySelectorAll('.markdown-diagram svg foreignObject')]
        .filter((box) => box.firstElementChild.scrollWidth > box.getBoundingClientRect().width + 1)
        .map((box) => box.textContent);`);
    assert.deepEqual(overflowing, []);

    await byLabel('选择主题').click();
    await driver.findElement(By.css('[data-testid="theme-menu"] [data-theme-id="orvane-dark"]')).click();
    await byLabel('选择主题').click();
    await driver.wait(async () => (await labelColour()) !== light, 15000, 'the diagram keeps its light colours');
    const dark = await labelColour();
    assert.notEqual(dark, light);

    // Hovering a node with a tooltip shows it, without a script error.
    await driver.executeScript(`
      window.__layoutErrors = [];
      window.addEventListener('error', (event) => window.__layoutErrors.push(event.message));`);
    const node = await driver.executeScript(`
      const r = document.querySelector('.markdown-diagram svg .node').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    await driver.actions().move({ x: node.x - 40, y: node.y }).move({ x: node.x, y: node.y }).perform();
    await driver.sleep(400);
    const tooltip = await driver.executeScript(`
      const tip = document.querySelector('.mermaidTooltip');
      return { errors: window.__layoutErrors, text: tip?.textContent ?? null,
               opacity: tip ? Number(getComputedStyle(tip).opacity) : 0, colour: tip && getComputedStyle(tip).color };`);
    assert.deepEqual(tooltip.errors, []);
    assert.equal(tooltip.text, 'Where it all begins');
    assert.equal(tooltip.colour, 'rgb(51, 51, 51)', 'dark text on the pale tooltip in a dark theme');
    assert.ok(tooltip.opacity > 0.5, JSON.stringify(tooltip));
    await app.screenshot('layout-diagram-dark');
  });
});
