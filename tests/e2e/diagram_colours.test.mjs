// The text of drawn diagrams in the application window, in the light and the
// dark theme: the labels of an event model, HTML inside the drawing that
// mermaid gives no colour of its own, stand out from the boxes they sit in
// rather than taking the code block's light text; a flowchart's labels keep
// the colours mermaid gives them; a diagram that fails keeps its red text.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { launchApp, makeFixture } from './lib/app.mjs';

const EVENT_MODEL = '```mermaid\neventmodeling\ntf 01 ui CartUI\ntf 02 cmd AddItem\ntf 03 evt ItemAdded\n```';
const FLOWCHART = '```mermaid\nflowchart LR\n  A[Flow start] --> B{Flow check}\n  B -->|flow yes| C[Flow done]\n```';
const BROKEN = '```mermaid\nflowchart LR\n  Broken -->\n```';

// What comes before the diagrams differs between the notes, so that each
// note's diagrams are told apart by its heading alone.
const NOTES = {
  'model.md': `# Model\n\n${EVENT_MODEL}\n`,
  'mixed.md': `# Mixed\n\nA flowchart first.\n\n${FLOWCHART}\n\nThen the model.\n\n${EVENT_MODEL}\n\nAnd one that fails.\n\n${BROKEN}\n`,
};

// The text colour of mermaid's theme for the page's: "default" for a light
// one, "dark" for a dark one; its flowchart labels carry it as their own.
const THEME_TEXT = { light: 'rgb(51, 51, 51)', dark: 'rgb(204, 204, 204)' };

/**
 * Every label of the shown diagrams, with the colour its text is drawn in and
 * the fill of the box behind it, as the engine computes them; and the colour
 * of every failed diagram's text.
 */
const LABELS = `
  const article = document.querySelector('article.markdown-body');
  const labels = [];
  for (const box of article.querySelectorAll('.markdown-diagram svg .em-box')) {
    const label = box.querySelector('foreignObject span');
    labels.push({ kind: 'event model', text: label.textContent, color: getComputedStyle(label).color,
                  fill: getComputedStyle(box.querySelector('rect')).fill });
  }
  for (const node of article.querySelectorAll('.markdown-diagram svg .node')) {
    const label = node.querySelector('.nodeLabel');
    labels.push({ kind: 'flowchart', text: label.textContent, color: getComputedStyle(label).color,
                  fill: getComputedStyle(node.querySelector('rect, polygon')).fill });
  }
  return { labels, errors: [...article.querySelectorAll('.markdown-diagram-error')].map((error) => getComputedStyle(error).color) };
`;

/** The channels of an rgb() or rgba() colour text. */
function channels(color) {
  const match = /^rgba?\((\d+(?:\.\d+)?), (\d+(?:\.\d+)?), (\d+(?:\.\d+)?)/.exec(color);
  assert.ok(match, `a colour the engine wrote: ${color}`);
  return match.slice(1, 4).map(Number);
}

/** The relative luminance of a colour, as the web's contrast rules define it. */
function luminance(color) {
  const [red, green, blue] = channels(color).map((value) => {
    const share = value / 255;
    return share <= 0.03928 ? share / 12.92 : ((share + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

/** The contrast ratio of two colours, from 1 (alike) to 21 (black on white). */
function contrast(first, second) {
  const [lighter, darker] = [luminance(first), luminance(second)].sort((left, right) => right - left);
  return (lighter + 0.05) / (darker + 0.05);
}

describe('the text of drawn diagrams in the application window', () => {
  let app;
  let driver;

  /** Opens the note and waits until its heading is shown and each of its diagrams is drawn or has failed. */
  async function openDrawn(path, title, diagrams) {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)).click();
    await driver.wait(
      () =>
        driver.executeScript(
          `const article = document.querySelector('article.markdown-body');
           if (article?.querySelector('h1')?.textContent !== arguments[0]) return false;
           const drawn = article.querySelectorAll('.markdown-diagram > svg').length;
           return drawn + article.querySelectorAll('.markdown-diagram-error').length === arguments[1];`,
          title,
          diagrams,
        ),
      30000,
    );
    return driver.executeScript(LABELS);
  }

  async function selectTheme(id) {
    const menuButton = () => driver.findElement(By.css('button[aria-label="选择主题"]'));
    await menuButton().click();
    await driver.findElement(By.css(`[data-testid="theme-menu"] [data-theme-id="${id}"]`)).click();
    await menuButton().click();
    await driver.wait(() => driver.executeScript('return document.documentElement.dataset.theme').then((theme) => theme === id), 5000);
  }

  before(async () => {
    app = await launchApp();
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1200, height: 900 });
    await app.waitForStatus('ready');
    app.queueDialog(makeFixture(NOTES));
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="model.md"]')), 10000);
  });

  after(async () => {
    await app?.close();
  });

  for (const [appearance, themeId] of [
    ['light', 'orvane-light'],
    ['dark', 'orvane-dark'],
  ]) {
    it(`draws every label so that it stands out from its box, in the ${appearance} theme`, async () => {
      await selectTheme(themeId);
      const model = await openDrawn('model.md', 'Model', 1);
      assert.deepEqual(
        model.labels.map(({ text }) => text),
        ['CartUI', 'AddItem', 'ItemAdded'],
      );
      const mixed = await openDrawn('mixed.md', 'Mixed', 3);
      await app.screenshot(`diagram-colours-${appearance}`);
      const labels = [...model.labels, ...mixed.labels];
      assert.deepEqual(
        mixed.labels.map(({ kind, text }) => `${kind}: ${text}`),
        ['event model: CartUI', 'event model: AddItem', 'event model: ItemAdded', 'flowchart: Flow start', 'flowchart: Flow check', 'flowchart: Flow done'],
      );
      for (const label of labels) {
        const ratio = contrast(label.color, label.fill);
        const shown = `${label.kind} label ${label.text}: ${label.color} on ${label.fill}, contrast ${ratio.toFixed(2)}`;
        assert.equal(label.color, THEME_TEXT[appearance], shown);
        // Mermaid's dark theme puts its light text on an event box of middle
        // brightness; what is checked here is that no label sinks into its box.
        assert.ok(ratio >= 3, shown);
      }
      assert.deepEqual(mixed.errors, ['rgb(252, 165, 165)']);
    });
  }
});
