// The knowledge views in the real application's web view (build/orvane-test
// through WebKitWebDriver), on 10,000 interlinked notes:
//   - the graph button → global graph (the page's 1,000-node request) painted,
//     and → local graph of a hub note (150 nodes) painted, each beside the
//     back end's `get_knowledge_graph` alone, with the longest stretch the
//     script thread was busy;
//   - the graph canvas itself, put into the same window as a script of its
//     own: the largest graph still laid out with cose, and 1,000 nodes, each
//     beside the same graph drawn at positions supplied beforehand (building
//     and painting without the layout);
//   - a document of 5,000 wiki-link chips beside the same text without the
//     brackets.
//
// Usage: node bench/graph.bench.mjs [--sweep]   (--sweep also times cose and
// the large-graph layout alone from 25 to 600 nodes in the window, which is
// how the switch between them was placed)
// Starts its own virtual display through xvfb-run when DISPLAY is unset.
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PAGE_TIMING_HELPERS, checked, format, rerunInVirtualDisplay } from './window.mjs';

rerunInVirtualDisplay(import.meta.url);

const { launchApp } = await import(new URL('../tests/e2e/lib/app.mjs', import.meta.url));
const { makeLinkedNotes, noteName } = await import(new URL('./notes_corpus.mjs', import.meta.url));

const repo = resolve(fileURLToPath(new URL('..', import.meta.url)));
const ui = join(repo, 'ui');
const uiRequire = createRequire(join(ui, 'package.json'));
const RUNS = 3;
const sweep = process.argv.includes('--sweep');

// In-page helpers. A heartbeat of zero-delay timers gives the longest stretch
// the script thread was busy; a graph counts as painted when its canvas is in
// the page, its layout is no longer running, and two frames have gone by
// (cytoscape draws on its own animation frame).
const INSTALL = `
  window.__bench = {
    frame: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
${PAGE_TIMING_HELPERS}
    graphPainted(root) {
      const canvas = root.querySelector('[data-testid="graph-canvas"]') ?? root;
      return canvas.querySelector('canvas') !== null && canvas.dataset.layout !== 'running';
    },
    async untilGraphPainted(root) {
      await window.__bench.waitFor(() => window.__bench.graphPainted(root));
      await window.__bench.frame();
      await window.__bench.nextPaint();
    },
  };
`;

const OPEN_GRAPH = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const bench = window.__bench;
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.querySelector('button[aria-label="打开关系图谱"]').click();
    await bench.waitFor(() => document.querySelector('[data-testid="graph-view"][data-status="ready"]') !== null);
    await bench.untilGraphPainted(document.querySelector('[data-testid="graph-view"]'));
    const elapsed = performance.now() - started;
    beat.running = false;
    const counts = document.querySelector('[data-testid="graph-counts"]')?.textContent ?? '';
    document.querySelector('button[aria-label="返回文档"]').click();
    await bench.waitFor(() => document.querySelector('[data-testid="graph-view"]') === null);
    await bench.nextPaint();
    done({ elapsed, longest: beat.longest, counts });
  })().catch((error) => done({ error: String(error) }));
`;

const GRAPH_FLOOR = `
  const done = arguments[arguments.length - 1];
  const [centerDocumentId, limit] = arguments;
  (async () => {
    await window.__bench.nextPaint();
    const started = performance.now();
    const graph = await window.__ORVANE_IPC__.invoke('get_knowledge_graph', { centerDocumentId, depth: 1, limit });
    done({ elapsed: performance.now() - started, nodes: graph.nodes.length });
  })().catch((error) => done({ error: String(error) }));
`;

// Opens a document from its row and times it until its heading is painted
// (the view fills in what is out of sight later).
const OPEN_DOCUMENT = `
  const done = arguments[arguments.length - 1];
  const [path, title] = arguments;
  (async () => {
    const bench = window.__bench;
    // The tree draws only the rows in view: scroll through it until the row is there.
    const selector = '[data-testid="file-tree-row"][data-path="' + path + '"]';
    const body = document.querySelector('[data-testid="workspace-body"]');
    for (let top = 0; !document.querySelector(selector) && top <= body.scrollHeight; top += body.clientHeight) {
      body.scrollTop = top;
      await bench.nextPaint();
    }
    await bench.nextPaint();
    const beat = bench.startHeartbeat();
    const started = performance.now();
    document.querySelector(selector).click();
    await bench.waitFor(() => document.querySelector('article.markdown-body h1')?.textContent === title);
    await bench.nextPaint();
    beat.running = false;
    done({ elapsed: performance.now() - started, longest: beat.longest });
  })().catch((error) => done({ error: String(error) }));
`;

// The graph canvas alone, as a script of its own in the same window: the
// page's GraphCanvas and graph model with their own copy of React and
// cytoscape, drawn into a box the size of the centre column.
const CANVAS_ENTRY = `
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import cytoscape from 'cytoscape';
import { GraphCanvas } from '${ui}/src/components/GraphCanvas.tsx';
import { COSE_NODE_LIMIT, buildGraphElements, buildGraphStyle, chooseGraphLayout } from '${ui}/src/markdown/graphModel.ts';

const THEME = {
  schemaVersion: 1, id: 'bench', name: 'Bench', appearance: 'light',
  tokens: { canvas: [250, 250, 250], panel: [255, 255, 255], surface: [244, 244, 245], border: [228, 228, 231],
    primary: [124, 58, 237], muted: [113, 113, 122], foreground: [24, 24, 27] },
};

// The same shape as the notes on disk: every note links to two earlier ones,
// a few hubs gather many links.
function makeGraph(count) {
  let seed = 42;
  const random = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const nodes = [];
  const edges = [];
  const degree = new Array(count).fill(0);
  for (let i = 0; i < count; i += 1) {
    for (let k = 0; k < 2 && i > 0; k += 1) {
      const target = random() < 0.2 ? Math.floor(random() * Math.min(i, 10)) : Math.floor(random() * i);
      edges.push({ id: 'e' + i + '-' + k, source: 'n' + i, target: 'n' + target, referenceCount: 1 + Math.floor(random() * 4) });
      degree[i] += 1;
      degree[target] += 1;
    }
  }
  for (let i = 0; i < count; i += 1) {
    nodes.push({ id: 'n' + i, label: 'Note ' + i, relativePath: 'notes/' + i + '.md', degree: degree[i], isCenter: i === 0 });
  }
  return { nodes, edges, truncated: false };
}

function freshHost() {
  document.getElementById('graph-bench-host')?.remove();
  const host = document.createElement('div');
  host.id = 'graph-bench-host';
  host.style.cssText = 'position:fixed;inset:92px 220px 24px 260px;z-index:100;background:#fff';
  document.body.append(host);
  return host;
}

const bench = () => window.__bench;

async function timed(run) {
  await bench().nextPaint();
  const beat = bench().startHeartbeat();
  const started = performance.now();
  const finish = await run();
  const elapsed = performance.now() - started;
  beat.running = false;
  finish?.();
  document.getElementById('graph-bench-host')?.remove();
  return { elapsed, longest: beat.longest };
}

window.__graphBench = {
  coseNodeLimit: COSE_NODE_LIMIT,
  canvas: (count) => timed(async () => {
    const data = makeGraph(count);
    const host = freshHost();
    const root = createRoot(host);
    flushSync(() => root.render(createElement(GraphCanvas, { data, theme: THEME, onNodeSelect: () => {} })));
    await bench().untilGraphPainted(host);
    return () => root.unmount();
  }),
  // The floor: the same drawing at positions computed beforehand by the same layout.
  preset: async (count) => {
    const data = makeGraph(count);
    const headless = cytoscape({ headless: true, elements: buildGraphElements(data), style: buildGraphStyle(THEME) });
    headless.layout({ ...chooseGraphLayout(data.nodes), boundingBox: { x1: 0, y1: 0, w: 800, h: 680 } }).run();
    const positions = new Map(headless.nodes().map((node) => [node.id(), { ...node.position() }]));
    headless.destroy();
    const elements = buildGraphElements(data).map((element) =>
      element.group === 'nodes' ? { ...element, position: positions.get(element.data.id) } : element);
    return timed(async () => {
      const host = freshHost();
      const graph = cytoscape({ container: host, elements, style: buildGraphStyle(THEME), minZoom: 0.15, maxZoom: 3,
        wheelSensitivity: 0.18, layout: { name: 'preset', animate: false, fit: true, padding: 48 } });
      await bench().untilGraphPainted(host);
      return () => graph.destroy();
    });
  },
  // A layout alone, without a renderer: cose, or what the page picks for the count.
  layout: async (count, name) => {
    const data = makeGraph(count);
    const graph = cytoscape({ headless: true, elements: buildGraphElements(data), style: buildGraphStyle(THEME) });
    const options = name === 'cose'
      ? { name: 'cose', animate: false, fit: true, padding: 48, nodeRepulsion: () => 5800, idealEdgeLength: () => 90 }
      : chooseGraphLayout(data.nodes);
    const started = performance.now();
    await new Promise((done) => {
      const layout = graph.layout({ ...options, boundingBox: { x1: 0, y1: 0, w: 800, h: 680 } });
      layout.one('layoutstop', () => done());
      layout.run();
    });
    const elapsed = performance.now() - started;
    graph.destroy();
    return { elapsed, name: options.name };
  },
};
`;

async function buildCanvasScript(work) {
  const entryPath = join(work, 'entry.js');
  const outDir = join(work, 'dist');
  await writeFile(entryPath, CANVAS_ENTRY);
  const { build } = await import(pathToFileURL(uiRequire.resolve('vite')).href);
  // The entry lives outside ui/, so its own bare imports are pointed at ui's packages.
  const single = (name) => join(ui, 'node_modules', name);
  await build({
    configFile: false,
    root: ui,
    logLevel: 'error',
    esbuild: { jsx: 'automatic' },
    define: { 'process.env.NODE_ENV': '"production"' },
    resolve: { alias: ['react-dom', 'react', 'cytoscape'].map((name) => ({ find: name, replacement: single(name) })) },
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2021',
      minify: true,
      rollupOptions: { input: entryPath, output: { format: 'iife', inlineDynamicImports: true, entryFileNames: 'entry.js' } },
    },
  });
  return readFile(join(outDir, 'entry.js'), 'utf8');
}

function chipDocument(count, bracketed) {
  const lines = [];
  for (let i = 0; i < count; i += 1) {
    const name = `Note ${i}${i % 3 === 0 ? '#Heading' : ''}${i % 5 === 0 ? '|alias' : ''}`;
    lines.push(bracketed ? `[[${name}]]` : name);
  }
  const paragraphs = [];
  for (let i = 0; i < lines.length; i += 50) paragraphs.push(lines.slice(i, i + 50).join(' and '));
  return `# ${bracketed ? 'Chips' : 'Plain'}\n\n${paragraphs.join('\n\n')}`;
}

function fastest(results) {
  return results.reduce((best, result) => (result.elapsed < best.elapsed ? result : best));
}

function report(name, figure, floor, target) {
  const verdict = target ? `  target ${format(target)}: ${figure.elapsed <= target ? 'met' : 'MISSED'}` : '';
  const task = figure.longest === undefined ? '' : `  longest task ${format(figure.longest)}`;
  console.log(
    `${name.padEnd(44)}${format(figure.elapsed).padStart(9)}  floor ${format(floor.elapsed).padStart(9)}  ratio ${(figure.elapsed / floor.elapsed).toFixed(2).padStart(5)}${verdict}${task}`,
  );
}

async function repeat(runs, step) {
  const results = [];
  for (let run = 0; run < runs; run += 1) results.push(checked(await step()));
  return fastest(results);
}

const work = await mkdtemp(join(tmpdir(), 'orvane-graph-bench-'));
const hub = noteName(0);
const folder = makeLinkedNotes(10000, { 'chips.md': chipDocument(5000, true), 'plain.md': chipDocument(5000, false) });
const app = await launchApp();
try {
  const canvasScript = await buildCanvasScript(work);
  const { driver } = app;
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await app.waitForStatus('ready', 60000);
  await driver.manage().setTimeouts({ script: 600000 });
  await driver.executeScript(INSTALL);
  app.queueDialog(folder);
  await driver.executeScript('document.querySelector(\'button[aria-label="打开 Markdown 工作目录"]\').click()');
  await driver.wait(
    () => driver.executeScript('return document.querySelector(\'[data-testid="footer-count"]\').textContent.startsWith("10002 ")'),
    600000,
  );

  const open = () => driver.executeAsyncScript(OPEN_GRAPH);
  const globalFloor = await repeat(RUNS, () => driver.executeAsyncScript(GRAPH_FLOOR, null, 1000));
  const globalView = await repeat(RUNS, open);
  console.log(`global graph: ${globalView.counts}`);
  report('global graph, 1000 nodes: click → painted', globalView, globalFloor, 2000);

  checked(await driver.executeAsyncScript(OPEN_DOCUMENT, `${hub}.md`, 'Note 0'));
  const hubId = (await app.invoke('read_markdown', { relativePath: `${hub}.md` })).value.documentId;
  const localFloor = await repeat(RUNS, () => driver.executeAsyncScript(GRAPH_FLOOR, hubId, 150));
  const localView = await repeat(RUNS, open);
  console.log(`local graph: ${localView.counts}`);
  report('local graph, 150 nodes: click → painted', localView, localFloor, 500);

  await driver.executeScript(canvasScript);
  const canvas = (count) => () => driver.executeAsyncScript('window.__graphBench.canvas(arguments[0]).then(arguments[arguments.length - 1])', count);
  const preset = (count) => () => driver.executeAsyncScript('window.__graphBench.preset(arguments[0]).then(arguments[arguments.length - 1])', count);
  const coseLimit = await driver.executeScript('return window.__graphBench.coseNodeLimit');
  for (const count of [coseLimit, 1000]) {
    await canvas(count)(); // warm-up: code paths compiled
    report(`canvas alone, ${count} nodes (layout + paint)`, await repeat(RUNS, canvas(count)), await repeat(RUNS, preset(count)));
  }

  const chips = await repeat(RUNS, () => driver.executeAsyncScript(OPEN_DOCUMENT, 'chips.md', 'Chips'));
  const plain = await repeat(RUNS, () => driver.executeAsyncScript(OPEN_DOCUMENT, 'plain.md', 'Plain'));
  report('document with 5000 wiki-link chips', chips, plain, 2000);

  if (sweep) {
    const layout = (count, name) => () =>
      driver.executeAsyncScript('window.__graphBench.layout(arguments[0], arguments[1]).then(arguments[arguments.length - 1])', count, name);
    console.log('layout alone in the window (no renderer), fastest of 3:');
    for (const count of [25, 39, 50, 75, 100, 150, 200, 300, 600, 1000]) {
      const cose = count > 300 ? null : await repeat(count > 150 ? 1 : 3, layout(count, 'cose'));
      const large = await repeat(3, layout(count, 'large'));
      console.log(
        `  ${String(count).padStart(4)} nodes: cose ${cose ? format(cose.elapsed).padStart(8) : '       -'}, ${large.name} ${format(large.elapsed).padStart(8)}`,
      );
    }
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
  await rm(work, { recursive: true, force: true });
  await Promise.race([app.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
}
process.exit(0);
