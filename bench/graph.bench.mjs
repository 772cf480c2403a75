// The knowledge views in headless Chromium: the graph canvas laid out and
// first painted (global 1,000 nodes, local 150 nodes, and the largest graph
// still laid out with cose), and a document of 5,000 wiki-link chips.
// Each figure is printed beside a floor measured in the same run on the same
// page: the same graph drawn at positions supplied beforehand (building and
// painting without the layout), and the same document with the brackets
// taken out (the whole pipeline without chips).
//
// Usage: node bench/graph.bench.mjs [--sweep]   (--sweep also times the cose
// and concentric layouts alone from 25 to 600 nodes, which is how the switch
// between them was placed)
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repo = resolve(fileURLToPath(new URL('..', import.meta.url)));
const ui = join(repo, 'ui');
const uiRequire = createRequire(join(ui, 'package.json'));
const testsRequire = createRequire(join(repo, 'tests', 'package.json'));
const CHROMIUM = '/usr/bin/chromium';
const RUNS = 5;
const sweep = process.argv.includes('--sweep');

const ENTRY = `
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import cytoscape from 'cytoscape';
import { GraphCanvas } from '${ui}/src/components/GraphCanvas.tsx';
import { MarkdownView } from '${ui}/src/components/MarkdownView.tsx';
import { COSE_NODE_LIMIT, buildGraphElements, buildGraphStyle, chooseGraphLayout, concentricByDegree } from '${ui}/src/markdown/graphModel.ts';

const THEME = {
  schemaVersion: 1, id: 'bench', name: 'Bench', appearance: 'light',
  tokens: { canvas: [250, 250, 250], panel: [255, 255, 255], surface: [244, 244, 245], border: [228, 228, 231],
    primary: [124, 58, 237], muted: [113, 113, 122], foreground: [24, 24, 27] },
};

// A workspace-like graph: every note links to two earlier ones, a few hubs
// gather many links, so degrees spread as they do in real notes.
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

const frame = () => new Promise((done) => requestAnimationFrame(() => done()));

function freshHost() {
  document.body.replaceChildren();
  const host = document.createElement('div');
  host.style.cssText = 'width: 1200px; height: 800px; position: relative;';
  document.body.append(host);
  return host;
}

// From the start of the build to the second frame after the canvas appears:
// the layout runs inside cytoscape's constructor, and its renderer paints on
// the next frame.
async function untilPainted(host, start) {
  while (!host.querySelector('canvas')) await frame();
  await frame();
  await frame();
  return performance.now() - start;
}

window.benchGraphCanvas = async (count) => {
  const data = makeGraph(count);
  const host = freshHost();
  const root = createRoot(host);
  const start = performance.now();
  flushSync(() => root.render(createElement(GraphCanvas, { data, theme: THEME, onNodeSelect: () => {} })));
  const elapsed = await untilPainted(host, start);
  root.unmount();
  return elapsed;
};

// The floor of a graph figure: the same drawing with its positions supplied
// (computed beforehand by the same layout), so only building and painting
// are timed and the ratio shows what the layout adds.
window.benchPreset = async (count) => {
  const data = makeGraph(count);
  const headless = cytoscape({ headless: true, elements: buildGraphElements(data), style: buildGraphStyle(THEME) });
  headless.layout({ ...chooseGraphLayout(data.nodes), boundingBox: { x1: 0, y1: 0, w: 1200, h: 800 } }).run();
  const positions = new Map(headless.nodes().map((node) => [node.id(), { ...node.position() }]));
  headless.destroy();
  const elements = buildGraphElements(data).map((element) =>
    element.group === 'nodes' ? { ...element, position: positions.get(element.data.id) } : element);
  const host = freshHost();
  const start = performance.now();
  const graph = cytoscape({ container: host, elements, style: buildGraphStyle(THEME), minZoom: 0.15, maxZoom: 3,
    wheelSensitivity: 0.18, layout: { name: 'preset', animate: false, fit: true, padding: 48 } });
  const elapsed = await untilPainted(host, start);
  graph.destroy();
  return elapsed;
};

// The layout alone, without a renderer: what the switch between layouts is about.
window.benchLayoutOnly = async (count, name) => {
  const data = makeGraph(count);
  const graph = cytoscape({ headless: true, elements: buildGraphElements(data), style: buildGraphStyle(THEME) });
  const options = name === 'cose'
    ? { name: 'cose', animate: false, fit: true, padding: 48, nodeRepulsion: () => 5800, idealEdgeLength: () => 90 }
    : concentricByDegree(data.nodes);
  const start = performance.now();
  graph.layout({ ...options, boundingBox: { x1: 0, y1: 0, w: 1200, h: 800 } }).run();
  const elapsed = performance.now() - start;
  graph.destroy();
  return elapsed;
};

window.benchDocument = async (content) => {
  const host = freshHost();
  host.style.height = 'auto';
  const root = createRoot(host);
  const start = performance.now();
  flushSync(() => root.render(createElement(MarkdownView, { content, documentId: 'bench' })));
  await frame();
  await frame();
  const elapsed = performance.now() - start;
  root.unmount();
  return elapsed;
};

window.coseNodeLimit = COSE_NODE_LIMIT;
window.benchReady = true;
`;

function chipDocument(count, bracketed) {
  const lines = [];
  for (let i = 0; i < count; i += 1) {
    const name = `Note ${i}${i % 3 === 0 ? '#Heading' : ''}${i % 5 === 0 ? '|alias' : ''}`;
    lines.push(bracketed ? `[[${name}]]` : name);
  }
  const paragraphs = [];
  for (let i = 0; i < lines.length; i += 50) paragraphs.push(lines.slice(i, i + 50).join(' and '));
  return paragraphs.join('\n\n');
}

async function buildBundle(outDir, entryPath) {
  const { build } = await import(pathToFileURL(uiRequire.resolve('vite')).href);
  // The entry lives outside ui/, so its own bare imports are pointed at ui's packages.
  const single = (name) => join(ui, 'node_modules', name);
  await build({
    configFile: false,
    root: ui,
    logLevel: 'error',
    esbuild: { jsx: 'automatic' },
    resolve: { alias: ['react-dom', 'react', 'cytoscape'].map((name) => ({ find: name, replacement: single(name) })) },
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2021',
      minify: true,
      rollupOptions: { input: entryPath, output: { entryFileNames: 'entry.js' } },
    },
  });
  await writeFile(
    join(outDir, 'index.html'),
    // The page's style sheet is not part of the bundle; the canvas needs only
    // its two sizing classes to fill the host as it fills the graph body.
    '<!doctype html><html><head><meta charset="utf-8"><style>body{margin:0}.h-full{height:100%}.w-full{width:100%}</style>' +
      '</head><body><script type="module" src="/entry.js"></script></body></html>',
  );
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };

function serve(root) {
  const server = createServer(async (request, response) => {
    const path = join(root, new URL(request.url, 'http://x').pathname.replace(/^\/$/, '/index.html'));
    if (!path.startsWith(root)) return response.writeHead(403).end();
    try {
      const body = await readFile(path);
      response.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// The fastest of the runs: other work on the machine only ever adds time,
// so the minimum is the steadiest estimate of the work itself.
function fastest(values) {
  return Math.min(...values);
}

async function measureRuns(runs, page, fn, ...args) {
  await page.evaluate(fn, args); // warm-up: code paths compiled, caches filled
  const times = [];
  for (let i = 0; i < runs; i += 1) times.push(await page.evaluate(fn, args));
  return fastest(times);
}

const measure = (...args) => measureRuns(RUNS, ...args);

const graphCanvas = ([count]) => window.benchGraphCanvas(count);
const preset = ([count]) => window.benchPreset(count);
const documentRender = ([content]) => window.benchDocument(content);
const layoutOnly = ([count, name]) => window.benchLayoutOnly(count, name);

function report(name, figure, floor, target) {
  const ratio = (figure / floor).toFixed(2);
  const goal = target ? `, target ${target} ms: ${figure <= target ? 'met' : 'MISSED'}` : '';
  console.log(`${name.padEnd(44)} ${figure.toFixed(1).padStart(8)} ms  floor ${floor.toFixed(1).padStart(8)} ms  ratio ${ratio}${goal}`);
}

let chromium;
try {
  ({ chromium } = testsRequire('playwright-core'));
} catch {
  console.log('skipped: playwright-core is not installed (cd tests && npm ci)');
  process.exit(0);
}
if (!existsSync(CHROMIUM)) {
  console.log(`skipped: ${CHROMIUM} is missing`);
  process.exit(0);
}

const work = await mkdtemp(join(tmpdir(), 'orvane-graph-bench-'));
const entryPath = join(work, 'entry.js');
const outDir = join(work, 'dist');
let server;
let browser;
try {
  await writeFile(entryPath, ENTRY);
  await buildBundle(outDir, entryPath);
  server = await serve(outDir);
  browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.benchReady === true);


  report('global graph, 1000 nodes (layout + paint)', await measure(page, graphCanvas, 1000), await measure(page, preset, 1000), 1500);
  report('local graph, 150 nodes (layout + paint)', await measure(page, graphCanvas, 150), await measure(page, preset, 150), 500);
  const coseLimit = await page.evaluate(() => window.coseNodeLimit);
  report(`cose at the switch, ${coseLimit} nodes (+ paint)`, await measure(page, graphCanvas, coseLimit), await measure(page, preset, coseLimit));
  report(
    'document with 5000 wiki-link chips',
    await measure(page, documentRender, chipDocument(5000, true)),
    await measure(page, documentRender, chipDocument(5000, false)),
    2000,
  );

  if (sweep) {
    console.log('layout alone (no renderer), fastest of 3:');
    for (const count of [25, 50, 75, 100, 150, 200, 300, 600]) {
      const cose = await measureRuns(count > 300 ? 1 : 3, page, layoutOnly, count, 'cose');
      const concentric = await measureRuns(3, page, layoutOnly, count, 'concentric');
      console.log(`  ${String(count).padStart(4)} nodes: cose ${cose.toFixed(1).padStart(8)} ms, concentric ${concentric.toFixed(1).padStart(6)} ms`);
    }
  }
} finally {
  await browser?.close();
  server?.close();
  await rm(work, { recursive: true, force: true });
}
