// The page loads everything it needs from its own origin, under its content
// security policy: a launch that shows formulas in every KaTeX size leaves no
// refusal in the program's log, and each KaTeX font the formulas use loads.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

// \big to \Bigg take the four size fonts; the rest the main, maths, AMS,
// calligraphic, fraktur, script, sans-serif and typewriter ones.
const FORMULAS = [
  '# Sizes',
  '$$\\big( \\Big( \\bigg( \\Bigg( \\sum_{n=1}^{N} \\int_0^1 \\prod x_n \\, dx \\Bigg) \\bigg) \\Big) \\big)$$',
  '$$\\left\\{ \\frac{\\frac{a}{b}}{\\frac{c}{\\frac{d}{e}}} \\right\\} \\sqrt[3]{\\frac{\\frac{1}{2}}{\\frac{3}{4}}}$$',
  'Inline $\\mathbb{R} \\mathcal{C} \\mathfrak{g} \\mathscr{S} \\mathsf{s} \\mathtt{t} \\boldsymbol{\\alpha} \\mathbf{B} \\textit{i}$ text.',
].join('\n\n');

describe('the page’s own files under its content security policy', () => {
  let app;
  let driver;

  before(async () => {
    const folder = makeFixture({ 'sizes.md': `${FORMULAS}\n` });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="sizes.md"]')), 10000);
  });

  after(async () => {
    if (app) await app.close();
  });

  it('loads every KaTeX font a formula uses and logs no refusal', async () => {
    await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="sizes.md"]')).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const a = document.querySelector('article.markdown-body');
           return !!a && a.getAttribute('aria-busy') === 'false' && a.querySelectorAll('.katex-display').length === 2;`,
        ),
      30000,
    );
    // Settles once every font the page asked for has loaded or failed.
    const faces = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      document.fonts.ready.then(() => done([...document.fonts]
        .filter((face) => face.family.replace(/"/g, '').startsWith('KaTeX_') && face.status !== 'unloaded')
        .map((face) => [face.family.replace(/"/g, ''), face.weight, face.style, face.status].join(' '))));`);
    await app.screenshot('page-fonts-sizes');
    for (const family of ['KaTeX_Size1', 'KaTeX_Size2', 'KaTeX_Size3', 'KaTeX_Size4', 'KaTeX_Main', 'KaTeX_Math', 'KaTeX_AMS']) {
      assert.ok(faces.some((face) => face.startsWith(`${family} `)), `${family} never loaded: ${faces.join(', ')}`);
    }
    assert.deepEqual(faces.filter((face) => !face.endsWith(' loaded')), []);

    // The web view writes what the policy refuses to the program's error stream.
    const closing = app;
    app = null;
    assert.equal(await closing.close(), 0);
    const refusals = closing
      .driverErrors()
      .split('\n')
      .filter((line) => /Refused to|SECURITY ERROR|Content Security Policy/i.test(line))
      .map((line) => (line.length > 200 ? `${line.slice(0, 200)}…` : line));
    assert.deepEqual(refusals, []);
  });
});
