// The main road of the page in the real window: open a folder through the
// scripted dialog, browse the tree, read a rendered document, follow the
// table of contents, switch themes across a reload, and the shell's states.
// Screenshots of the main views land in tests/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture, repoRoot } from './lib/app.mjs';
import { waitForNote } from './lib/notes.mjs';

const GUIDE = `# Guide

Intro paragraph with a footnote[^note] and ~~old~~ text.

## Table

| Name | Value |
|------|-------|
| one  | 1     |

## Tasks

- [x] written
- [ ] reviewed

## Maths

Inline $a^2 + b^2 = c^2$ and display:

$$
\\int_0^1 x\\,dx = \\frac{1}{2}
$$

## Code

\`\`\`js
const answer = 42;
\`\`\`

## Diagram

\`\`\`mermaid
graph TD
  Start --> Finish
\`\`\`

${'Filler paragraph so the document scrolls.\n\n'.repeat(40)}
## Root

The heading above shares its id with the page's mount element.

${'More filler.\n\n'.repeat(30)}
## Last

[^note]: The footnote text.
`;

const FIXTURE = {
  'guide.md': GUIDE,
  'plain.md': '# Plain\n\nNo diagrams here. [Elsewhere](other.md) and [site](https://example.org/docs).\n',
  'docs/intro.md': '# Intro\n',
  'docs/deep/inner.md': '# Inner\n',
  'notes.txt': 'not markdown',
};

const TOO_LARGE_MESSAGE = 'Markdown 文件超过 20 MB 限制';

describe('the page in the application window', () => {
  let app;
  let driver;
  let folder;

  const find = (id) => driver.findElement(byTestId(id));
  const row = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));
  const visibleRows = () =>
    driver.executeScript(
      'return [...document.querySelectorAll("[data-testid=file-tree-row]")].map((row) => row.dataset.path)',
    );
  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const rootVariables = () =>
    driver.executeScript(`
      const root = document.documentElement;
      return { dark: root.classList.contains('dark'), theme: root.dataset.theme,
               canvas: root.style.getPropertyValue('--color-canvas'),
               colorScheme: root.style.getPropertyValue('color-scheme'),
               background: getComputedStyle(document.querySelector('main').parentElement).backgroundColor };`);

  async function openFolder(path) {
    app.queueDialog(path);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(byTestId('file-tree')), 10000);
  }

  async function openDocument(path, headingText) {
    await row(path).click();
    await waitForNote(driver, path, { heading: headingText, timeout: 10000 });
  }

  before(async () => {
    folder = makeFixture({ ...FIXTURE, 'big.md': `# Big\n\n${'x'.repeat(21 * 1024 * 1024)}` });
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
  });

  after(async () => {
    if (app) await app.close();
  });

  it('starts with an empty workspace, the welcome card and the connected footer', async () => {
    await app.waitForStatus('ready');
    const status = await find('backend-status');
    assert.match(await status.getText(), /已连接$/);
    assert.equal(await status.findElement(By.css('i')).getAttribute('class'), 'size-1.5 rounded-full bg-emerald-500');
    assert.equal(await find('footer-count').getText(), 'Orvane 0.1.0');
    assert.equal(await find('workspace-title').getAttribute('textContent'), '文件');
    const body = await driver.findElement(By.css('body')).getText();
    for (const text of ['尚未打开工作区', '欢迎使用 Orvane', '一个轻量、本地优先的 Markdown 文件浏览器。', '打开文档后显示相关信息']) {
      assert.ok(body.includes(text), `missing ${text}`);
    }
    await app.screenshot('page-welcome-light');
  });

  it('opens a folder through the dialog and expands and collapses folders', async () => {
    await openFolder(folder);
    assert.equal(await find('footer-count').getText(), '5 个 Markdown 文件');
    assert.match(await find('workspace-title').getAttribute('textContent'), /^orvane-fixture-/);
    assert.equal(await find('workspace-title').getCssValue('text-transform'), 'uppercase');
    assert.deepEqual(await visibleRows(), ['docs', 'docs/deep', 'docs/intro.md', 'big.md', 'guide.md', 'plain.md']);
    await row('docs/deep').click();
    assert.deepEqual((await visibleRows()).slice(0, 4), ['docs', 'docs/deep', 'docs/deep/inner.md', 'docs/intro.md']);
    await row('docs').click();
    assert.deepEqual(await visibleRows(), ['docs', 'big.md', 'guide.md', 'plain.md']);
    await row('docs').click();
    assert.deepEqual((await visibleRows()).slice(0, 3), ['docs', 'docs/deep', 'docs/intro.md']);
  });

  it('renders a document without loading the diagram library, and keeps links on the page', async () => {
    await openDocument('plain.md', 'Plain');
    // The diagram library is a chunk of its own that the main module only imports on demand.
    const mainModule = readFileSync(
      join(repoRoot, 'ui/dist/assets', basename(await driver.executeScript('return document.querySelector("script[type=module]").src'))),
      'utf8',
    );
    assert.match(mainModule, /import\("\.\/mermaid\.core-[\w-]+\.js"\)/);
    assert.doesNotMatch(mainModule, /flowchart-v2/);
    assert.equal((await driver.findElements(By.css('.markdown-diagram'))).length, 0);
    assert.ok((await row('plain.md').getAttribute('class')).includes('bg-primary/15'));

    await driver.findElement(By.linkText('Elsewhere')).click();
    await driver.findElement(By.linkText('site')).click();
    await driver.wait(async () => app.externallyOpened().length === 1, 5000);
    assert.equal(await driver.getCurrentUrl(), 'orvane://localhost/index.html');
    assert.deepEqual(app.externallyOpened(), ['https://example.org/docs']);
    assert.equal(await driver.findElement(By.css('article h1')).getText(), 'Plain');
  });

  it('renders every feature of a rich document', async () => {
    await openDocument('guide.md', 'Guide');
    const article = await driver.findElement(By.css('article.markdown-body'));
    assert.equal(await article.findElement(By.css('table td')).getText(), 'one');
    assert.equal(await article.findElement(By.css('.contains-task-list input[type="checkbox"]')).isSelected(), true);
    assert.equal(await article.findElement(By.css('del')).getText(), 'old');
    assert.match(await article.findElement(By.css('section[data-footnotes] li')).getText(), /The footnote text\./);
    assert.ok((await article.findElements(By.css('.katex'))).length >= 2);
    assert.equal((await article.findElements(By.css('.katex-display'))).length, 1);
    assert.equal(await article.findElement(By.css('code.hljs .hljs-keyword')).getText(), 'const');
    const svg = await driver.wait(until.elementLocated(By.css('article pre > .markdown-diagram svg')), 15000);
    assert.match(await svg.getAttribute('id'), /^mermaid-/);
    assert.equal(await driver.findElement(By.css('.markdown-diagram')).getAttribute('aria-label'), 'Mermaid 图表');
    const codeColours = await driver.executeScript(
      'const pre = document.querySelector("article pre"); return getComputedStyle(pre).backgroundColor;',
    );
    assert.equal(codeColours, 'rgb(22, 24, 29)');
    await app.screenshot('page-document-light');
  });

  it('follows table-of-contents entries to their headings, including one called root', async () => {
    const toc = await driver.findElement(By.css('[data-testid="side-panel"] nav'));
    const ids = await driver.executeScript(
      'return [...document.querySelectorAll("nav[aria-label=\\"文章目录\\"] a")].map((a) => a.getAttribute("href"))',
    );
    assert.deepEqual(ids, ['#guide', '#table', '#tasks', '#maths', '#code', '#diagram', '#root', '#last']);
    const headingIds = await driver.executeScript('return [...document.querySelectorAll("article h1, article h2")].map((h) => h.id)');
    assert.deepEqual(headingIds, ['guide', 'table', 'tasks', 'maths', 'code', 'diagram', 'root', 'last', 'footnotes']);

    await toc.findElement(By.css('a[href="#root"]')).click();
    const landed = await driver.executeScript(`
      const heading = document.querySelector('article [id="root"]');
      const column = heading.closest('section');
      return { offset: heading.getBoundingClientRect().top - column.getBoundingClientRect().top,
               scrolled: column.scrollTop, mountHeight: document.getElementById('root').offsetHeight,
               headingWidth: heading.offsetWidth, url: location.href,
               pageScroll: document.scrollingElement.scrollTop,
               headerTop: document.querySelector('header').getBoundingClientRect().top };`);
    assert.ok(landed.scrolled > 0, 'the document column should scroll');
    assert.ok(Math.abs(landed.offset - 24) <= 2, `the heading should stop 24px below the top, got ${landed.offset}`);
    assert.equal(landed.url, 'orvane://localhost/index.html');
    // Only the document column scrolls; the shell stays in place.
    assert.equal(landed.pageScroll, 0);
    assert.equal(landed.headerTop, 0);
    // The mount element keeps the full window height and the heading is not stretched by #root's rules.
    assert.equal(landed.mountHeight, 800 - (await driver.executeScript('return outerHeight - innerHeight')));
    assert.ok(landed.headingWidth < 1000);
  });

  it('switches themes, restyles the page and keeps the choice across a reload', async () => {
    const light = await rootVariables();
    assert.deepEqual(light, {
      dark: false,
      theme: 'orvane-light',
      canvas: '250 250 250',
      colorScheme: 'light',
      background: 'rgb(250, 250, 250)',
    });
    await byLabel('选择主题').click();
    const menu = await find('theme-menu');
    const names = await driver.executeScript(
      'return [...document.querySelectorAll("[data-testid=theme-option]")].map((row) => row.dataset.themeId)',
    );
    assert.deepEqual(names, ['orvane-light', 'orvane-dark', 'orvane-sepia', 'orvane-midnight']);
    await menu.findElement(By.css('[data-theme-id="orvane-midnight"]')).click();
    assert.deepEqual(await rootVariables(), {
      dark: true,
      theme: 'orvane-midnight',
      canvas: '10 18 32',
      colorScheme: 'dark',
      background: 'rgb(10, 18, 32)',
    });
    assert.match(await menu.getText(), /当前：Midnight Blue/);
    await byLabel('选择主题').click();
    await driver.sleep(300); // let the colour transitions settle for the picture
    await app.screenshot('page-document-dark');

    await app.reload();
    await app.waitForStatus('ready');
    assert.equal((await rootVariables()).theme, 'orvane-midnight');
    assert.equal(await driver.executeScript('return localStorage.getItem("orvane.theme.id")'), 'orvane-midnight');
    await app.screenshot('page-welcome-dark');
  });

  it('shows the exact message of a document that is too large in the welcome card', async () => {
    await openFolder(folder);
    await row('big.md').click();
    const error = await driver.wait(until.elementLocated(byTestId('welcome-error')), 10000);
    assert.equal(await error.getText(), TOO_LARGE_MESSAGE);
    assert.equal(await error.getCssValue('color'), 'rgb(252, 165, 165)');
    await app.screenshot('page-error-dark');
    await byLabel('选择主题').click();
    await find('theme-menu').findElement(By.css('[data-theme-id="orvane-light"]')).click();
    assert.equal(await error.getCssValue('color'), 'rgb(220, 38, 38)');
    await byLabel('选择主题').click();
  });

  it('hides the side panel below 1024 px and gives its track to the centre column', async () => {
    const panel = await find('side-panel');
    assert.equal(await panel.isDisplayed(), true);
    await driver.manage().window().setRect({ width: 1000, height: 700 });
    await driver.wait(async () => !(await panel.isDisplayed()), 5000);
    const centreWidth = await driver.executeScript('return document.querySelector("main > section").offsetWidth');
    assert.equal(centreWidth, (await driver.executeScript('return innerWidth')) - 260);
    await app.screenshot('page-narrow');
    await driver.manage().window().setRect({ width: 1280, height: 800 });
  });

  it('shows the checking and browser-preview footer states when the bridge is slow or absent', async () => {
    // The built page is loaded again into a same-origin frame whose bridge is
    // replaced before its main module runs.
    const states = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const script = document.querySelector('script[type=module]').src;
      const sheet = document.querySelector('link[rel=stylesheet]').href;
      const load = (bridge) => new Promise((resolve) => {
        const frame = document.createElement('iframe');
        frame.style.cssText = 'width:1200px;height:700px';
        document.body.appendChild(frame);
        if (bridge) frame.contentWindow.__ORVANE_IPC__ = bridge;
        const doc = frame.contentDocument;
        doc.open();
        doc.write('<!doctype html><html><head><link rel="stylesheet" href="' + sheet + '"><script type="module" src="' +
          script + '"></scr' + 'ipt></head><body><div id="root"></div></body></html>');
        doc.close();
        const poll = () => {
          const status = frame.contentDocument.querySelector('[data-testid=backend-status]');
          if (!status) return setTimeout(poll, 50);
          setTimeout(() => {
            const latest = frame.contentDocument.querySelector('[data-testid=backend-status]');
            const options = frame.contentDocument.querySelector('button[aria-label="选择主题"]');
            options.click();
            setTimeout(() => resolve({
              status: latest.dataset.status,
              text: latest.textContent,
              dot: latest.querySelector('i').className,
              themes: frame.contentDocument.querySelectorAll('[data-testid=theme-option]').length,
            }), 100);
            setTimeout(() => frame.remove(), 200);
          }, 500);
        };
        poll();
      });
      (async () => {
        const checking = await load({ invoke: () => new Promise(() => {}) });
        const absent = await load(null);
        done({ checking, absent });
      })();`);
    assert.deepEqual(states, {
      checking: { status: 'checking', text: '正在连接', dot: 'size-1.5 rounded-full bg-muted', themes: 4 },
      absent: { status: 'unavailable', text: '浏览器预览', dot: 'size-1.5 rounded-full bg-amber-500', themes: 4 },
    });
  });
});
