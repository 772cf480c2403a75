// A page of 200 diagrams of five kinds (about 40 KB) in the real
// application's window (build/orvane-test through WebKitWebDriver), followed
// by a heading link to a heading two thirds down: the heading lands, and the
// diagrams above it are drawn afterwards while the column keeps the heading
// where it landed. Prints the longest main-thread stall from the click until
// every diagram on the page is drawn, beside the same figure for a page of
// the same shape opened at its top, where nothing changes above the reader
// and keeping the place moves nothing; and where the heading ended.
//
// Usage: node bench/reading_place.bench.mjs [--count=200]
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { rmSync } from 'node:fs';
import { PAGE_TIMING_HELPERS, checked, format, rerunInVirtualDisplay } from './window.mjs';

rerunInVirtualDisplay(import.meta.url);

const { launchApp, makeFixture } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));

const COUNT = Number(process.argv.find((argument) => argument.startsWith('--count='))?.slice('--count='.length) ?? 200);

const KINDS = [
  (n) => `flowchart TD\n  A${n}[Start ${n}] --> B${n}{Is it ${n}?}\n  B${n} -->|Yes| C${n}[OK]\n  C${n} --> D${n}[Rethink]\n  D${n} --> B${n}`,
  (n) => `sequenceDiagram\n  Alice${n}->>John: Hello John, how are you?\n  John-->>Alice${n}: Great!`,
  (n) => `classDiagram\n  Animal${n} <|-- Duck\n  Animal${n} : +int age\n  Duck : +swim()`,
  (n) => `stateDiagram-v2\n  [*] --> Still${n}\n  Still${n} --> Moving\n  Moving --> [*]`,
  (n) => `pie title Pets ${n}\n  "Dogs" : ${386 + n}\n  "Cats" : 85`,
];

/** A page of `count` diagrams with prose between; `Interaction` two thirds down. Sources differ by `base`. */
function diagramPage(title, count, base) {
  const section = (n) => `### Example ${n}\n\nWhat the next diagram shows, in a sentence or two of prose (${n}).\n\n\`\`\`mermaid\n${KINDS[n % KINDS.length](base + n)}\n\`\`\`\n\n`;
  const sections = Array.from({ length: count }, (_, n) => section(n));
  const at = Math.round((count * 2) / 3);
  return `# ${title}\n\n${sections.slice(0, at).join('')}## Interaction\n\nUnder the heading.\n\n${sections.slice(at).join('')}`;
}

const INSTALL = `
  window.__bench = {
${PAGE_TIMING_HELPERS}
    column: () => document.querySelector('[data-testid="document-column"]'),
    pendingNow: () => [...document.querySelectorAll('article.markdown-body .markdown-diagram')].filter((box) => !box.querySelector('svg')).length,
    heading: () => [...document.querySelectorAll('article.markdown-body h2')].find((h) => h.textContent === 'Interaction'),
  };
`;

// Clicks the tree row or link, waits until the note has arrived and no
// diagram on the page waits, for 30 frames running; the heartbeat runs throughout.
const OPEN_AND_DRAW = `
  const done = arguments[arguments.length - 1];
  const [selector, landing] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.querySelector(selector).click();
    await bench.waitFor(() => document.querySelector('article.markdown-body')?.getAttribute('aria-busy') === 'false' && (!landing || bench.heading()));
    let quiet = 0;
    await bench.waitFor(() => {
      quiet = bench.pendingNow() === 0 ? quiet + 1 : 0;
      return quiet >= 30;
    });
    const drawnAt = performance.now() - started;
    beat.running = false;
    const heading = bench.heading();
    const column = bench.column();
    const top = heading ? heading.getBoundingClientRect().top - column.getBoundingClientRect().top : null;
    const drawn = document.querySelectorAll('article.markdown-body .markdown-diagram svg').length;
    return { longest: beat.longest, drawnAt, top, drawn };
  })().then(done, (error) => done({ error: String(error) }));
`;

const row = (path) => `[data-testid="file-tree-row"][data-path="${path}"]`;

const folder = makeFixture({
  'start.md': '# Start\n',
  'warm.md': diagramPage('Warm up', 5, 90000),
  'links.md': '[[landed#Interaction]]\n',
  'top.md': diagramPage('Top', COUNT, 0),
  'landed.md': diagramPage('Landed', COUNT, 10000),
});
const app = await launchApp();
try {
  await app.driver.manage().window().setRect({ width: 1200, height: 760 });
  await app.waitForStatus('ready', 60000);
  await app.driver.executeScript(INSTALL);
  await app.driver.manage().setTimeouts({ script: 1800000 });
  app.queueDialog(folder);
  await app.driver.executeScript('document.querySelector(\'button[aria-label="打开 Markdown 工作目录"]\').click()');
  await app.driver.wait(() => app.driver.executeScript(`return !!document.querySelector('${row('landed.md')}')`), 60000);
  // Every diagram kind's module loads once, which no figure should include.
  checked(await app.driver.executeAsyncScript(OPEN_AND_DRAW, row('warm.md'), false));
  const top = checked(await app.driver.executeAsyncScript(OPEN_AND_DRAW, row('top.md'), false));
  await app.driver.executeScript(`document.querySelector('${row('links.md')}').click()`);
  await app.driver.wait(() => app.driver.executeScript('return !!document.querySelector("article.markdown-body .wiki-link")'), 20000);
  const landed = checked(await app.driver.executeAsyncScript(OPEN_AND_DRAW, 'article.markdown-body .wiki-link', true));
  console.log('');
  console.log(`page: ${COUNT} diagrams of ${KINDS.length} kinds, ${(diagramPage('Landed', COUNT, 10000).length / 1024).toFixed(1)} KB, 1200×760`);
  console.log(
    `longest stall, landed    ${format(landed.longest)} (opened at its top: ${format(top.longest)}, ${(landed.longest / top.longest).toFixed(2)}×)`,
  );
  console.log(`all on the page drawn    ${format(landed.drawnAt)} (opened at its top: ${format(top.drawnAt)}, ${(landed.drawnAt / top.drawnAt).toFixed(2)}×)`);
  console.log(`heading at the end       ${landed.top === null ? 'not on the page' : `${Math.round(landed.top)} px below the column's top`} (its contents entry: 24 px), ${landed.drawn} diagrams drawn`);
} finally {
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
  rmSync(folder, { recursive: true, force: true });
}
process.exit(0);
