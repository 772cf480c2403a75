// The links panel of a note linked from thousands of others, in the real
// window: 6,000 notes linking to hub.md 9,000 times (and other.md once more).
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';
import { makeHubNotes, sourceName } from './lib/hub_notes.mjs';

const SOURCES = 6000;
const LINKS = 9000;
const COUNTS = `${SOURCES + 1} 个来源 · ${LINKS + 1} 条引用`;

// The panel's line for a note nothing links to. Notes opened one after the
// other may both have it, and the panel may draw the second's in the very
// element of the first: a wait for it is only met once the panel has had the
// answer for the note now open (see `panelAnswered`).
const NO_LINKS_LINE = `return [...document.querySelectorAll('[data-testid="side-panel-body"] p')].some((p) => p.textContent.trim() === '没有文档链接到这里');`;

// The panel as drawn: the counts line, and for each section in the page its
// place, header, count badge and references.
const PANEL = `
  const panel = document.querySelector('[data-testid="backlinks-panel"]');
  if (!panel) return null;
  const summary = panel.querySelector(':scope > p');
  return {
    summary: summary.textContent,
    summaryBottom: summary.getBoundingClientRect().bottom,
    buttons: panel.querySelectorAll('button').length,
    sections: [...panel.querySelectorAll(':scope > section')].map((section) => {
      const box = section.getBoundingClientRect();
      const header = section.querySelector(':scope > button');
      return {
        top: box.top,
        bottom: box.bottom,
        path: header.title,
        badge: header.lastElementChild.textContent,
        references: [...section.querySelectorAll(':scope > div > button')].map((button) => button.title),
      };
    }),
  };
`;

describe('the links panel of a much-linked note', () => {
  let app;
  let driver;
  let folder;
  let groups;

  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');
  const panel = () => driver.executeScript(PANEL);
  const treeRow = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));

  async function openFromTree(path, title) {
    await treeRow(path).click();
    await driver.wait(async () => (await heading()) === title, 20000);
  }

  /**
   * Returns once the panel has had the back end's answer for the note just
   * shown: the back end answers calls in the order they came, so a call sent
   * after the panel's own (which it sends once the note is on screen) comes
   * back after it; two frames later the panel has drawn it.
   */
  async function panelAnswered(path) {
    const frames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));';
    await driver.executeAsyncScript(frames);
    const read = await app.invoke('read_markdown', { relativePath: path });
    assert.ok(read.ok, JSON.stringify(read));
    assert.ok((await app.invoke('get_document_backlinks', { documentId: read.value.documentId })).ok);
    await driver.executeAsyncScript(frames);
  }

  /** The back end's answer for the hub, grouped by source in its order. */
  async function expectedGroups() {
    const read = await app.invoke('read_markdown', { relativePath: 'hub.md' });
    assert.ok(read.ok, JSON.stringify(read));
    const answer = await app.invoke('get_document_backlinks', { documentId: read.value.documentId });
    assert.ok(answer.ok);
    assert.equal(answer.value.length, LINKS + 1);
    const byPath = new Map();
    for (const backlink of answer.value) {
      if (!byPath.has(backlink.sourceRelativePath)) byPath.set(backlink.sourceRelativePath, []);
      byPath.get(backlink.sourceRelativePath).push(`打开 ${backlink.sourceRelativePath}:${backlink.line}`);
    }
    return [...byPath].map(([path, references]) => ({ path, references }));
  }

  /**
   * The drawn sections are consecutive groups of the back end's answer, and
   * lie one below the other 8 px apart, the first 8 px below the counts
   * line: measured rows leave neither overlaps nor holes.
   */
  async function settledSections() {
    let shown = null;
    await driver.wait(async () => {
      shown = await panel();
      if (shown === null || shown.sections.length === 0) return false;
      const gaps = shown.sections.slice(1).map((section, k) => section.top - shown.sections[k].bottom);
      const first = shown.sections[0];
      return gaps.every((gap) => Math.abs(gap - 8) < 1) && (first.path !== 'other.md' || Math.abs(first.top - shown.summaryBottom - 8) < 1);
    }, 10000).catch(() => assert.fail(`the sections do not settle 8 px apart: ${JSON.stringify(shown?.sections.map(({ top, bottom }) => [top, bottom]))}`));
    const start = groups.findIndex((group) => group.path === shown.sections[0].path);
    assert.ok(start >= 0, shown.sections[0].path);
    const expected = groups.slice(start, start + shown.sections.length);
    assert.deepEqual(
      shown.sections.map(({ path, badge }) => ({ path, badge })),
      expected.map(({ path, references }) => ({ path, badge: String(references.length) })),
    );
    // Whole groups, but for those the view's edges cut: there, a run of
    // their references (none, when only the header reaches into the view).
    shown.sections.forEach(({ path, references }, k) => {
      const all = expected[k].references;
      const edge = k === 0 || k === shown.sections.length - 1;
      if (!edge) assert.deepEqual(references, all, path);
      else if (references.length > 0) {
        const from = all.indexOf(references[0]);
        assert.deepEqual(references, all.slice(from, from + references.length), path);
      }
    });
    return { ...shown, start };
  }

  before(async () => {
    folder = makeHubNotes({ sources: SOURCES, links: LINKS });
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="other.md"]')), 60000);
    groups = await expectedGroups();
    assert.equal(groups.length, SOURCES + 1);
    await openFromTree('other.md', 'Other');
    await driver.findElement(By.xpath('//aside[@data-testid="side-panel"]//button[normalize-space()="链接"]')).click();
    await driver.wait(until.elementLocated(By.xpath('//*[normalize-space()="没有文档链接到这里"]')), 20000);
  });

  after(async () => {
    if (app) await app.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('shows the counts line and the first groups while the window keeps answering', async () => {
    // How long a script round trip takes on this machine now, with nothing to draw.
    const idle = [];
    for (let k = 0; k < 5; k += 1) {
      const started = Date.now();
      await driver.executeScript('return 1');
      idle.push(Date.now() - started);
    }
    // A window held by the panel would hold every round trip made meanwhile
    // for as long; one that draws a screenful answers about as fast as idle.
    const limit = Math.max(2000, 20 * Math.max(...idle));
    await driver.executeScript('document.querySelector("article button.wiki-link").click()');
    const trips = [];
    let shown = null;
    const deadline = Date.now() + 60000;
    // Round trips until the panel is there, and a few more while it is laid out and painted.
    for (let after = 0; after < 4 && Date.now() < deadline; ) {
      const started = Date.now();
      shown = await driver.executeScript(
        'return new Promise((resolve) => requestAnimationFrame(() => resolve(document.querySelector(\'[data-testid="backlinks-panel"] > p\')?.textContent ?? null)))',
      );
      trips.push(Date.now() - started);
      if (shown === COUNTS) after += 1;
    }
    assert.equal(shown, COUNTS);
    assert.equal(await heading(), 'Hub');
    assert.ok(Math.max(...trips) < limit, `a round trip took ${Math.max(...trips)} ms (idle ${idle.join(', ')} ms)`);

    const drawn = await settledSections();
    assert.equal(drawn.start, 0);
    assert.equal(drawn.sections[0].path, 'other.md');
    assert.ok(drawn.sections.length >= 5, `${drawn.sections.length} groups in view`);
    // A screenful, not the thousands of groups the list holds.
    assert.ok(drawn.sections.length < 100 && drawn.buttons < 300, `${drawn.sections.length} groups and ${drawn.buttons} buttons drawn`);
    await app.screenshot('backlinks-hub-top');
  });

  it('draws later groups as the panel scrolls and opens the source clicked', async () => {
    await driver.executeScript(`
      const body = document.querySelector('[data-testid="side-panel-body"]');
      body.scrollTop = body.scrollHeight / 2;`);
    await driver.wait(async () => ((await panel())?.sections[0]?.path ?? 'other.md') !== 'other.md', 10000);
    const middle = await settledSections();
    assert.ok(middle.start > 1000 && middle.start < 5000, `the middle of the list shows group ${middle.start}`);
    assert.ok(middle.sections.length < 100);
    await app.screenshot('backlinks-hub-middle');

    await driver.executeScript(`
      const body = document.querySelector('[data-testid="side-panel-body"]');
      body.scrollTop = body.scrollHeight;`);
    const last = `${sourceName(SOURCES - 1)}.md`;
    await driver.wait(async () => (await panel())?.sections.some((section) => section.path === last), 10000);
    const end = await settledSections();
    assert.equal(end.sections.at(-1).path, last);

    // A real click on a reference in view.
    const path = end.sections.at(-2).path;
    const reference = await driver.findElement(By.css(`[data-testid="backlinks-panel"] button[title="${end.sections.at(-2).references[0]}"]`));
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', reference);
    await reference.click();
    await driver.wait(async () => (await heading()) === `Source ${Number(/\d+/.exec(path)[0])}`, 20000);
    await driver.wait(until.elementLocated(By.xpath('//*[normalize-space()="没有文档链接到这里"]')), 20000);
  });

  it('shows only the last note of a quick switch', async () => {
    // The tree followed the source opened last, far down the folder.
    await driver.executeScript('document.querySelector(\'[data-testid="workspace-body"]\').scrollTop = 0');
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="source-00001.md"]')), 10000);
    await openFromTree('other.md', 'Other');
    await panelAnswered('other.md');
    await driver.wait(() => driver.executeScript(NO_LINKS_LINE), 20000, 'other.md: the panel does not say that no note links to it');
    // The next note is opened as soon as the hub is shown, its links still on their way.
    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      document.querySelector('article button.wiki-link').click();
      const poll = () => {
        if (document.querySelector('article h1')?.textContent.trim() !== 'Hub') return requestAnimationFrame(poll);
        document.querySelector('[data-testid="file-tree-row"][data-path="source-00001.md"]').click();
        done();
      };
      poll();`);
    await driver.wait(async () => (await heading()) === 'Source 1', 20000);
    await panelAnswered('source-00001.md');
    await driver.wait(() => driver.executeScript(NO_LINKS_LINE), 20000, 'source-00001.md: the panel does not say that no note links to it');
    // Once an answer for the hub would have come, it still shows the last note's.
    await expectedGroups();
    const settled = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      requestAnimationFrame(() => setTimeout(() => done(document.querySelector('[data-testid="side-panel-body"]').textContent), 0));`);
    assert.equal(settled, '没有文档链接到这里');
  });
});

describe('the links panel of a note one source links to thousands of times', () => {
  const LINES = 3000;
  let app;
  let driver;
  let folder;

  // The drawn buttons of the long group, and the sections around it, as laid out.
  const LONG_GROUP = `
    const panel = document.querySelector('[data-testid="backlinks-panel"]');
    const sections = [...panel.querySelectorAll(':scope > section')];
    const box = (element) => { const { top, bottom } = element.getBoundingClientRect(); return { top, bottom }; };
    const long = sections.find((section) => section.querySelector(':scope > button').title === 'many.md');
    if (!long) return null;
    return {
      viewBottom: document.querySelector('[data-testid="side-panel-body"]').getBoundingClientRect().bottom,
      section: box(long),
      header: box(long.querySelector(':scope > button')),
      references: [...long.querySelectorAll(':scope > div > button')].map((button) => ({ ...box(button), title: button.title })),
      others: sections.filter((section) => section !== long).map((section) => ({ ...box(section), path: section.querySelector(':scope > button').title })),
    };
  `;

  before(async () => {
    const many = ['# Many', ''];
    // Every fourth line is narrower than its length suggests, so its row's
    // estimate is wrong and only measuring the row places what follows.
    for (let line = 3; line < LINES + 3; line += 1) many.push(`Item ${line}: [[hub]]${line % 4 === 0 ? ` ${'il'.repeat(30)}` : ''}`);
    folder = makeFixture({
      'hub.md': '# Hub\n',
      'a.md': '# A\n\n[[hub]]\n',
      'many.md': `${many.join('\n')}\n`,
      'z.md': '# Z\n\n[[hub]]\n',
    });
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    const hub = await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="hub.md"]')), 30000);
    await hub.click();
    await driver.findElement(By.xpath('//aside[@data-testid="side-panel"]//button[normalize-space()="链接"]')).click();
    await driver.wait(async () => (await driver.executeScript('return document.querySelector(\'[data-testid="backlinks-panel"] > p\')?.textContent')) === `3 个来源 · ${LINES + 2} 条引用`, 20000);
  });

  after(async () => {
    if (app) await app.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  /** Waits until the drawn part of the long group lies as the whole group would. */
  async function settled(check) {
    let drawn = null;
    await driver
      .wait(async () => {
        drawn = await driver.executeScript(LONG_GROUP);
        return drawn !== null && check(drawn);
      }, 10000)
      .catch(() => {
        const { references = [], ...rest } = drawn ?? {};
        const ends = [references[0], references.at(-1)];
        assert.fail(`the long group is not laid out as a whole: ${references.length} references drawn, ends ${JSON.stringify(ends)}, ${JSON.stringify(rest)}`);
      });
    return drawn;
  }

  it('draws a screenful of the group in the middle, under its header', async () => {
    await driver.executeScript(`
      const body = document.querySelector('[data-testid="side-panel-body"]');
      body.scrollTop = body.scrollHeight / 2;`);
    const middle = await settled(({ references, section, header, viewBottom }) => {
      const lines = references.map(({ title }) => Number(/:(\d+)$/.exec(title)[1]));
      return (
        lines.length > 0 &&
        lines[0] > 500 &&
        lines.every((line, k) => k === 0 || line === lines[k - 1] + 1) &&
        // Neighbouring references touch, each divider inside the lower one.
        references.every((reference, k) => k === 0 || Math.abs(reference.top - references[k - 1].bottom) < 1) &&
        // The header at the group's top, the group running on below the view.
        Math.abs(header.top - section.top - 1) < 1 &&
        references.at(-1).bottom >= viewBottom &&
        section.bottom > viewBottom + 1000
      );
    });
    assert.ok(middle.references.length < 80, `${middle.references.length} references drawn`);
    assert.deepEqual(middle.others, []);
    await app.screenshot('backlinks-long-group');
  });

  it('ends the group 8 px above the next one at the end of the list', async () => {
    await driver.executeScript(`
      const body = document.querySelector('[data-testid="side-panel-body"]');
      body.scrollTop = body.scrollHeight;`);
    const end = await settled(({ references, section, others }) => {
      const z = others.find(({ path }) => path === 'z.md');
      const last = references.at(-1);
      const beforeLast = references.at(-2);
      return (
        z !== undefined &&
        Math.abs(z.top - section.bottom - 8) < 1 &&
        Math.abs(section.bottom - 1 - last.bottom) < 1 &&
        // The references in view run on into the last one.
        Math.abs(last.top - beforeLast.bottom) < 1 &&
        last.title === `打开 many.md:${LINES + 2}`
      );
    });
    assert.ok(end.references.length < 80);
  });
});
