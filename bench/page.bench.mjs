// The page's main road in the real application's web view (build/orvane-test
// through WebKitWebDriver): documents of 10 KB to 5 MB in four shapes, timed
// from the click on the file row to the first paint of the rendered article,
// with the longest task in between. (Big folders: bench/folders.bench.mjs.)
//
// Each figure is printed beside a floor measured in the same run, in the same
// window: the same text fetched through the bridge and painted as a plain
// <pre>.
//
// Usage: node bench/page.bench.mjs [--quick] [--size=5MB]
//   --quick stops at 1 MB; --size= keeps one document size.
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

if (!process.env.DISPLAY) {
  const result = spawnSync(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1400x900x24', 'dbus-run-session', '--', process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' } },
  );
  process.exit(result.status ?? 1);
}

const { launchApp, makeFixture } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));

const quick = process.argv.includes('--quick');
const onlySize = process.argv.find((argument) => argument.startsWith('--size='))?.slice('--size='.length);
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
};

function makeDocument(title, shape, bytes) {
  const words = makeWords();
  const blocks = [`# ${title}\n\n`];
  let length = blocks[0].length;
  for (let n = 1; length < bytes; n += 1) {
    const block = SHAPES[shape](words, n);
    blocks.push(block);
    length += block.length;
  }
  return blocks.join('');
}

// In-page helpers, installed once. A heartbeat of zero-delay timers gives the
// longest stretch the script thread was busy; the paint is awaited as the
// timer that follows the next animation frame.
const INSTALL = `
  window.__bench = {
    nextPaint: () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))),
    startHeartbeat() {
      const beat = { longest: 0, last: performance.now(), running: true };
      const tick = () => {
        const now = performance.now();
        beat.longest = Math.max(beat.longest, now - beat.last);
        beat.last = now;
        if (beat.running) setTimeout(tick, 0);
      };
      setTimeout(tick, 0);
      return beat;
    },
    waitFor(test) {
      return new Promise((resolve) => {
        const poll = () => (test() ? resolve() : requestAnimationFrame(poll));
        poll();
      });
    },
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
      beat.running = false;
      observer.disconnect();
      return { elapsed, longest: beat.longest, committed: (committed ?? performance.now()) - started };
    },
    async paintPre(text) {
      const pre = document.createElement('pre');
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
  const [path, title] = arguments;
  const shown = () => document.querySelector('article.markdown-body h1')?.textContent === title;
  window.__bench
    .timeClick('[data-testid="file-tree-row"][data-path="' + path + '"]', shown)
    .then(done, (error) => done({ error: String(error) }));
`;

const DOCUMENT_FLOOR = `
  const done = arguments[arguments.length - 1];
  const [path] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const started = performance.now();
    const document = await window.__ORVANE_IPC__.invoke('read_markdown', { relativePath: path });
    const read = performance.now() - started;
    await bench.paintPre(document.content);
    done({ elapsed: performance.now() - started, read });
  })().catch((error) => done({ error: String(error) }));
`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function checked(result) {
  if (result.error) throw new Error(result.error);
  return result;
}

function format(ms) {
  return ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`;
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
    for (const shape of Object.keys(SHAPES)) {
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
    console.log('document            click → painted   floor (<pre>)   ratio   longest task   (read_markdown   pipeline+commit   style+layout+paint)');
    for (const { label, shape, path, title } of cases) {
      const runs = label === '10 KB' ? 5 : label === '100 KB' ? 3 : 1;
      const views = [];
      const floors = [];
      const longest = [];
      const reads = [];
      const commits = [];
      try {
        for (let run = 0; run < runs; run += 1) {
          // Start each run from a small document so the old tree's removal is not counted.
          checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, 'start.md', 'Start'));
          const floorRun = checked(await app.driver.executeAsyncScript(DOCUMENT_FLOOR, path));
          floors.push(floorRun.elapsed);
          reads.push(floorRun.read);
          const view = checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, path, title));
          views.push(view.elapsed);
          longest.push(view.longest);
          commits.push(view.committed);
        }
      } catch (error) {
        console.log(`${`${label} ${shape}`.padEnd(20)}failed: ${error.message.split('\n')[0]}`);
        continue;
      }
      const view = median(views);
      const floor = median(floors);
      const read = median(reads);
      const commit = median(commits);
      console.log(
        `${`${label} ${shape}`.padEnd(20)}${format(view).padStart(15)}${format(floor).padStart(16)}${`${(view / floor).toFixed(1)}×`.padStart(8)}${format(median(longest)).padStart(15)}` +
          `${format(read).padStart(17)}${format(Math.max(0, commit - read)).padStart(18)}${format(view - commit).padStart(21)}`,
      );
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const app = await launchApp();
try {
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
  await app.waitForStatus('ready', 60000);
  await app.driver.executeScript(INSTALL);
  await app.driver.manage().setTimeouts({ script: 600000 });
  await benchDocuments(app);
} finally {
  // A web view that crashed on a large document can leave the driver hanging
  // on close; the figures are printed by then, so give up after a while.
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
}
process.exit(0);
