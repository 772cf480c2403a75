// Diagrams drawn above the reader in the real window: a heading link lands
// its heading, and the diagrams above it are drawn afterwards, taller than
// the room they had; a reader who turned the wheel to the middle of a page
// sees the diagrams above drawn meanwhile. The heading and the reader's
// paragraph stay where they were, measured once every diagram above them
// on the page has been drawn, on an idle machine and on a loaded one.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpus } from 'node:os';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';
import { pointAt, turnWheel } from './lib/x_input.mjs';

const flowchart = (n) =>
  `\`\`\`mermaid\nflowchart TD\n  A${n}[Start ${n}] --> B${n}{Is it ${n}?}\n  B${n} -->|Yes| C${n}[OK]\n  C${n} --> D${n}[Rethink]\n  D${n} --> B${n}\n  B${n} ---->|No| E${n}[End]\n\`\`\`\n\n`;
// The kinds a diagram documentation page shows, each a little different.
const KINDS = [
  flowchart,
  (n) => `\`\`\`mermaid\nsequenceDiagram\n  Alice${n}->>John: Hello John, how are you?\n  John-->>Alice${n}: Great!\n  Alice${n}-)John: See you later!\n\`\`\`\n\n`,
  (n) => `\`\`\`mermaid\nclassDiagram\n  Animal${n} <|-- Duck\n  Animal${n} : +int age\n  Animal${n} : +isMammal()\n  Duck : +swim()\n\`\`\`\n\n`,
  (n) => `\`\`\`mermaid\nstateDiagram-v2\n  [*] --> Still${n}\n  Still${n} --> Moving\n  Moving --> Crash\n  Crash --> [*]\n\`\`\`\n\n`,
  (n) => `\`\`\`mermaid\npie title Pets ${n}\n  "Dogs" : ${386 + n}\n  "Cats" : 85\n  "Rats" : 15\n\`\`\`\n\n`,
];
const words = 'Some prose between the diagrams that explains what the next one shows and wraps in the column.';
const section = (n, diagram) => `### Example ${n}\n\n${words} (${n})\n\n${diagram(n)}`;
const diagrams = (from, count, kinds = KINDS) => Array.from({ length: count }, (_, i) => section(from + i, kinds[(from + i) % kinds.length])).join('');
const target = (title) => `## Interaction\n\nThe paragraph under the heading of ${title}.\n\n`;
// Prose right above the heading puts the diagrams above it further from the
// view than those under it, which are drawn first: the ones above come last.
const prose = (count) => Array.from({ length: count }, (_, i) => `${words} [${i}]\n\n`).join('');
const note = (title, above, below, kinds, gap = 0, base = 0) =>
  `# ${title}\n\n${diagrams(base, above, kinds)}${prose(gap)}${target(title)}${diagrams(base + 1000, below, kinds)}`;

const NOTES = {
  'six.md': note('Six', 6, 20, [flowchart]),
  'flows.md': note('Flows', 25, 20, [flowchart]),
  'docs.md': note('Docs', 90, 40),
  'gap.md': note('Gap', 40, 40, KINDS, 30),
  // Diagrams of its own, which no other note has had drawn already.
  'wheel.md': note('Wheel', 80, 20, KINDS, 0, 5000),
};
const COLUMN = 'document.querySelector(\'[data-testid="document-column"]\')';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Keeps every core busy until the returned function is called. */
function loadMachine() {
  const workers = cpus().map(() => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  return () => workers.forEach((worker) => worker.kill());
}

describe('diagrams drawn above the reader', () => {
  let app;
  let driver;

  before(async () => {
    const folder = makeFixture({
      ...Object.fromEntries(Object.entries(NOTES).map(([name, text]) => [`notes/${name}`, text])),
      'notes/other.md': '[[six#Interaction]] [[flows#Interaction]] [[docs#Interaction]] [[gap#Interaction]]\n',
      'notes/short.md': '# Short\n\nA short note.\n',
    });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await app.openFolder(`${folder}/notes`, 'other.md');
  });

  after(async () => {
    if (app) await app.close();
  });


  async function openFromTree(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(() => driver.executeScript("return document.querySelector('article.markdown-body h1')?.textContent === arguments[0]", title), 20000);
  }

  /**
   * Waits until the note named by its title has all arrived and no diagram
   * on the page waits to be drawn, then for half a second more. The note is
   * known by a paragraph of its own near the view (its title's part gives
   * its markup up further down): by default the one under its heading.
   */
  async function waitUntilDrawn(title, paragraph = `The paragraph under the heading of ${title}.`) {
    const settled = () =>
      driver.executeScript(
        `const a = document.querySelector('article.markdown-body');
         if (!a || a.getAttribute('aria-busy') !== 'false') return false;
         if (![...a.querySelectorAll('p')].some((p) => p.textContent === arguments[1])) return false;
         return [...a.querySelectorAll('.markdown-diagram')].every((box) => box.querySelector('svg'));`,
        title,
        paragraph,
      );
    await driver.wait(settled, 120000, `the diagrams of ${title} were not all drawn`);
    await sleep(500);
    await driver.wait(settled, 120000);
  }

  /** The Interaction heading's top, in px below the column's top, and how many diagrams above it are drawn. */
  const heading = () =>
    driver.executeScript(
      `const c = ${COLUMN};
       const h = [...document.querySelectorAll('article.markdown-body h2')].find((e) => e.textContent === 'Interaction');
       if (!h) return null;
       const above = [...document.querySelectorAll('article.markdown-body .markdown-diagram svg')]
         .filter((svg) => svg.compareDocumentPosition(h) & Node.DOCUMENT_POSITION_FOLLOWING).length;
       return { top: Math.round(h.getBoundingClientRect().top - c.getBoundingClientRect().top), above };`,
    );

  // Follows the heading every frame from when it first lands: how far it
  // ever moved from there, while the note arrives and its diagrams are drawn.
  const TRACK = `
    const track = { landed: false, worst: 0, running: true };
    window.__headingTrack = track;
    const step = () => {
      const h = [...document.querySelectorAll('article.markdown-body h2')].find((e) => e.textContent === 'Interaction');
      if (h) {
        const top = h.getBoundingClientRect().top - ${COLUMN}.getBoundingClientRect().top;
        if (!track.landed && Math.abs(top - 25) <= 1) track.landed = true;
        if (track.landed) track.worst = Math.max(track.worst, Math.abs(top - 25));
      }
      if (track.running) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);`;

  const cases = [
    ['six.md', 'Six', 1200, 760, false],
    ['flows.md', 'Flows', 1200, 760, false],
    ['docs.md', 'Docs', 1200, 760, false],
    ['gap.md', 'Gap', 1200, 760, false],
    ['gap.md', 'Gap', 1400, 900, true],
    ['docs.md', 'Docs', 1920, 1080, true],
    ['flows.md', 'Flows', 1920, 1080, true],
  ];
  for (const [path, title, width, height, loaded] of cases) {
    it(`keeps [[${path.replace('.md', '')}#Interaction]] landed while the diagrams above are drawn, at ${width}×${height}${loaded ? ', machine loaded' : ''}`, async () => {
      await app.setWindow(width, height);
      await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="other.md"]')).click();
      await driver.wait(() => driver.executeScript("const a = document.querySelector('article.markdown-body'); return !!a && !a.querySelector('h1') && a.querySelectorAll('.wiki-link').length === 4"), 10000);
      const stopLoad = loaded ? loadMachine() : () => {};
      try {
        const link = await driver.wait(
          until.elementLocated(By.xpath(`//article//button[contains(@class,"wiki-link")][contains(normalize-space(), "${path.replace('.md', '')}")]`)),
          10000,
        );
        await driver.executeScript(TRACK);
        await link.click();
        await driver.wait(() => driver.executeScript('return window.__headingTrack.landed'), 30000, 'the heading never landed');
        await waitUntilDrawn(title);
      } finally {
        stopLoad();
      }
      const worst = await driver.executeScript('window.__headingTrack.running = false; return Math.round(window.__headingTrack.worst)');
      await app.screenshot(`diagrams-above-${path.replace('.md', '')}-${width}x${height}`);
      const landed = await heading();
      assert.ok(landed.above > 0, 'no diagram above the heading was drawn: the case shows nothing');
      assert.ok(Math.abs(landed.top - 25) <= 2, `the heading ended ${landed.top} px below the column's top after ${landed.above} diagrams above it were drawn`);
      assert.ok(worst <= 3, `the heading was moved ${worst} px from where it landed while the diagrams above it were drawn`);
    });
  }

  it('keeps the paragraph a reader dragged the column to and turned the wheel at, while the diagrams above it are drawn', async () => {
    await app.setWindow(1200, 760);
    await openFromTree('short.md', 'Short');
    await driver.findElement(By.css('[data-testid="file-tree-row"][data-path="wheel.md"]')).click();
    // As the scroll bar dragged halfway down the moment the note shows,
    // before the diagrams on the way there are drawn; then a turn of the wheel.
    await driver.wait(
      () =>
        driver.executeScript(
          `const c = ${COLUMN};
           if (document.querySelector('article.markdown-body h1')?.textContent !== 'Wheel' || c.scrollHeight < 20000) return false;
           c.scrollTop = c.scrollHeight / 2;
           return true;`,
        ),
      20000,
    );
    await pointAt(driver, await driver.findElement(By.css('[data-testid="document-column"]')));
    turnWheel(3);
    // The wheel's own scrolling has ended; the diagrams above go on being
    // drawn, and the column follows them, so its offset never settles.
    await sleep(400);
    const reading = await driver.executeScript(
      `const c = ${COLUMN};
       const line = c.getBoundingClientRect().top;
       const p = [...document.querySelectorAll('article.markdown-body .markdown-chunk > p')].find((e) => e.getBoundingClientRect().top >= line);
       const pending = [...document.querySelectorAll('article.markdown-body .markdown-diagram')]
         .filter((box) => !box.querySelector('svg') && box.getBoundingClientRect().bottom <= line).length;
       return { text: p.textContent, top: p.getBoundingClientRect().top - line, pending };`,
    );
    assert.ok(reading.pending > 0, 'every diagram above was drawn before the wheel stopped: the case shows nothing');
    await waitUntilDrawn('Wheel', reading.text);
    const now = await driver.executeScript(
      `const c = ${COLUMN};
       const p = [...document.querySelectorAll('article.markdown-body .markdown-chunk > p')].find((e) => e.textContent === arguments[0]);
       return p ? p.getBoundingClientRect().top - c.getBoundingClientRect().top : null;`,
      reading.text,
    );
    assert.ok(now !== null && Math.abs(now - reading.top) <= 2, `"${reading.text}" moved from ${reading.top} to ${now} px (${reading.pending} diagrams above were waiting)`);
  });
});
