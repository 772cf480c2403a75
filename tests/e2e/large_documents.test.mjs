// Documents of every size and shape in the real window: one nested too
// deeply to render shows a message and the window keeps working; long runs
// of "[[" and documents of thousands of blocks render while the page keeps
// answering; headings deep in a long document are reached from the table of
// contents and from a chip; and the rendered markup of a representative
// document is the one the view has always produced.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { NORMALIZED_ARTICLE } from './lib/article.mjs';
import { artifactsDir, byTestId, launchApp, makeFixture, repoRoot } from './lib/app.mjs';
import { NOTE_SHOWN, waitForNote } from './lib/notes.mjs';

const fixturePath = (name) => join(repoRoot, 'tests/e2e/fixtures', name);

const MANIFEST = {
  schemaVersion: 1,
  id: 'study-notes',
  name: 'Study Notes',
  version: '1.2.0',
  description: 'x',
  author: 'Orvane',
  contributes: { callouts: [{ id: 'exam', label: '考点', icon: 'warning', color: [239, 68, 68] }] },
};

function longDocument(sections) {
  const parts = ['# Long\n\nSee [[#Section 1500]] for the far end.\n\n'];
  for (let n = 1; n <= sections; n += 1) {
    parts.push(`## Section ${n}\n\n${'Filler words for the section body, long enough to wrap once or twice in the column. '.repeat(4)}\n\n`);
  }
  return parts.join('');
}

// A chip to a heading of its own note far below it: a run of short lines,
// 1,500 prose paragraphs, the heading, and what follows it. The view guesses
// the height of the parts not yet shown from those it has, here the short
// lines at the top, so its guesses for the prose are too tall, as for any
// note whose start reads unlike its middle. The longer note is still being
// laid out long after its heading has arrived.
const FILLER = 'Filler paragraph with words enough to wrap once or twice in the column of the window, and a few more besides.\n\n';
const headingNote = (title, after) =>
  `# ${title}\n\nSee [[#Deep Heading]] below.\n\n${'Short line.\n\n'.repeat(300)}${FILLER.repeat(1500)}` +
  `## Deep Heading\n\nThe part worth reading.\n\n${FILLER.repeat(after)}`;

// 5,000 headings of one text: ids same, same-2, ... same-5000.
const SAME_HEADINGS = `# Headings\n\n${Array.from({ length: 5000 }, (_, n) => `## same\n\ntext ${n}\n\n`).join('')}`;

const BLOCKS = Array.from({ length: 3000 }, (_, n) => `Paragraph ${n} with a few words.\n\n- item ${n}\n- more\n\n`).join('');

// How long the page may take to answer a script call while a document
// renders: far above a frame, far below the tens of seconds a frozen page
// took; how fast it really is, the page benchmark measures.
const ANSWER_WITHIN_MS = 2000;

describe('large and hostile documents in the application window', () => {
  let app;
  let driver;
  let folder;

  const row = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));
  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));

  async function openDocument(path) {
    await row(path).click();
  }

  async function waitRendered(path, timeout = 60000) {
    await waitForNote(driver, path, { timeout });
  }

  /** The longest answer time of a script call, polled while `busy` holds. */
  async function slowestAnswerWhile(busy, limitMs = 60000) {
    let slowest = 0;
    const deadline = Date.now() + limitMs;
    while (Date.now() < deadline) {
      const started = Date.now();
      const stillBusy = await driver.executeScript(busy);
      slowest = Math.max(slowest, Date.now() - started);
      if (!stillBusy) return slowest;
    }
    throw new Error('the document did not finish rendering');
  }

  before(async () => {
    folder = makeFixture({
      'notes/deep.md': `${'>'.repeat(20000)} deep\n`,
      'notes/brackets.md': `# Brackets\n\n${'[['.repeat(100 * 1024)}\n`,
      'notes/blocks.md': `# Blocks\n\n${BLOCKS}`,
      'notes/long.md': longDocument(1500),
      'notes/same.md': SAME_HEADINGS,
      'notes/plain.md': '# Plain\n\nA small note.\n',
      'notes/representative.md': readFileSync(fixturePath('representative.md'), 'utf8'),
      'notes/other.md': '# Other\n',
      'notes/far.md': headingNote('Far', 40),
      'notes/far-end.md': headingNote('Far end', 0),
      'notes/far-later.md': headingNote('Far later', 12000),
      'notes/to-far.md': '# To\n\nGo to [[far#Deep Heading]].\n',
      'notes/to-far-end.md': '# To\n\nGo to [[far-end#Deep Heading]].\n',
      'study.json': JSON.stringify(MANIFEST),
    });
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await app.waitForStatus('ready');
    await byLabel('管理插件').click();
    app.queueDialog(`${folder}/study.json`);
    await driver.findElement(By.xpath('//button[normalize-space()="导入插件清单"]')).click();
    await driver.wait(until.elementLocated(byTestId('plugin-card')), 10000);
    await byLabel('管理插件').click();
    app.queueDialog(`${folder}/notes`);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="plain.md"]')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('shows a message for a document nested too deeply, and the window keeps working', async () => {
    await openDocument('deep.md');
    // Either the pipeline gives up on it, or it runs past the deadline and the text is shown plain.
    const message = await driver.wait(
      until.elementLocated(By.css('[data-testid="document-error"], [data-testid="document-plain-notice"]')),
      60000,
    );
    const text = await message.getAttribute('textContent');
    assert.ok(/deep/.test(text) && /无法显示此文档/.test(text) || text === '文档过大或过于复杂，以纯文本显示。', text);
    await app.screenshot('large-documents-deep');
    await openDocument('plain.md');
    await driver.wait(until.elementLocated(By.xpath('//article//h1[normalize-space()="Plain"]')), 10000);
    assert.equal((await driver.findElements(byTestId('document-error'))).length, 0);
  });

  // A run of "[[" is one paragraph the parser takes long over: it may end as
  // plain text past the deadline, but the page answers all along.
  for (const [path, title, plainAllowed] of [
    ['brackets.md', 'Brackets', true],
    ['blocks.md', 'Blocks', false],
  ]) {
    it(`renders ${path} while the page keeps answering`, async () => {
      await openDocument(path);
      const slowest = await slowestAnswerWhile(
        `const a = document.querySelector('article.markdown-body');
         if (!(${NOTE_SHOWN})(${JSON.stringify(path)})) return true;
         return !(${plainAllowed} && a.hasAttribute('data-plain')) && a.querySelector('h1')?.textContent !== ${JSON.stringify(title)};`,
      );
      assert.ok(slowest < ANSWER_WITHIN_MS, `a script call took ${slowest} ms`);
    });
  }

  it('renders a paragraph and list for every block of a long document', async () => {
    await openDocument('blocks.md');
    await waitRendered('blocks.md');
    // Boxes away from the view hold no markup; those at the end fill once it is scrolled there.
    await driver.executeScript(`
      const column = document.querySelector('article.markdown-body').closest('section');
      column.scrollTop = column.scrollHeight;`);
    const lastParagraph = () =>
      driver.executeScript(`return [...document.querySelectorAll('article.markdown-body p')].at(-1)?.textContent ?? null;`);
    await driver.wait(async () => (await lastParagraph()) === 'Paragraph 2999 with a few words.', 5000);
    const boxes = await driver.executeScript(`
      const boxes = [...document.querySelectorAll('article.markdown-body > .markdown-chunk')];
      return { all: boxes.length, filled: boxes.filter((box) => box.childElementCount > 0).length };`);
    assert.ok(boxes.all > 1 && boxes.filled < boxes.all, `${boxes.filled} of ${boxes.all} boxes hold markup`);
  });

  async function headingInView(id) {
    return driver.executeScript(
      `const heading = [...document.querySelectorAll('article.markdown-body [id]')].find((element) => element.id === arguments[0]);
       if (!heading) return null;
       const column = heading.closest('section').getBoundingClientRect();
       const box = heading.getBoundingClientRect();
       return box.top >= column.top - 1 && box.bottom <= column.bottom + 1;`,
      id,
    );
  }

  it('reaches a heading deep in a long document from the table of contents', async () => {
    await openDocument('long.md');
    await waitRendered('long.md');
    // A document this long has its headings listed off the page's thread.
    await driver.wait(until.elementLocated(By.css('nav[aria-label="文章目录"]')), 20000);
    // The entry sits in a group written only near the list's view: scroll the
    // list there first, and give a busy machine time to write it.
    await driver.wait(
      () =>
        driver.executeScript(`
          const nav = document.querySelector('nav[aria-label="文章目录"]');
          const list = nav.parentElement;
          list.scrollTop = list.scrollHeight;
          return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() =>
            resolve(!!nav.querySelector('a[href="#section-1400"]')), 100)));`),
      10000,
      'the contents entry of section-1400 was never written',
    );
    await driver.findElement(By.css('nav[aria-label="文章目录"] a[href="#section-1400"]')).click();
    await driver.wait(async () => (await headingInView('section-1400')) === true, 10000);
    await app.screenshot('large-documents-toc');
  });

  it('reaches a heading deep in a long document from a chip', async () => {
    await driver.executeScript(`document.querySelector('article.markdown-body').closest('section').scrollTop = 0;`);
    const chip = await driver.wait(until.elementLocated(By.css('article .wiki-link')), 10000);
    assert.equal(await chip.getText(), 'Section 1500');
    await chip.click();
    await driver.wait(async () => (await headingInView('section-1500')) === true, 15000);
  });

  const column = 'document.querySelector(\'[data-testid="document-column"]\')';

  /**
   * Once the document's column has left `from` and then kept still for a
   * while: where the heading's top sits below the column's top, whether it
   * is in view, whether the column has come to its end, and the heading's
   * scroll margin. The column is looked up afresh on every frame: a chip
   * that opens another note replaces it.
   */
  async function landing(id, from = 0) {
    return driver.executeScript(
      `const [id, from] = arguments;
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       const started = performance.now();
       while (${column}?.scrollTop === from && performance.now() - started < 20000) await frame();
       let last = '';
       let still = 0;
       let place = null;
       while (still < 30 && performance.now() - started < 30000) {
         await frame();
         const column = ${column};
         const heading = [...document.querySelectorAll('article.markdown-body [id]')].find((element) => element.id === id);
         const box = heading?.getBoundingClientRect();
         const view = column.getBoundingClientRect();
         place = box && {
           top: Math.round(box.top - view.top - column.clientTop),
           inView: box.top >= view.top - 1 && box.bottom <= view.bottom + 1,
           atEnd: column.scrollTop >= column.scrollHeight - column.clientHeight - 1,
           margin: parseFloat(getComputedStyle(heading).scrollMarginTop),
         };
         const now = JSON.stringify([column.scrollTop, place]);
         still = now === last ? still + 1 : 0;
         last = now;
       }
       return place;`,
      id,
      from,
    );
  }

  async function openRendered(path, title) {
    await openDocument(path);
    await waitForNote(driver, path, { heading: title, timeout: 60000 });
  }

  /** Where the table of contents lands the heading from the top of the note. */
  async function contentsLanding(id) {
    await driver.executeScript(`${column}.scrollTop = 0;`);
    const entry = await driver.wait(until.elementLocated(By.css(`nav[aria-label="文章目录"] a[href="#${id}"]`)), 20000);
    await entry.click();
    return landing(id);
  }

  // Back at the top, the first box gets its markup again within a frame or two.
  /**
   * In view, and at its scroll margin below the column's top, or lower where
   * the column stopped at the document's end; and where the table of
   * contents put it.
   */
  function assertLanded(way, place, expected) {
    const message = `${way}: ${JSON.stringify(place)}, contents: ${JSON.stringify(expected)}`;
    assert.ok(place?.inView, message);
    assert.ok(place.atEnd ? place.top >= place.margin : Math.abs(place.top - place.margin) <= 1, message);
    assert.ok(Math.abs(place.top - expected.top) <= 2, message);
  }

  const ownChip = () =>
    driver.wait(until.elementLocated(By.xpath('//article//button[contains(@class,"wiki-link")][normalize-space()="Deep Heading"]')), 10000);

  // Each way in starts from a fresh rendering of the note, whose boxes above
  // the heading hold only estimates. In far-end.md the heading is the last
  // thing, so the column stops at its end with the heading lower down.
  for (const [stem, title] of [
    ['far', 'Far'],
    ['far-end', 'Far end'],
  ]) {
    it(`lands a chip to a heading far down ${stem}.md where the table of contents does`, async () => {
      const openAfresh = async () => {
        await openRendered('other.md', 'Other');
        await openRendered(`${stem}.md`, title);
      };
      await openAfresh();
      const expected = await contentsLanding('deep-heading');
      assertLanded('contents', expected, expected);

      await openAfresh();
      await ownChip().click();
      const landed = await landing('deep-heading');
      await app.screenshot(`large-documents-chip-landing-${stem}`);
      assertLanded('chip', landed, expected);

      // From another note: the note opens afresh and renders while the chip waits for it.
      await openRendered(`to-${stem}.md`, 'To');
      await driver.findElement(By.xpath(`//article//button[contains(@class,"wiki-link")][normalize-space()="${stem}#Deep Heading"]`)).click();
      const fromOther = await landing('deep-heading');
      assertLanded('from another note', fromOther, expected);
    });
  }

  it('lands a chip clicked while its note is still being laid out where the table of contents does', async () => {
    await openRendered('far-later.md', 'Far later');
    const expected = await contentsLanding('deep-heading');
    assertLanded('contents', expected, expected);
    // The box that holds the heading, counted from the top.
    const box = await driver.executeScript(
      `const heading = document.getElementById('deep-heading');
       return [...heading.closest('article').children].indexOf(heading.closest('.markdown-chunk'));`,
    );
    await openRendered('other.md', 'Other');
    await openDocument('far-later.md');
    // Clicked once the heading's part is on the page and many more are still to come.
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector('article.markdown-body');
           return !!a && a.querySelector('h1')?.textContent === 'Far later' && a.children.length > arguments[0] + 1;`,
          box,
        ),
      60000,
    );
    await driver.executeScript(`
      const column = ${column};
      window.busyWhenScrolled = null;
      column.addEventListener('scroll', () => {
        window.busyWhenScrolled ??= document.querySelector('article.markdown-body').getAttribute('aria-busy');
      });`);
    await ownChip().click();
    const landed = await landing('deep-heading');
    assert.equal(await driver.executeScript('return window.busyWhenScrolled'), 'true', 'the note finished rendering before the chip scrolled');
    assertLanded('chip', landed, expected);
  });

  it('leads the table entries of a 5,000-heading note to their headings, shown rendered or plain', async () => {
    await openDocument('same.md');
    await waitRendered('same.md');
    const nav = await driver.wait(until.elementLocated(By.css('nav[aria-label="文章目录"]')), 20000);
    // Entries are written a group at a time near the list's view: walk the list to its end.
    const listed = await driver.executeScript(`
      const nav = arguments[0];
      const list = nav.parentElement;
      const targets = new Set();
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
      // Groups within two heights of the view are written, so steps of two heights miss none.
      for (let top = 0; top <= list.scrollHeight; top += 2 * list.clientHeight) {
        list.scrollTop = top;
        await frame();
        for (const link of nav.querySelectorAll('a')) targets.add(link.getAttribute('href').slice(1));
      }
      return { count: targets.size, last: [...targets].at(-1) };`, nav);
    assert.deepEqual(listed, { count: 5001, last: 'same-5000' });
    for (const [id, index] of [['same', 1], ['same-2500', 2500], ['same-5000', 5000]]) {
      const entry = await driver.executeScript(`
        const [nav, id, index] = arguments;
        const list = nav.parentElement;
        const group = nav.querySelector('[data-group="' + Math.floor(index / 100) + '"]');
        list.scrollTop = group.getBoundingClientRect().top - nav.getBoundingClientRect().top;
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100)));
        return nav.querySelector('a[href="#' + id + '"]');`, nav, id, index);
      await entry.click();
      await driver.wait(async () => (await headingInView(id)) === true, 10000, `#${id} is not in view`);
    }
    await app.screenshot('large-documents-same-headings');
  });

  it('renders a representative document as the view always has', async () => {
    await openDocument('representative.md');
    await waitRendered('representative.md');
    await driver.wait(until.elementLocated(By.css('article .markdown-diagram svg')), 20000);
    const html = await driver.executeScript(NORMALIZED_ARTICLE);
    await app.screenshot('large-documents-representative');
    const expected = readFileSync(fixturePath('representative.expected.html'), 'utf8');
    if (html !== expected) {
      mkdirSync(artifactsDir, { recursive: true });
      writeFileSync(join(artifactsDir, 'representative.actual.html'), html);
    }
    assert.equal(html, expected);
  });
});
