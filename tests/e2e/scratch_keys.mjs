import { after, before, describe, it } from 'node:test';
import { execFileSync } from 'node:child_process';
import { By, until } from 'selenium-webdriver';
import { launchApp, makeFixture } from './lib/app.mjs';

const para = (n) => `Paragraph ${n}: the quick brown fox jumps over the lazy dog, again and again, so that this paragraph wraps over a couple of lines in the column at most window sizes.\n\n`;
const prose = (n) => Array.from({ length: n }, (_, i) => para(i)).join('');
const column = 'document.querySelector(\'[data-testid="document-column"]\')';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xkey = (k) => execFileSync('xdotool', ['key', k]);

describe('scratch keys', () => {
  let app, driver;
  before(async () => {
    const folder = makeFixture({ 'n/p400.md': `# P\n\n${prose(400)}END LINE\n`, 'n/big.md': `# Big\n\n${prose(9000)}END LINE\n` });
    app = await launchApp();
    driver = app.driver;
    await app.waitForStatus('ready');
    app.queueDialog(`${folder}/n`);
    await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="file-tree-row"][data-path="p400.md"]')), 10000);
  });
  after(async () => app && app.close());
  for (const name of ['p400.md', 'big.md']) it(name, async () => {
    await driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${name}"]`)).click();
    await driver.wait(() => driver.executeScript(`const a=document.querySelector('article.markdown-body');return a&&a.getAttribute('aria-busy')==='false'&&a.textContent.includes('Paragraph 3')`), 30000);
    const p = await driver.findElement(By.xpath('//article//p[contains(.,"Paragraph 3:")]'));
    await p.click();
    const rect = await driver.executeScript('return [screenX, screenY, outerWidth, outerHeight]');
    console.log('win', rect);
    const xs = [];
    for (let i = 0; i < 40; i++) {
      xkey('Next');
      await sleep(400);
      xs.push(await driver.executeScript(`return Math.round(${column}.scrollTop)`));
    }
    console.log(name, 'pagedown', xs.join(' '), 'max', await driver.executeScript(`return ${column}.scrollHeight - ${column}.clientHeight`));
    xkey('End'); await sleep(1000);
    console.log('after End', await driver.executeScript(`return [${column}.scrollTop, ${column}.scrollHeight - ${column}.clientHeight, document.activeElement.tagName, document.activeElement.className]`));
    xkey('Home'); await sleep(1000);
    console.log('after Home', await driver.executeScript(`return ${column}.scrollTop`));
  });
});
