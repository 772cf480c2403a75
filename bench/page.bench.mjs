// The page's main road in the real application's web view (build/orvane-test
// through WebKitWebDriver): documents of 10 KB to 5 MB in six shapes, timed
// from the click on the file row to the first paint of the rendered article,
// with the longest main-thread task until the whole document is rendered and
// while it is scrolled end to end, and the web process's memory after it.
// Each figure stands beside its target. (Big folders: bench/folders.bench.mjs.)
//
// Each figure is printed beside a floor measured in the same run, in the same
// window: the same text fetched through the bridge and painted as a plain
// <pre>.
//
// The shapes prose-cr and blocks-cr (short lines) are the prose and blocks
// documents with carriage returns alone for line ends, as some editors still
// save them; their figures are also set against the same documents' with
// line feeds, as is the time the page's segment cutter takes over them
// alone, run in the window's own engine.
//
// The shape huge-formula is short notes around one huge formula (20 KB to
// 80 KB on one line, and a 200 KB `$$` line never closed), and around the
// largest formula still typeset, each timed for its longest main-thread task
// from the click until it is all rendered, and while it is scrolled.
//
// The shape list-markers is one line of nested list items ("- - - … x"),
// cut into segments alone, set against the same line of "+ ".
//
// Usage: node bench/page.bench.mjs [--quick] [--size=5MB] [--shapes=prose,maths,huge-formula,list-markers]
//   --quick stops at 1 MB; --size= keeps one document size; --shapes= keeps
//   some shapes.
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { PAGE_TIMING_HELPERS, checked, format, rerunInVirtualDisplay } from './window.mjs';

rerunInVirtualDisplay(import.meta.url);

const { default: katex } = await import(new URL('../ui/node_modules/katex/dist/katex.mjs', import.meta.url));

const { launchApp, makeFixture } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));

const quick = process.argv.includes('--quick');
const onlySize = process.argv.find((argument) => argument.startsWith('--size='))?.slice('--size='.length);
const onlyShapes = process.argv.find((argument) => argument.startsWith('--shapes='))?.slice('--shapes='.length).split(',');
const SIZES = [
  ['10 KB', 10 * 1024],
  ['100 KB', 100 * 1024],
  ['1 MB', 1024 * 1024],
  ...(quick ? [] : [['5 MB', 5 * 1024 * 1024]]),
].filter(([label]) => !onlySize || label.replace(' ', '') === onlySize);

// Deterministic filler so that every run measures the same documents.
function makeWords() {
  let seed = 7;
  const vocabulary = 'the of local markdown file browser note link index theme graph render page heading table code maths view tree folder quiet river stone light paper'.split(' ');
  return (count) => {
    const words = [];
    for (let i = 0; i < count; i += 1) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      words.push(vocabulary[seed % vocabulary.length]);
    }
    return words.join(' ');
  };
}

const SHAPES = {
  prose: (words, n) =>
    `${words(60)} *${words(3)}* and **${words(2)}** with [a link](other-${n}.md) and \`code\`. ${words(40)}.\n\n`,
  headings: (words, n) => `## ${words(3)} ${n}\n\n${words(12)}.\n\n### ${words(2)} ${n}\n\n`,
  code: (words, n) =>
    `${words(10)}:\n\n\`\`\`js\nfunction step${n}(input) {\n  const value = input * ${n};\n  // ${words(6)}\n  if (value > 10) return 'large';\n  return [value, "${words(2)}"].join(' ');\n}\n\`\`\`\n\n`,
  maths: (words, n) =>
    `${words(12)} $x_${n % 10}^2 + \\alpha = \\frac{${n}}{2}$ ${words(8)}.\n\n$$\n\\sum_{i=1}^{${n}} i^2 = \\frac{n(n+1)(2n+1)}{6}\n$$\n\n`,
  // One unbroken run of "[[": a single paragraph, with no blank line to cut at.
  brackets: () => '[['.repeat(50),
  blocks: (words, n) => `${words(10)} ${n}.\n\n- ${words(3)}\n- ${words(2)}\n\n`,
  'prose-cr': (words, n) => SHAPES.prose(words, n),
  'blocks-cr': (words, n) => SHAPES.blocks(words, n),
};

/** Shapes whose line feeds are written as carriage returns alone, and the shape they are otherwise. */
const CARRIAGE_RETURN_SHAPES = { 'prose-cr': 'prose', 'blocks-cr': 'blocks' };

// Terms of a long derivation, and plain ones that KaTeX sets faster.
const DERIVATION_TERM = (n) => `\\frac{a_{${n}}}{b_{${n}}^{2}} + \\sqrt{x_{${n}}+1} - \\alpha_{${n}}\\beta^{${n % 7}} + `;
const PLAIN_TERM = (n) => `x_{${n}} + y^{${n % 9}} - `;

/** One formula of `bytes` on one line. */
function formulaSource(bytes, term) {
  const terms = [];
  let length = 0;
  for (let n = 1; length < bytes; n += 1) {
    terms.push(term(n));
    length += terms[terms.length - 1].length;
  }
  return `${terms.join('')}z`;
}

const displayFormula = (formula) => `$$\n${formula}\n$$\n\nAfter the formula.\n\n`;

/** The page's limit on one formula's markup, read from its source. */
const MAX_FORMULA_MARKUP = Number(
  /MAX_FORMULA_MARKUP = (\d+) \* 1024;/.exec(readFileSync(new URL('../ui/src/markdown/katexMarkup.ts', import.meta.url), 'utf8'))[1],
) * 1024;

/** The longest formula of derivation terms whose markup the page still takes. */
function largestTypeset() {
  let formula = '';
  for (let n = 1; ; n += 1) {
    const longer = `${formula}${DERIVATION_TERM(n)}`;
    if (katex.renderToString(`${longer}z`, { displayMode: true }).length > MAX_FORMULA_MARKUP) return `${formula}z`;
    formula = longer;
  }
}

/**
 * Notes of one huge formula each: closed display maths with prose after it,
 * and a `$$` line never closed, which takes the note's end with it. Then the
 * largest formula still typeset, alone and forty times over, each its own
 * block (scrolled through, too).
 */
function formulaNotes() {
  const largest = largestTypeset();
  const largestLabel = `${(largest.length / 1024).toFixed(1)} KB`;
  return [
    ['20 KB', displayFormula(formulaSource(20 * 1024, DERIVATION_TERM))],
    ['40 KB', displayFormula(formulaSource(40 * 1024, DERIVATION_TERM))],
    ['80 KB', displayFormula(formulaSource(80 * 1024, DERIVATION_TERM))],
    ['200 KB unclosed', `$$${formulaSource(200 * 1024, PLAIN_TERM)}\n`],
    [`${largestLabel} (typeset)`, displayFormula(largest)],
    [`40 × ${largestLabel}`, displayFormula(largest).repeat(40)],
  ].map(([label, body], index) => {
    const title = `huge formula ${label}`;
    return { label, title, path: `huge-formula-${index}.md`, content: `# ${title}\n\nBefore the formula.\n\n${body}` };
  });
}

function makeDocument(title, shape, bytes) {
  const words = makeWords();
  const blocks = [`# ${title}\n\n`];
  let length = blocks[0].length;
  for (let n = 1; length < bytes; n += 1) {
    const block = SHAPES[shape](words, n);
    blocks.push(block);
    length += block.length;
  }
  const document = blocks.join('');
  return shape in CARRIAGE_RETURN_SHAPES ? document.replaceAll('\n', '\r') : document;
}

// In-page helpers, installed once. A heartbeat of zero-delay timers gives the
// longest stretch the script thread was busy; the paint is awaited as the
// timer that follows the next animation frame.
const INSTALL = `
  window.__bench = {
${PAGE_TIMING_HELPERS}
    // Clicks \`selector\` and times it until \`shown()\` holds and the result is
    // painted; \`committed\` is when React's commit first made it true, before
    // style, layout and paint.
    async timeClick(selector, shown) {
      await window.__bench.nextPaint();
      let committed = null;
      const observer = new MutationObserver(() => {
        if (committed === null && shown()) committed = performance.now();
      });
      observer.observe(document.querySelector('main'), { childList: true, subtree: true });
      const beat = window.__bench.startHeartbeat();
      const started = performance.now();
      document.querySelector(selector).click();
      await window.__bench.waitFor(shown);
      await window.__bench.nextPaint();
      const elapsed = performance.now() - started;
      const longestToPaint = beat.longest;
      // The rest of the document may still be arriving after the first paint.
      await window.__bench.waitFor(() => !document.querySelector('article.markdown-body[aria-busy="true"]'));
      await window.__bench.nextPaint();
      const finished = performance.now() - started;
      beat.running = false;
      observer.disconnect();
      return { elapsed, finished, longest: beat.longest, longestToPaint, committed: (committed ?? performance.now()) - started };
    },
    // Scrolls the document column from top to bottom in at most 60 steps, a
    // paint each, and gives the longest task meanwhile.
    async scrollThrough() {
      const column = document.querySelector('article.markdown-body').closest('section') ?? document.scrollingElement;
      const beat = window.__bench.startHeartbeat();
      const step = Math.max(column.clientHeight, column.scrollHeight / 60);
      for (let top = 0; top < column.scrollHeight; top += step) {
        column.scrollTop = top;
        await window.__bench.nextPaint();
      }
      beat.running = false;
      column.scrollTop = 0;
      return beat.longest;
    },
    async paintPre(text) {
      const pre = document.createElement('pre');
      // A <pre> breaks lines at line feeds alone; carriage returns would make one line of the document.
      if (text.includes('\\r')) text = text.replace(/\\r\\n?/g, '\\n');
      pre.style.cssText = 'position:fixed;inset:48px 220px 24px 260px;overflow:auto;margin:0;background:#fff;z-index:100';
      pre.textContent = text;
      document.body.appendChild(pre);
      await window.__bench.nextPaint();
      pre.remove();
    },
  };
`;

const OPEN_DOCUMENT = `
  const done = arguments[arguments.length - 1];
  const [path, title, scroll] = arguments;
  // A document the renderer gave up on past its deadline is shown as plain text.
  const plain = () => document.querySelector('[data-testid="document-plain-notice"]') !== null;
  const shown = () => plain() || document.querySelector('article.markdown-body h1')?.textContent === title;
  window.__bench
    .timeClick('[data-testid="file-tree-row"][data-path="' + path + '"]', shown)
    .then(async (result) => ({ ...result, plain: plain() }))
    .then(async (result) => done(scroll ? { ...result, scrolling: await window.__bench.scrollThrough() } : result))
    .catch((error) => done({ error: String(error) }));
`;

const DOCUMENT_FLOOR = `
  const done = arguments[arguments.length - 1];
  const [path] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    const document = await window.__ORVANE_IPC__.invoke('read_markdown', { relativePath: path });
    const read = performance.now() - started;
    await bench.paintPre(document.content);
    const elapsed = performance.now() - started;
    beat.running = false;
    done({ elapsed, read, longest: beat.longest });
  })().catch((error) => done({ error: String(error) }));
`;

// The page's segment cutter, built from its source for the window's engine
// as `window.__segments`. Times cutting a document read through the bridge,
// in milliseconds, the best of three runs.
function segmentCutter() {
  const esbuild = createRequire(import.meta.url)('../ui/node_modules/esbuild');
  const built = esbuild.buildSync({
    entryPoints: [new URL('../ui/src/markdown/segments.ts', import.meta.url).pathname],
    bundle: true,
    write: false,
    format: 'iife',
    globalName: '__segments',
    target: 'es2021',
  });
  // A script run by the driver is a function's body: its `var` is the function's own.
  return `${built.outputFiles[0].text}\nwindow.__segments = __segments;`;
}

const TIME_CUTTING = `
  const done = arguments[arguments.length - 1];
  const [path] = arguments;
  (async () => {
    const { content } = await window.__ORVANE_IPC__.invoke('read_markdown', { relativePath: path });
    let best = Infinity;
    for (let run = 0; run < 3; run += 1) {
      const started = performance.now();
      let length = 0;
      for (const segment of window.__segments.splitSegments(content)) length += segment.length;
      best = Math.min(best, performance.now() - started);
      if (length !== content.length) throw new Error('the segments do not make the document');
    }
    done({ elapsed: best });
  })().catch((error) => done({ error: String(error) }));
`;

// The targets each figure is held against: first paint by size; the longest
// task and the memory for every size up to 5 MB; time per byte from 100 KB up.
const PAINT_TARGET = { '10 KB': 250, '100 KB': 250, '1 MB': 1000 };
const TASK_TARGET = 200;
const MEMORY_TARGET = 1024;

/** Resident memory of the web processes below the driver, in MB. */
function webProcessMemory(rootPid) {
  const parents = new Map();
  const names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      parents.set(Number(entry), Number(/^PPid:\s+(\d+)/m.exec(status)[1]));
      names.set(Number(entry), /^Name:\s+(.*)$/m.exec(status)[1]);
    } catch {
      // gone meanwhile
    }
  }
  const below = (pid) => {
    for (let current = parents.get(pid); current; current = parents.get(current)) if (current === rootPid) return true;
    return false;
  };
  let kilobytes = 0;
  for (const [pid, name] of names) {
    if (!name.startsWith('WebKitWebProces') || !below(pid)) continue;
    try {
      kilobytes += Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    } catch {
      // gone meanwhile
    }
  }
  return kilobytes / 1024;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function bytesOf(label) {
  return SIZES.find(([name]) => name === label)[1];
}

async function openFolder(app, folder, settle) {
  app.queueDialog(folder);
  await app.driver.executeScript('document.querySelector(\'button[aria-label="打开 Markdown 工作目录"]\').click()');
  await app.driver.wait(settle, 600000);
}

async function benchDocuments(app) {
  const files = { 'start.md': '# Start\n' };
  const cases = [];
  for (const [label, bytes] of SIZES) {
    for (const shape of Object.keys(SHAPES).filter((name) => !onlyShapes || onlyShapes.includes(name))) {
      const path = `${shape}-${bytes}.md`;
      const title = `${shape} ${label}`;
      files[path] = makeDocument(title, shape, bytes);
      cases.push({ label, shape, path, title });
    }
  }
  const folder = makeFixture(files);
  try {
    await openFolder(app, folder, () =>
      app.driver.executeScript('return document.querySelectorAll("[data-testid=file-tree-row]").length > 1'),
    );
    console.log('');
    console.log(
      'document             painted (target)          floor (<pre>)   ratio   all rendered   longest task (target 200 ms): to paint / to end / scrolling   web process (target 1 GB)',
    );
    const perMegabyte = new Map();
    const rendered = new Map();
    for (const { label, shape, path, title } of cases) {
      const runs = label === '10 KB' ? 5 : label === '100 KB' ? 3 : 1;
      const views = [];
      const floors = [];
      const longest = [];
      const toPaint = [];
      const finished = [];
      const scrolling = [];
      let memory = 0;
      let plain = false;
      try {
        for (let run = 0; run < runs; run += 1) {
          // Start each run from a small document so the old tree's removal is not counted.
          checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, 'start.md', 'Start'));
          const floorRun = checked(await app.driver.executeAsyncScript(DOCUMENT_FLOOR, path));
          floors.push(floorRun.elapsed);
          const view = checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, path, title, run === runs - 1));
          views.push(view.elapsed);
          longest.push(view.longest);
          toPaint.push(view.longestToPaint);
          finished.push(view.finished);
          if (view.scrolling !== undefined) scrolling.push(view.scrolling);
          memory = webProcessMemory(app.driverPid);
          plain ||= view.plain;
        }
      } catch (error) {
        console.log(`${`${label} ${shape}`.padEnd(20)}failed: ${error.message.split('\n')[0]}`);
        continue;
      }
      const view = median(views);
      const floor = median(floors);
      const target = PAINT_TARGET[label];
      const paint = `${format(view)} (${target ? `≤ ${format(target)}, ${(view / target).toFixed(2)}×` : 'linear'})`;
      const tasks = [median(toPaint), median(longest), scrolling.length ? median(scrolling) : NaN]
        .map((ms) => (Number.isNaN(ms) ? '–' : `${format(ms)} (${(ms / TASK_TARGET).toFixed(1)}×)`))
        .join(' / ');
      console.log(
        `${`${label} ${shape}`.padEnd(20)}${paint.padStart(26)}${format(floor).padStart(16)}${`${(view / floor).toFixed(1)}×`.padStart(8)}${format(median(finished)).padStart(15)}` +
          `   ${tasks.padEnd(56)}${`${memory.toFixed(0)} MB (${(memory / MEMORY_TARGET).toFixed(2)}×)`.padStart(22)}` +
          `${plain ? '   shown as plain text past the deadline' : ''}`,
      );
      rendered.set(`${label} ${shape}`, median(finished));
      if (label !== '10 KB') {
        const rates = perMegabyte.get(shape) ?? [];
        rates.push([label, median(finished) / (bytesOf(label) / 2 ** 20)]);
        perMegabyte.set(shape, rates);
      }
    }
    // Linear growth keeps the time per megabyte (whole document rendered) flat
    // from 100 KB up; the floor's time per megabyte is the same run's yardstick.
    console.log('');
    console.log('all rendered, per MB (target: no growth from 100 KB up)');
    for (const [shape, rates] of perMegabyte) {
      const first = rates[0][1];
      console.log(`${shape.padEnd(10)}${rates.map(([label, rate]) => `${label}: ${format(rate)} (${(rate / first).toFixed(2)}×)`).join('   ')}`);
    }
    // Carriage returns alone end lines as line feeds do: the same document
    // with line feeds, rendered in the same run, is their floor.
    const returns = Object.entries(CARRIAGE_RETURN_SHAPES).filter(([shape, plain]) =>
      SIZES.some(([label]) => rendered.has(`${label} ${shape}`) && rendered.has(`${label} ${plain}`)),
    );
    if (returns.length > 0) {
      console.log('');
      console.log('carriage returns alone, all rendered (floor: the same document with line feeds)');
      for (const [shape, plain] of returns) {
        const figures = SIZES.filter(([label]) => rendered.has(`${label} ${shape}`) && rendered.has(`${label} ${plain}`)).map(([label]) => {
          const time = rendered.get(`${label} ${shape}`);
          const floor = rendered.get(`${label} ${plain}`);
          return `${label}: ${format(time)} / ${format(floor)} (${(time / floor).toFixed(2)}×)`;
        });
        console.log(`${shape.padEnd(10)}${figures.join('   ')}`);
      }
      console.log('');
      console.log("cutting into segments alone, in the window's engine (floor: the same document with line feeds)");
      await app.driver.executeScript(segmentCutter());
      for (const [shape, plain] of returns) {
        const figures = [];
        for (const [label, bytes] of SIZES) {
          if (!rendered.has(`${label} ${shape}`) || !rendered.has(`${label} ${plain}`)) continue;
          const time = checked(await app.driver.executeAsyncScript(TIME_CUTTING, `${shape}-${bytes}.md`)).elapsed;
          const floor = checked(await app.driver.executeAsyncScript(TIME_CUTTING, `${plain}-${bytes}.md`)).elapsed;
          figures.push(`${label}: ${format(time)} / ${format(floor)} (${(time / floor).toFixed(2)}×)`);
        }
        console.log(`${shape.padEnd(10)}${figures.join('   ')}`);
      }
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The longest the window may stall on one formula. */
const FORMULA_TASK_TARGET = 500;
/** Each figure is the median of this many runs. */
const FORMULA_RUNS = 3;

async function benchFormulas(app) {
  const notes = formulaNotes();
  const files = { 'start.md': '# Start\n' };
  for (const note of notes) files[note.path] = note.content;
  const folder = makeFixture(files);
  try {
    await openFolder(app, folder, () =>
      app.driver.executeScript('return document.querySelectorAll("[data-testid=file-tree-row]").length > 1'),
    );
    console.log('');
    console.log(
      `formula note         longest task (target ${FORMULA_TASK_TARGET} ms): to end / scrolling   floor task (<pre>)   ratio   all rendered   floor (<pre>)   ratio`,
    );
    for (const { label, title, path } of notes) {
      try {
        const runs = { longest: [], scrolling: [], finished: [], floorLongest: [], floorElapsed: [] };
        let plain = false;
        for (let run = 0; run < FORMULA_RUNS; run += 1) {
          checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, 'start.md', 'Start'));
          const floor = checked(await app.driver.executeAsyncScript(DOCUMENT_FLOOR, path));
          const view = checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, path, title, true));
          runs.longest.push(view.longest);
          runs.scrolling.push(view.scrolling);
          runs.finished.push(view.finished);
          runs.floorLongest.push(floor.longest);
          runs.floorElapsed.push(floor.elapsed);
          plain ||= view.plain;
        }
        const [longest, scrolling, finished, floorLongest, floorElapsed] = Object.values(runs).map(median);
        const tasks = [longest, scrolling].map((ms) => `${format(ms)} (${(ms / FORMULA_TASK_TARGET).toFixed(2)}×)`).join(' / ');
        console.log(
          `${label.padEnd(21)}${tasks.padStart(42)}${format(floorLongest).padStart(21)}${`${(longest / floorLongest).toFixed(1)}×`.padStart(8)}` +
            `${format(finished).padStart(15)}${format(floorElapsed).padStart(16)}${`${(finished / floorElapsed).toFixed(1)}×`.padStart(8)}` +
            `${plain ? '   shown as plain text past the deadline' : ''}`,
        );
      } catch (error) {
        console.log(`${label.padEnd(21)}failed: ${error.message.split('\n')[0]}`);
      }
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Sizes of the one line of nested list markers. */
const MARKER_LINE_SIZES = [
  ['23 KB', 23 * 1024],
  ['83 KB', 83 * 1024],
  ['1 MB', 1024 * 1024],
];

/**
 * One line of nested list items ("- - - … x"), each of whose rest could be
 * a rule, cut into segments alone in the window's engine. A rule is made of
 * "-" but never of "+": the same line of "+ " is the floor.
 */
async function benchListMarkers(app) {
  const files = { 'start.md': '# Start\n' };
  const line = (marker, bytes) => `# ${marker} items\n\n${`${marker} `.repeat(Math.floor(bytes / 2))}x [[a]]\n`;
  for (const [, bytes] of MARKER_LINE_SIZES) {
    files[`minus-${bytes}.md`] = line('-', bytes);
    files[`plus-${bytes}.md`] = line('+', bytes);
  }
  const folder = makeFixture(files);
  try {
    await openFolder(app, folder, () =>
      app.driver.executeScript('return document.querySelectorAll("[data-testid=file-tree-row]").length > 1'),
    );
    await app.driver.executeScript(segmentCutter());
    console.log('');
    console.log("one line of nested '- ' items, cut into segments alone, in the window's engine (floor: the same line of '+ ')");
    const figures = [];
    for (const [label, bytes] of MARKER_LINE_SIZES) {
      const time = checked(await app.driver.executeAsyncScript(TIME_CUTTING, `minus-${bytes}.md`)).elapsed;
      const floor = checked(await app.driver.executeAsyncScript(TIME_CUTTING, `plus-${bytes}.md`)).elapsed;
      figures.push(`${label}: ${format(time)} / ${format(floor)} (${(time / floor).toFixed(2)}×)`);
    }
    console.log(`list-markers  ${figures.join('   ')}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const benchShapes = !onlyShapes || onlyShapes.some((name) => name in SHAPES);
const benchHugeFormulas = !onlyShapes || onlyShapes.includes('huge-formula');
const benchMarkerLines = !onlyShapes || onlyShapes.includes('list-markers');

const app = await launchApp();
try {
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
  await app.waitForStatus('ready', 60000);
  await app.driver.executeScript(INSTALL);
  await app.driver.manage().setTimeouts({ script: 600000 });
  if (benchShapes) await benchDocuments(app);
  if (benchHugeFormulas) await benchFormulas(app);
  if (benchMarkerLines) await benchListMarkers(app);
} finally {
  // A web view that crashed on a large document can leave the driver hanging
  // on close; the figures are printed by then, so give up after a while.
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
}
process.exit(0);
