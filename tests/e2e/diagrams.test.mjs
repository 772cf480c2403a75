// Diagrams in the real window: a note of 300 small flowcharts scrolled from
// top to bottom while the page keeps answering script calls, every diagram
// drawn in the end; two identical diagrams on one page, the second put back
// from the first's drawing, each with its own ids and arrow heads; and failed
// diagrams opened again and again, leaving nothing behind in the page body
// and showing what the user wrote under the library's message.
// How long any task takes is the diagram benchmark's figure, not a test's.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const COUNT = 300;

function flowchart(n) {
  return `\`\`\`mermaid\ngraph LR\n  A${n}[Start ${n}] --> B${n}{Check ${n}}\n  B${n} -->|yes| C${n}[Done]\n\`\`\`\n\n`;
}

function diagramNote(count) {
  return `# Diagrams\n\n${Array.from({ length: count }, (_, n) => `Step ${n + 1}.\n\n${flowchart(n + 1)}`).join('')}The end.\n`;
}

const TWINS = `# Twins\n\n${flowchart('twin')}Between the two.\n\n${flowchart('twin')}`;

const KINDS = [
  '# Kinds',
  '```mermaid\nsequenceDiagram\n  Alice->>Bob: Hello Bob\n  Bob-->>Alice: Fine 谢谢\n```',
  '```mermaid\nclassDiagram\n  class Animal{\n    +String name\n    +move()\n  }\n  Animal <|-- Duck\n```',
  '```mermaid\npie title Pets\n  "Dogs" : 386\n  "Cats" : 85\n```',
  '```mermaid\ngraph LR\n  K[Kinds é] --> L((Round))\n```',
].join('\n\n');

// Three ways a drawing fails: a parse error, a diagram kind the library does
// not know, and a message of a line break alone, whose measured size comes
// back empty. Each leaves its drawing box in the body; the last also leaves
// the SVG it measured in, and its message names nothing of the source.
const FAILING_DIAGRAMS = [
  {
    source: 'flowchart LR\n  First[FirstNodeMark] --> Second\n  Second --> Third\n  Third --> Fourth\n  Fourth --> Fifth\n  Fifth -->',
    message: /^Parse error on line \d+:\n[^]*got 'EOF'$/,
  },
  { source: 'notADiagram\n  Unknown --> Kind', message: /^No diagram type detected matching given configuration for text: notADiagram/ },
  { source: 'sequenceDiagram\n  Alice->>Bob: <br>', message: /^svg element not in render tree$/ },
];

const FAILING = `# Failing\n\n${FAILING_DIAGRAMS.map(({ source }) => `\`\`\`mermaid\n${source}\n\`\`\`\n\n`).join('')}The last paragraph.\n`;

const COLUMN = `document.querySelector('article.markdown-body').closest('section')`;

/** The diagrams on the page now: how many there are and how many hold a drawing. */
const DIAGRAMS_NOW = `
  const boxes = [...document.querySelectorAll('article.markdown-body .markdown-diagram')];
  return { shown: boxes.length, drawn: boxes.filter((box) => box.querySelector('svg')).length,
           failed: document.querySelectorAll('article.markdown-body .markdown-diagram-error').length };`;

describe('diagrams in the application window', () => {
  let app;
  let driver;

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await driver.manage().setTimeouts({ script: 1800000 });
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitForStatus('ready', 60000);
    const folder = makeFixture({
      'diagrams.md': diagramNote(COUNT),
      'twins.md': TWINS,
      'kinds.md': KINDS,
      'failing.md': FAILING,
      'start.md': '# Start\n',
    });
    app.queueDialog(folder);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="diagrams.md"]')), 30000);
  });

  after(async () => {
    await app?.close();
  });

  async function open(path, title) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () => driver.executeScript('return document.querySelector("article.markdown-body h1")?.textContent ?? null').then((text) => text === title),
      30000,
    );
  }

  it('answers script calls while a note of 300 diagrams is scrolled to its end, and draws them all', { timeout: 1800000 }, async () => {
    await open('diagrams.md', 'Diagrams');
    // One view per step, each step a script call of its own that has to come
    // back. Diagrams landing make the note longer, so the end is reached only
    // once those near it are drawn.
    const answers = [];
    for (let step = 0; step < 2000; step += 1) {
      const answer = await driver.executeScript(`
        const column = ${COLUMN};
        column.scrollTop += column.clientHeight;
        ${DIAGRAMS_NOW.replace('return ', 'const now = ')}
        return { ...now, atEnd: column.scrollTop + column.clientHeight >= column.scrollHeight - 1 };`);
      answers.push(answer);
      if (answer.atEnd && answer.drawn === answer.shown) break;
      if (answer.atEnd) await driver.sleep(250);
    }
    const last = answers.at(-1);
    assert.ok(last.atEnd && last.drawn === last.shown, `the end of the note is reached and drawn: ${JSON.stringify(last)}`);
    // The page answered while diagrams were still waiting to be drawn.
    assert.ok(
      answers.some((answer) => answer.drawn < answer.shown),
      `some answers came while diagrams were waiting: ${JSON.stringify(answers.slice(0, 5))}`,
    );

    // Then back up, a view at a time, each diagram seen drawn once its turn came.
    const seen = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const column = ${COLUMN};
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const seen = new Set();
      const drawn = new Set();
      (async () => {
        for (let top = column.scrollHeight; ; top -= column.clientHeight) {
          column.scrollTop = Math.max(0, top);
          await frame();
          const boxes = () => [...document.querySelectorAll('article.markdown-body .markdown-diagram')];
          while (boxes().some((box) => !box.querySelector('svg'))) await frame();
          for (const box of boxes()) { seen.add(box); drawn.add(box.querySelector('svg')?.id); }
          if (top <= 0) break;
        }
        return { seen: seen.size, distinctIds: drawn.size,
                 failed: document.querySelectorAll('article.markdown-body .markdown-diagram-error').length };
      })().then(done, (error) => done({ error: String(error) }));`);
    assert.deepEqual(seen, { seen: COUNT, distinctIds: COUNT, failed: 0 });
  });

  it('puts an identical diagram on the page with its own ids and arrow heads', async () => {
    await open('twins.md', 'Twins');
    await driver.wait(() => driver.executeScript(DIAGRAMS_NOW).then(({ drawn }) => drawn === 2), 30000);
    const twins = await driver.executeScript(`
      return [...document.querySelectorAll('article.markdown-body .markdown-diagram svg')].map((svg) => {
        const path = svg.querySelector('path[marker-end]');
        const marker = /url\\(#(.+)\\)/.exec(path.getAttribute('marker-end'))[1];
        return { id: svg.id, ownMarker: svg.querySelector('marker[id="' + marker + '"]') !== null,
                 nodeFill: getComputedStyle(svg.querySelector('.node rect, .node polygon')).fill,
                 labels: [...svg.querySelectorAll('.nodeLabel')].map((label) => label.textContent),
                 width: Math.round(svg.getBoundingClientRect().width) };
      });`);
    assert.equal(twins.length, 2);
    assert.notEqual(twins[0].id, twins[1].id);
    for (const twin of twins) {
      assert.ok(twin.ownMarker, `${twin.id} points at its own arrow head`);
      assert.notEqual(twin.nodeFill, 'rgb(0, 0, 0)', `${twin.id} is drawn in the diagram's colours, not the default black`);
      assert.equal(twin.nodeFill, twins[0].nodeFill);
      assert.deepEqual(twin.labels, ['Start twin', 'Check twin', 'Done']);
      assert.ok(twin.width > 50);
    }
    await app.screenshot('diagrams-twins');
  });

  it('keeps the rules of a diagram being drawn out of the page’s sheets, for every kind of diagram', async () => {
    // Each <style> that mermaid puts into an SVG on the page is written down as it comes.
    await driver.executeScript(`
      window.__diagramStyles = [];
      new MutationObserver((records) => {
        for (const record of records) for (const node of record.addedNodes) {
          if (node.nodeName === 'STYLE' && node.parentNode?.nodeName === 'svg') window.__diagramStyles.push(node.getAttribute('type'));
        }
      }).observe(document.body, { childList: true, subtree: true });`);
    await open('kinds.md', 'Kinds');
    await driver.wait(() => driver.executeScript(DIAGRAMS_NOW).then(({ drawn }) => drawn === 4), 30000);
    const kinds = await driver.executeScript(`
      return { styles: window.__diagramStyles,
               drawn: [...document.querySelectorAll('article.markdown-body .markdown-diagram svg')].map((svg) => ({
                 shared: svg.hasAttribute('data-diagram-style'), ownStyle: svg.querySelector('style') !== null,
                 width: Math.round(svg.getBoundingClientRect().width), text: svg.textContent })) };`);
    assert.equal(kinds.styles.length, 4, `one style element per drawing: ${JSON.stringify(kinds.styles)}`);
    assert.deepEqual(new Set(kinds.styles), new Set(['text/x-diagram-rules']));
    for (const [index, drawn] of kinds.drawn.entries()) {
      assert.ok(drawn.shared && !drawn.ownStyle, `diagram ${index} wears the shared rules: ${JSON.stringify(drawn)}`);
      assert.ok(drawn.width > 50, `diagram ${index} is drawn at its size: ${drawn.width}`);
    }
    assert.match(kinds.drawn[0].text, /Fine 谢谢/);
    assert.match(kinds.drawn[3].text, /Kinds é/);
    await app.screenshot('diagrams-kinds');
  });

  it('leaves nothing of failed diagrams in the page body, and shows each one’s source under its message', async () => {
    for (let opened = 0; opened < 4; opened += 1) {
      await open('failing.md', 'Failing');
      await driver.wait(() => driver.executeScript(DIAGRAMS_NOW).then(({ failed }) => failed === FAILING_DIAGRAMS.length), 30000);
      if (opened < 3) await open('start.md', 'Start');
    }
    const page = await driver.executeScript(`
      return { leftovers: [...document.body.children]
                 .filter((element) => element.id !== 'root' && !element.classList.contains('mermaidTooltip'))
                 .map((element) => element.localName + '#' + element.id),
               drawingIds: document.querySelectorAll('[id^="dmermaid-"], [id^="imermaid-"]').length,
               window: innerHeight, body: document.body.scrollHeight, page: document.documentElement.scrollHeight };`);
    assert.deepEqual(page.leftovers, [], `nothing but the page's root and the shared tooltip is in the body: ${JSON.stringify(page)}`);
    assert.equal(page.drawingIds, 0);
    assert.ok(page.body <= page.window && page.page <= page.window, `the page is no taller than the window: ${JSON.stringify(page)}`);

    const headerTop = await driver.executeScript(`
      const last = [...document.querySelectorAll('article.markdown-body p')].at(-1);
      last.scrollIntoView();
      return document.querySelector('header').getBoundingClientRect().top;`);
    assert.equal(headerTop, 0, 'the header stays at the top of the window');

    const boxes = await driver.executeScript(
      `return [...document.querySelectorAll('article.markdown-body pre.markdown-diagram-error')].map((box) => box.textContent);`,
    );
    assert.equal(boxes.length, FAILING_DIAGRAMS.length);
    // The library's message, an empty line, then the source as written.
    for (const [index, { source, message }] of FAILING_DIAGRAMS.entries()) {
      assert.ok(boxes[index].endsWith(`\n\n${source}`), `box ${index} ends with its source: ${JSON.stringify(boxes[index])}`);
      assert.match(boxes[index].slice(0, -source.length - 2), message);
    }
    assert.match(boxes[0], /FirstNodeMark/);
    await app.screenshot('diagrams-failing');
  });
});
