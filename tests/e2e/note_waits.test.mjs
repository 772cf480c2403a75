// The window tests' wait for a note, against the note shown before it: right
// after a row is clicked the article on the page is still the old note's,
// done rendering and holding failed formulas like the new one. A wait on
// "not busy, some failed formula" is met there and then; the wait that names
// the note is met only by the new note's own article, whether the new note
// is small or takes long to read and render.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';
import { NOTE_SHOWN, waitForNote } from './lib/notes.mjs';

const BEFORE_NOTE = '# Before\n\nAn inline $\\frac{í$ the previous note fails on.\n';
const SMALL_NOTE = '# Small\n\nBefore $\\frac{í$ and $x^{中$ after.\n';
// About 1 MB of prose after the formula: long to read and to render.
const LARGE_NOTE = `# Large\n\nBefore $\\frac{í$ and $x^{中$ after.\n\n${'Filler words enough to wrap once or twice in the column of the window.\n\n'.repeat(14000)}`;

// The wait the formula test had: the article done, some failed formula in it.
const OLD_WAIT = `const a = document.querySelector("article.markdown-body"); return !!a && a.getAttribute("aria-busy") === "false" && !!a.querySelector(".katex-error");`;

describe('waiting for a note in the application window', () => {
  let app;
  let driver;

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready');
    app.queueDialog(makeFixture({ 'before.md': BEFORE_NOTE, 'small.md': SMALL_NOTE, 'large.md': LARGE_NOTE }));
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="before.md"]')), 10000);
  });

  after(async () => {
    await app?.close();
  });

  for (const [path, title] of [
    ['small.md', 'Small'],
    ['large.md', 'Large'],
  ]) {
    it(`is not met by the note shown before ${path}, as the old wait was`, async () => {
      await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="before.md"]')).click();
      await waitForNote(driver, 'before.md', { heading: 'Before', holds: '.katex-error' });

      // Both waits asked in the same turn as the click: the new note cannot have come yet.
      const right = await driver.executeScript(
        `document.querySelector('[data-testid="file-tree-row"][data-path="' + arguments[0] + '"]').click();
         return {
           old: (() => { ${OLD_WAIT} })(),
           named: (${NOTE_SHOWN})(arguments[0], { holds: '.katex-error' }),
           title: document.querySelector('article.markdown-body h1').textContent,
         };`,
        path,
      );
      assert.deepEqual(right, { old: true, named: false, title: 'Before' });

      // Asked again and again until the named wait is met: by the note's own article, all of it rendered.
      const polls = await driver.executeAsyncScript(
        `const [path, done] = [arguments[0], arguments[arguments.length - 1]];
         const shown = ${NOTE_SHOWN};
         const polls = [];
         const started = performance.now();
         const poll = () => {
           const named = shown(path, { holds: '.katex-error' });
           const article = document.querySelector('article.markdown-body');
           polls.push({ named, title: article?.querySelector('h1')?.textContent ?? null, busy: article?.getAttribute('aria-busy') ?? null });
           if (named || performance.now() - started > 25000) done(polls);
           else setTimeout(poll, 5);
         };
         poll();`,
        path,
      );
      assert.deepEqual(polls.at(-1), { named: true, title, busy: 'false' }, `${polls.length} polls`);
      const errors = await driver.executeScript(
        'return [...document.querySelectorAll("article.markdown-body .katex-error")].map((error) => error.textContent);',
      );
      assert.deepEqual(errors, ['\\frac{í', 'x^{中']);
    });
  }
});
