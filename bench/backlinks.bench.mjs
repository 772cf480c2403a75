// The links panel of a much-linked note in the real application's web view
// (build/orvane-test through WebKitWebDriver): a folder of 6,000 notes that
// link to hub.md 9,000 times, the side panel on its "链接" tab.
//
// For each run, on a fresh page with the folder open and other.md shown:
//   - a click on other.md's [[hub]] chip → the panel's counts line and first
//     group painted, beside the back end's `get_document_backlinks` for the
//     hub alone (called through the bridge, its answer parsed, nothing drawn);
//     with the moment the panel entered the page, and the longest stretch the
//     script thread was busy;
//   - the panel scrolled to its end → the last group painted, beside one frame;
//   - a click on other.md's tree row → its own (empty) panel painted, the hub's
//     panel gone, beside one frame.
//
// Usage: node bench/backlinks.bench.mjs [--runs N]
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { PAGE_TIMING_HELPERS, checked, format, rerunInVirtualDisplay } from './window.mjs';

rerunInVirtualDisplay(import.meta.url);

const { launchApp } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));
const { makeHubNotes, sourceName } = await import(new URL('../tests/e2e/lib/hub_notes.mjs', import.meta.url));

const runsArgument = process.argv.indexOf('--runs');
const RUNS = runsArgument > 0 ? Number(process.argv[runsArgument + 1]) : 3;
const SOURCES = 6000;
const LINKS = 9000;
// other.md links to the hub once more.
const COUNTS = `${SOURCES + 1} 个来源 · ${LINKS + 1} 条引用`;

const INSTALL = `
  window.__bench = {
${PAGE_TIMING_HELPERS}
    panel: () => document.querySelector('[data-testid="side-panel-body"]'),
    summary: () => document.querySelector('[data-testid="backlinks-panel"] > p')?.textContent ?? null,
    hasGroup: (path) => document.querySelector('[data-testid="backlinks-panel"] section > button[title="' + path + '"]') !== null,
  };
`;

// Times a click until \`shown\` holds and the page has painted; also when the
// side panel's body first changed, as the moment the answer was drawn into it.
const TIME_CLICK = `
  const done = arguments[arguments.length - 1];
  const [selector, counts, firstGroup] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    let entered = null;
    const observer = new MutationObserver(() => {
      if (entered === null && bench.summary() === counts) entered = performance.now();
    });
    observer.observe(bench.panel(), { childList: true, subtree: true });
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.querySelector(selector).click();
    await bench.waitFor(() => bench.summary() === counts && bench.hasGroup(firstGroup));
    await bench.nextPaint();
    const elapsed = performance.now() - started;
    beat.running = false;
    observer.disconnect();
    done({ elapsed, longest: beat.longest, entered: entered === null ? null : entered - started });
  })().catch((error) => done({ error: String(error) }));
`;

const BACK_END_ALONE = `
  const done = arguments[arguments.length - 1];
  const [documentId] = arguments;
  (async () => {
    await window.__bench.nextPaint();
    const started = performance.now();
    const answer = await window.__ORVANE_IPC__.invoke('get_document_backlinks', { documentId });
    const elapsed = performance.now() - started;
    // The bridge parses the answer's text on the page's thread: that part alone.
    const text = JSON.stringify(answer);
    const parseStarted = performance.now();
    JSON.parse(text);
    const parse = performance.now() - parseStarted;
    done({ elapsed, parse, count: answer.length, bytes: new TextEncoder().encode(text).length });
  })().catch((error) => done({ error: String(error) }));
`;

// Scrolls the side panel's body to its end and times until the last group is
// in the page and painted.
const SCROLL_TO_END = `
  const done = arguments[arguments.length - 1];
  const [lastGroup] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    const body = bench.panel();
    // A list whose rows are measured as they are drawn may grow once it is
    // there: keep at its end until the last group shows.
    await bench.waitFor(() => {
      body.scrollTop = body.scrollHeight;
      return bench.hasGroup(lastGroup);
    });
    await bench.nextPaint();
    const elapsed = performance.now() - started;
    beat.running = false;
    done({ elapsed, longest: beat.longest });
  })().catch((error) => done({ error: String(error) }));
`;

const LEAVE = `
  const done = arguments[arguments.length - 1];
  const [selector] = arguments;
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.querySelector(selector).click();
    await bench.waitFor(() => bench.panel().textContent.includes('没有文档链接到这里'));
    await bench.nextPaint();
    const elapsed = performance.now() - started;
    beat.running = false;
    done({ elapsed, longest: beat.longest });
  })().catch((error) => done({ error: String(error) }));
`;

const ONE_FRAME = `
  const done = arguments[arguments.length - 1];
  const started = performance.now();
  window.__bench.nextPaint().then(() => done({ elapsed: performance.now() - started }));
`;

function line(name, figure, floor, target, longest) {
  const verdict = `  target ${target.text}: ${target.met ? 'met' : 'MISSED'}`;
  const task = longest === undefined ? '' : `  longest task ${format(longest)}`;
  console.log(
    `${name.padEnd(40)}${format(figure).padStart(10)}  floor ${format(floor).padStart(10)}  ratio ${(figure / floor).toFixed(2).padStart(6)}${verdict}${task}`,
  );
}

const tab = '//aside[@data-testid="side-panel"]//button[normalize-space()="链接"]';
const row = (path) => `[data-testid="file-tree-row"][data-path="${path}"]`;

const folder = makeHubNotes({ sources: SOURCES, links: LINKS });
const app = await launchApp();
try {
  // The driver's own package, where the window tests install it.
  const { By, until } = createRequire(new URL('../tests/package.json', import.meta.url))('selenium-webdriver');
  const driver = app.driver;
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await app.waitForStatus('ready', 60000);
  await driver.manage().setTimeouts({ script: 300000 });

  const results = { open: [], alone: [], parse: [], scroll: [], leave: [], frame: [] };
  let bytes = 0;
  for (let run = 0; run < RUNS; run += 1) {
    await app.reload();
    await app.waitForStatus('ready', 60000);
    await driver.executeScript(INSTALL);
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css(row('other.md'))), 120000);
    await driver.findElement(By.css(row('other.md'))).click();
    await driver.wait(async () => (await driver.executeScript('return document.querySelector("article h1")?.textContent')) === 'Other', 20000);
    await driver.findElement(By.xpath(tab)).click();
    await driver.wait(until.elementLocated(By.xpath('//*[normalize-space()="没有文档链接到这里"]')), 20000);

    const hubId = (await app.invoke('read_markdown', { relativePath: 'hub.md' })).value.documentId;
    const alone = checked(await driver.executeAsyncScript(BACK_END_ALONE, hubId));
    if (alone.count !== LINKS + 1) throw new Error(`expected ${LINKS + 1} backlinks, the back end gave ${alone.count}`);
    results.alone.push(alone.elapsed);
    results.parse.push(alone.parse);
    bytes = alone.bytes;

    results.open.push(checked(await driver.executeAsyncScript(TIME_CLICK, 'article button.wiki-link', COUNTS, 'other.md')));
    results.frame.push(checked(await driver.executeAsyncScript(ONE_FRAME)).elapsed);
    results.scroll.push(checked(await driver.executeAsyncScript(SCROLL_TO_END, `${sourceName(SOURCES - 1)}.md`)));
    results.leave.push(checked(await driver.executeAsyncScript(LEAVE, row('other.md'))));
  }

  const fastest = (list) => list.reduce((best, entry) => (entry.elapsed < best.elapsed ? entry : best));
  const worst = (list) => Math.max(...list.map((entry) => entry.longest));
  const floor = Math.min(...results.alone);
  const frame = Math.min(...results.frame);
  const open = fastest(results.open);
  console.log('');
  console.log(
    `${SOURCES + 1} sources, ${LINKS + 1} backlinks, ${(bytes / 1024 / 1024).toFixed(1)} MB of JSON; ${RUNS} runs, fastest compared, longest task the worst of all runs`,
  );
  for (const [name, list] of [['chip click → panel', results.open], ['scroll to the end', results.scroll], ['leave the hub', results.leave]]) {
    const entered = (entry) => (entry.entered === undefined ? '' : `in the page at ${entry.entered === null ? '?' : format(entry.entered)}, `);
    console.log(`${name}: ${list.map((entry) => `${format(entry.elapsed)} (${entered(entry)}longest task ${format(entry.longest)})`).join(', ')}`);
  }
  console.log(`back end alone: ${results.alone.map(format).join(', ')}; of which parsing the answer ${results.parse.map(format).join(', ')}`);
  line('chip click → links panel painted', open.elapsed, floor, { text: '≤ 1 s', met: open.elapsed <= 1000 }, worst(results.open));
  const scroll = fastest(results.scroll);
  line('scroll to the end → last group painted', scroll.elapsed, frame, { text: '≤ 200 ms', met: scroll.elapsed <= 200 }, worst(results.scroll));
  const leave = fastest(results.leave);
  line('leave the hub → next panel painted', leave.elapsed, frame, { text: '≤ 1 s', met: leave.elapsed <= 1000 }, worst(results.leave));
  const longest = Math.max(worst(results.open), worst(results.scroll), worst(results.leave));
  console.log(`longest stretch the window was held: ${format(longest)}  target ≤ 200 ms: ${longest <= 200 ? 'met' : 'MISSED'}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
}
process.exit(0);
