// A note of 300 small Mermaid flowcharts (about 33 KB) in the real
// application's window (build/orvane-test through WebKitWebDriver): opened,
// scrolled from top to bottom one view at a time with a paint each, then
// left until every diagram is drawn. Prints the longest main-thread task over
// all of it beside its 500 ms target, and the time from the click until the
// last diagram was drawn, per diagram beside the same run's drawing of one
// diagram alone (a note of one other flowchart, opened the same way).
//
// Usage: node bench/diagrams.bench.mjs [--count=300]
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { rmSync } from 'node:fs';
import { PAGE_TIMING_HELPERS, checked, format, rerunInVirtualDisplay } from './window.mjs';

rerunInVirtualDisplay(import.meta.url);

const { launchApp, makeFixture } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));

const COUNT = Number(process.argv.find((argument) => argument.startsWith('--count='))?.slice('--count='.length) ?? 300);
const TASK_TARGET = 500;

/** One small flowchart, each different, so no two drawings are the same. */
function flowchart(n) {
  return `\`\`\`mermaid\ngraph LR\n  A${n}[Start ${n}] --> B${n}{Check ${n}}\n  B${n} -->|yes| C${n}[Done]\n\`\`\`\n\n`;
}

function diagramNote(title, count) {
  return `# ${title}\n\n${Array.from({ length: count }, (_, n) => `Step ${n + 1}.\n\n${flowchart(n + 1)}`).join('')}The end.\n`;
}

// Counts a diagram as drawn when its box holds an <svg>. Boxes far from the
// view give up their markup, so once the diagrams near the end are drawn the
// note is walked back up, a view at a time, waiting at each for the diagrams
// on it, and every diagram seen on the way is counted.
const INSTALL = `
  window.__bench = {
${PAGE_TIMING_HELPERS}
    column: () => document.querySelector('article.markdown-body').closest('section') ?? document.scrollingElement,
    drawnNow: () => document.querySelectorAll('article.markdown-body .markdown-diagram svg').length,
    pendingNow: () => [...document.querySelectorAll('article.markdown-body .markdown-diagram')].filter((box) => !box.querySelector('svg')).length,
  };
`;

const OPEN_AND_SCROLL = `
  const done = arguments[arguments.length - 1];
  const [path, title, count] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.querySelector('[data-testid="file-tree-row"][data-path="' + path + '"]').click();
    await bench.waitFor(() => document.querySelector('article.markdown-body h1')?.textContent === title);
    await bench.nextPaint();
    const painted = performance.now() - started;
    const column = bench.column();
    let steps = 0;
    for (let top = 0; top < column.scrollHeight - column.clientHeight; top += column.clientHeight) {
      column.scrollTop = top;
      steps += 1;
      await bench.nextPaint();
    }
    column.scrollTop = column.scrollHeight;
    await bench.nextPaint();
    const scrolled = performance.now() - started;
    const longestWhileScrolling = beat.longest;
    // Diagrams still drawing near the end, then a walk back up for the rest.
    await bench.waitFor(() => bench.pendingNow() === 0);
    const seen = new Set();
    for (let top = column.scrollHeight; ; top -= column.clientHeight) {
      column.scrollTop = Math.max(0, top);
      await bench.nextPaint();
      await bench.waitFor(() => bench.pendingNow() === 0);
      for (const box of document.querySelectorAll('article.markdown-body .markdown-diagram, article.markdown-body .markdown-diagram-error')) seen.add(box);
      if (top <= 0) break;
    }
    const drawnAt = performance.now() - started;
    beat.running = false;
    const drawn = [...seen].filter((box) => box.querySelector('svg')).length;
    return { painted, scrolled, steps, longestWhileScrolling, longest: beat.longest, drawnAt, drawn, total: seen.size };
  })().then(done, (error) => done({ error: String(error) }));
`;

async function openFolder(app, folder) {
  app.queueDialog(folder);
  await app.driver.executeScript('document.querySelector(\'button[aria-label="打开 Markdown 工作目录"]\').click()');
  await app.driver.wait(() => app.driver.executeScript('return document.querySelectorAll("[data-testid=file-tree-row]").length > 2'), 60000);
}

const folder = makeFixture({
  'start.md': '# Start\n',
  'warm.md': diagramNote('Warm up', 1),
  'one.md': `# One diagram\n\n${flowchart(COUNT + 1)}`,
  'diagrams.md': diagramNote('Diagrams', COUNT),
});
const app = await launchApp();
try {
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
  await app.waitForStatus('ready', 60000);
  await app.driver.executeScript(INSTALL);
  await app.driver.manage().setTimeouts({ script: 1800000 });
  await openFolder(app, folder);
  // The first diagram loads the diagram library, which no figure should include.
  checked(await app.driver.executeAsyncScript(OPEN_AND_SCROLL, 'warm.md', 'Warm up', 1));
  const one = checked(await app.driver.executeAsyncScript(OPEN_AND_SCROLL, 'one.md', 'One diagram', 1));
  checked(await app.driver.executeAsyncScript(OPEN_AND_SCROLL, 'start.md', 'Start', 0));
  const note = checked(await app.driver.executeAsyncScript(OPEN_AND_SCROLL, 'diagrams.md', 'Diagrams', COUNT));
  const bytes = diagramNote('Diagrams', COUNT).length;
  console.log('');
  console.log(`note: ${COUNT} flowcharts, ${(bytes / 1024).toFixed(1)} KB, scrolled in ${note.steps} steps of one view`);
  console.log(`top painted              ${format(note.painted)}`);
  console.log(
    `longest task             ${format(note.longest)} (target ${format(TASK_TARGET)}, ${(note.longest / TASK_TARGET).toFixed(2)}×); while scrolling ${format(note.longestWhileScrolling)} (${(note.longestWhileScrolling / TASK_TARGET).toFixed(2)}×)`,
  );
  console.log(`scrolled to the end      ${format(note.scrolled)}`);
  console.log(
    `all drawn                ${format(note.drawnAt)} (${note.drawn} of ${note.total} diagrams drawn${note.total === COUNT ? '' : `, ${COUNT} expected`})`,
  );
  const perDiagram = note.drawnAt / COUNT;
  console.log(
    `  per diagram            ${format(perDiagram)} (one diagram alone, opened to drawn: ${format(one.drawnAt)}, ${(perDiagram / one.drawnAt).toFixed(2)}×)`,
  );
} finally {
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
  rmSync(folder, { recursive: true, force: true });
}
process.exit(0);
