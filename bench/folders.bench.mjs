// Big folders in the real application's web view (build/orvane-test through
// WebKitWebDriver): 10,000 interlinked notes in one folder, and 100,000 empty
// notes in ten folders of 10,000.
//
// For each folder, in the same run and the same window:
//   - folder button → tree painted, beside the back end's `open_workspace`
//     alone (called through the bridge on a fresh page, nothing rendered);
//   - the web process's resident memory once the tree is shown, beside the
//     same process on the fresh page before the folder was opened;
//   - the first click on a file row right after the tree is painted →
//     document painted, beside `read_markdown` of the same file painted as a
//     plain <pre>;
//   - for the 100,000 notes, collapsing and expanding a folder of 10,000;
//   - End on the first row → focus on the last row and painted, and Home
//     back, each beside the same jump scrolled by script; Down on the row
//     above the last, beside focus moved by script to a row already drawn.
// Each timed step also reports the longest stretch the script thread was busy.
//
// Usage: node bench/folders.bench.mjs [--quick]   (--quick leaves out the 100,000 notes)
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { PAGE_TIMING_HELPERS, checked, format, rerunInVirtualDisplay } from './window.mjs';

rerunInVirtualDisplay(import.meta.url);

const { launchApp } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));
const { makeEmptyNotes, makeLinkedNotes, noteName } = await import(new URL('./notes_corpus.mjs', import.meta.url));

const quick = process.argv.includes('--quick');
const MB = 1024 * 1024;

// In-page helpers, installed on every fresh page. A heartbeat of zero-delay
// timers gives the longest stretch the script thread was busy; the paint is
// awaited as the timer that follows the next animation frame.
const INSTALL = `
  window.__bench = {
${PAGE_TIMING_HELPERS}
    async timeClick(selector, shown) {
      await window.__bench.nextPaint();
      const beat = window.__bench.startHeartbeat();
      const started = performance.now();
      document.querySelector(selector).click();
      await window.__bench.waitFor(shown);
      await window.__bench.nextPaint();
      const elapsed = performance.now() - started;
      beat.running = false;
      return { elapsed, longest: beat.longest };
    },
  };
`;

const row = (path) => `[data-testid="file-tree-row"][data-path="${path}"]`;

// The tree counts as shown when its first row and the footer's count are in
// the page; either way of building it commits every row in view at once.
const OPEN_TREE = `
  const done = arguments[arguments.length - 1];
  const [firstRow, count] = arguments;
  const shown = () =>
    document.querySelector(firstRow) !== null &&
    document.querySelector('[data-testid="footer-count"]')?.textContent === count + ' 个 Markdown 文件';
  window.__bench
    .timeClick('button[aria-label="打开 Markdown 工作目录"]', shown)
    .then(done, (error) => done({ error: String(error) }));
`;

const BACK_END_ALONE = `
  const done = arguments[arguments.length - 1];
  const [folder] = arguments;
  (async () => {
    await window.__bench.nextPaint();
    const started = performance.now();
    const workspace = await window.__ORVANE_IPC__.invoke('open_workspace', { path: folder });
    done({ elapsed: performance.now() - started, count: workspace.markdownCount });
  })().catch((error) => done({ error: String(error) }));
`;

const OPEN_DOCUMENT = `
  const done = arguments[arguments.length - 1];
  const [selector, title] = arguments;
  const shown = () => document.querySelector('article.markdown-body h1')?.textContent === title;
  window.__bench.timeClick(selector, shown).then(done, (error) => done({ error: String(error) }));
`;

const DOCUMENT_FLOOR = `
  const done = arguments[arguments.length - 1];
  const [path] = arguments;
  (async () => {
    await window.__bench.nextPaint();
    const started = performance.now();
    const document = await window.__ORVANE_IPC__.invoke('read_markdown', { relativePath: path });
    const pre = window.document.createElement('pre');
    pre.style.cssText = 'position:fixed;inset:48px 220px 24px 260px;overflow:auto;margin:0;background:#fff;z-index:100';
    pre.textContent = document.content;
    window.document.body.appendChild(pre);
    await window.__bench.nextPaint();
    pre.remove();
    done({ elapsed: performance.now() - started });
  })().catch((error) => done({ error: String(error) }));
`;

// Collapses the folder, then times the click that expands it again until its
// first child row is in the page and painted.
const TOGGLE_FOLDER = `
  const done = arguments[arguments.length - 1];
  const [folderRow, childRow] = arguments;
  (async () => {
    const bench = window.__bench;
    document.querySelector(folderRow).click();
    await bench.waitFor(() => document.querySelector(childRow) === null);
    await bench.nextPaint();
    done(await bench.timeClick(folderRow, () => document.querySelector(childRow) !== null));
  })().catch((error) => done({ error: String(error) }));
`;

// Focuses a row, then times one key pressed on it until focus is on the
// expected row and the page has painted.
const PRESS_KEY = `
  const done = arguments[arguments.length - 1];
  const [fromRow, key, toPath] = arguments;
  (async () => {
    const bench = window.__bench;
    document.querySelector(fromRow).focus();
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    await bench.waitFor(() => document.activeElement?.dataset.path === toPath);
    await bench.nextPaint();
    const elapsed = performance.now() - started;
    beat.running = false;
    done({ elapsed, longest: beat.longest });
  })().catch((error) => done({ error: String(error) }));
`;

// Moves focus by script to the second drawn row, then times moving it back to
// the given row (drawn too) until painted.
const FOCUS_DRAWN_ROW = `
  const done = arguments[arguments.length - 1];
  const [selector] = arguments;
  (async () => {
    const bench = window.__bench;
    const target = document.querySelector(selector);
    document.querySelector('[data-testid="file-tree"] li:nth-child(2) button').focus();
    await bench.nextPaint();
    const started = performance.now();
    target.focus({ preventScroll: true });
    await bench.nextPaint();
    done({ elapsed: performance.now() - started });
  })().catch((error) => done({ error: String(error) }));
`;

// Scrolls the tree's body by script to its end or its top, timing until the
// given row is drawn and painted: the redraw a jump with End or Home needs.
const SCROLL_TREE = `
  const done = arguments[arguments.length - 1];
  const [toEnd, selector] = arguments;
  (async () => {
    const bench = window.__bench;
    const body = document.querySelector('[data-testid="workspace-body"]');
    await bench.nextPaint();
    const started = performance.now();
    body.scrollTop = toEnd ? body.scrollHeight : 0;
    await bench.waitFor(() => document.querySelector(selector) !== null);
    await bench.nextPaint();
    done({ elapsed: performance.now() - started });
  })().catch((error) => done({ error: String(error) }));
`;

const ONE_FRAME = `
  const done = arguments[arguments.length - 1];
  const started = performance.now();
  window.__bench.nextPaint().then(() => done({ elapsed: performance.now() - started }));
`;

function fastest(values) {
  return Math.min(...values);
}

function formatBytes(bytes) {
  return `${(bytes / MB).toFixed(0)} MB`;
}

function line(name, figure, floor, ratio, target, longest) {
  const verdict = target ? `  target ${target.text}: ${target.met ? 'met' : 'MISSED'}` : '';
  const task = longest === undefined ? '' : `  longest task ${format(longest)}`;
  console.log(`${name.padEnd(40)}${figure.padStart(10)}  floor ${floor.padStart(10)}  ratio ${ratio.toFixed(2).padStart(5)}${verdict}${task}`);
}

// The web process of this launch: the WebKitWebProcess whose environment
// names this launch's own data folder (it inherits the program's).
function webProcessOf(app) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/comm`, 'utf8').startsWith('WebKitWebProces')) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`XDG_DATA_HOME=${app.dataHome}`)) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

function residentBytes(pid) {
  if (pid === null) return NaN;
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

async function freshPage(app) {
  await app.reload();
  await app.waitForStatus('ready', 60000);
  await app.driver.executeScript(INSTALL);
}

function linkedFolder(count) {
  return { root: makeLinkedNotes(count), first: `${noteName(0)}.md`, count };
}

function emptyFolders(folders, perFolder) {
  return { root: makeEmptyNotes(folders, perFolder), first: 'folder-00', firstChild: `folder-00/${noteName(0)}.md`, count: folders * perFolder };
}

async function benchFolder(app, label, folder, { runs, treeRatio, memoryCap, clickRow }) {
  const backEnd = [];
  const views = [];
  const longest = [];
  let baseline = NaN;
  let resident = NaN;
  let click = null;
  let clickFloor = null;
  for (let run = 0; run < runs; run += 1) {
    await freshPage(app);
    const alone = checked(await app.driver.executeAsyncScript(BACK_END_ALONE, folder.root));
    if (alone.count !== folder.count) throw new Error(`expected ${folder.count} notes, the back end counted ${alone.count}`);
    backEnd.push(alone.elapsed);

    await freshPage(app);
    const pid = webProcessOf(app);
    baseline = residentBytes(pid);
    app.queueDialog(folder.root);
    const view = checked(await app.driver.executeAsyncScript(OPEN_TREE, row(folder.first), folder.count));
    views.push(view.elapsed);
    longest.push(view.longest);
    resident = residentBytes(pid);
    if (clickRow && run === 0) {
      // The first click right after the tree is painted: answered, or queued behind the tree's work.
      click = checked(await app.driver.executeAsyncScript(OPEN_DOCUMENT, row(clickRow.path), clickRow.title));
      clickFloor = checked(await app.driver.executeAsyncScript(DOCUMENT_FLOOR, clickRow.path));
      resident = Math.max(resident, residentBytes(pid));
    }
  }
  const alone = fastest(backEnd);
  const view = fastest(views);
  console.log('');
  console.log(`${label}: back end alone ${backEnd.map(format).join(', ')}; tree ${views.map(format).join(', ')} (fastest of ${runs} compared)`);
  line('folder button → tree painted', format(view), format(alone), view / alone, { text: `≤ ${treeRatio}×`, met: view / alone <= treeRatio }, fastest(longest));
  line('web process after the tree', formatBytes(resident), formatBytes(baseline), resident / baseline, { text: `≤ ${formatBytes(memoryCap)}`, met: resident <= memoryCap });
  if (click) {
    line('first row click → document painted', format(click.elapsed), format(clickFloor.elapsed), click.elapsed / clickFloor.elapsed, { text: '≤ 1 s', met: click.elapsed <= 1000 }, click.longest);
  }
}

async function benchExpand(app, folder) {
  const toggled = checked(await app.driver.executeAsyncScript(TOGGLE_FOLDER, row(folder.first), row(folder.firstChild)));
  const frame = checked(await app.driver.executeAsyncScript(ONE_FRAME));
  line('expand a folder of 10,000 → painted', format(toggled.elapsed), format(frame.elapsed), toggled.elapsed / frame.elapsed, { text: '≤ 1 s', met: toggled.elapsed <= 1000 }, toggled.longest);
}

// The tree's keys on the whole list, fastest of a few tries each: End jumps
// from the first row to the last, far outside the page, Home back, and Down
// moves from the row above the last. End and Home stand beside the same jump
// scrolled by script; Down beside focus moved by script to a row already
// drawn, its ring painted.
async function benchKeys(app, label, { first, beforeLast, last }) {
  const run = async (script, ...args) => checked(await app.driver.executeAsyncScript(script, ...args));
  const tries = { end: [], home: [], down: [], scrollEnd: [], scrollTop: [], focus: [] };
  for (let attempt = 0; attempt < 5; attempt += 1) {
    tries.end.push(await run(PRESS_KEY, row(first), 'End', last));
    tries.down.push(await run(PRESS_KEY, row(beforeLast), 'ArrowDown', last));
    tries.home.push(await run(PRESS_KEY, row(last), 'Home', first));
    tries.focus.push(await run(FOCUS_DRAWN_ROW, row(first)));
    tries.scrollEnd.push(await run(SCROLL_TREE, true, row(last)));
    tries.scrollTop.push(await run(SCROLL_TREE, false, row(first)));
  }
  const best = (list) => list.reduce((fastest, entry) => (entry.elapsed < fastest.elapsed ? entry : fastest));
  for (const [name, key, floorKey] of [
    [`End over ${label} → last row focused`, 'end', 'scrollEnd'],
    ['Home → first row focused', 'home', 'scrollTop'],
    ['Down → next row focused', 'down', 'focus'],
  ]) {
    const { elapsed, longest } = best(tries[key]);
    const floor = best(tries[floorKey]).elapsed;
    line(name, format(elapsed), format(floor), elapsed / floor, { text: '≤ 100 ms', met: elapsed <= 100 }, longest);
  }
}

const app = await launchApp();
const folders = [];
try {
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
  await app.waitForStatus('ready', 60000);
  await app.driver.manage().setTimeouts({ script: 900000 });

  const linked = linkedFolder(10000);
  folders.push(linked.root);
  await benchFolder(app, '10,000 linked notes in one folder', linked, {
    runs: 3,
    treeRatio: 1.2,
    memoryCap: 500 * MB,
    clickRow: { path: 'note-00005.md', title: 'Note 5' },
  });
  await benchKeys(app, '10,000 rows', { first: linked.first, beforeLast: `${noteName(linked.count - 2)}.md`, last: `${noteName(linked.count - 1)}.md` });

  if (!quick) {
    const empty = emptyFolders(10, 10000);
    folders.push(empty.root);
    await benchFolder(app, '100,000 empty notes in ten folders', empty, { runs: 1, treeRatio: 1.3, memoryCap: 1024 * MB });
    await benchExpand(app, empty);
    await benchKeys(app, '100,010 rows', { first: empty.first, beforeLast: `folder-09/${noteName(9998)}.md`, last: `folder-09/${noteName(9999)}.md` });
  }
} finally {
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
}
process.exit(0);
