import { after, before, describe, it } from 'node:test';
import { execFileSync } from 'node:child_process';
import { By, until } from 'selenium-webdriver';
import { launchApp, makeFixture } from './lib/app.mjs';

const flow = (n) => `\`\`\`mermaid\nflowchart TD\n  A${n}[Start ${n}] --> B${n}{Is it ${n}?}\n  B${n} -->|Yes| C${n}[OK]\n  C${n} --> D${n}[Rethink]\n  D${n} --> B${n}\n  B${n} ---->|No| E${n}[End]\n\`\`\`\n\n`;
const para = (n) => `Paragraph ${n}: some words to read between the diagrams, long enough to wrap in the column.\n\n`;
const body = (from, count) => Array.from({ length: count }, (_, i) => para(from + i) + flow(from + i)).join('');
const NOTE = (k) => `# Diagrams\n\n${body(0, k)}## Interaction\n\nTARGET paragraph under the heading.\n\n${body(100, 30)}`;
const column = 'document.querySelector(\'[data-testid="document-column"]\')';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('scratch diagrams', () => {
  let app, driver;
  before(async () => {
    const folder = makeFixture({ 'n/flow6.md': NOTE(6), 'n/flow25.md': NOTE(25), 'n/other.md': '[[flow6#Interaction]] and [[flow25#Interaction]]\n' });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    await driver.manage().window().setRect({ width: 1200, height: 760 });
    app.queueDialog(`${folder}/n`);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="other.md"]')), 10000);
  });
  after(async () => app && app.close());
  for (const target of ['flow6', 'flow25']) it(target, async () => {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="other.md"]`)).click();
    const chip = await driver.wait(until.elementLocated(By.xpath(`//article//button[contains(@class,"wiki-link")][contains(.,"${target}")]`)), 10000);
    await chip.click();
    const samples = [];
    const t0 = Date.now();
    for (let i = 0; i < 40; i++) {
      await sleep(100);
      samples.push(await driver.executeScript(`const h=[...document.querySelectorAll('article h2')].find(e=>e.textContent.includes('Interaction')); const c=${column}; return h ? Math.round(h.getBoundingClientRect().top - c.getBoundingClientRect().top) + '/' + document.querySelectorAll('article .markdown-diagram svg').length : 'none'`));
    }
    console.log(target, samples.join(' '));
  });
});
