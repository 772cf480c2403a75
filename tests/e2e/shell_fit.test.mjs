// The shell fits what it holds, in the real window: a read that fails while a
// document is shown says so above that document, the header badge keeps its
// letter inside its square in light and dark themes, and below 1024 px the
// centre column takes the width the hidden side panel leaves. Screenshots
// land in tests/artifacts/.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { byTestId, launchApp, makeFixture } from './lib/app.mjs';

const MISSING = 'Markdown 文件不存在';

function longNote(title) {
  const parts = [`# ${title}`, ''];
  for (let i = 1; i <= 30; i += 1) parts.push(`## Part ${i}`, '', `Paragraph ${i}. ${'Words that fill the line. '.repeat(20)}`, '');
  return parts.join('\n');
}

const FIXTURE = {
  'alpha.md': longNote('Alpha'),
  'beta.md': '# Beta\n\nA short note.\n',
  'gamma.md': '# Gamma\n',
  'docs/delta.md': '# Delta\n',
};

describe('the shell fits what it holds', () => {
  let app;
  let driver;
  let folder;

  const byLabel = (label) => driver.findElement(By.css(`button[aria-label="${label}"]`));
  const row = (path) => driver.findElement(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`));
  const heading = () => driver.executeScript('return document.querySelector("article h1")?.textContent.trim() ?? null');
  const errorLine = () =>
    driver.executeScript(`
      const line = document.querySelector('[data-testid="document-column"] [role="alert"]');
      if (!line) return null;
      const column = document.querySelector('[data-testid="document-column"]').getBoundingClientRect();
      const r = line.getBoundingClientRect();
      return { text: line.textContent, inView: r.top >= column.top && r.bottom <= column.bottom && r.height > 0,
               colour: getComputedStyle(line).color };`);

  async function setWindow(width, height) {
    await driver.manage().window().setRect({ width, height });
    await driver.wait(async () => (await driver.executeScript('return outerWidth')) === width, 5000);
  }

  async function selectTheme(id) {
    await byLabel('选择主题').click();
    await driver.findElement(By.css(`[data-testid="theme-menu"] [data-theme-id="${id}"]`)).click();
    await byLabel('选择主题').click();
    await driver.wait(async () => (await driver.executeScript('return document.documentElement.dataset.theme')) === id, 5000);
    await driver.sleep(300); // let the colour transitions settle
  }

  before(async () => {
    folder = makeFixture(FIXTURE);
    app = await launchApp();
    driver = app.driver;
    await setWindow(1200, 760);
    await app.waitForStatus('ready');
    app.queueDialog(folder);
    await byLabel('打开 Markdown 工作目录').click();
    await driver.wait(until.elementLocated(byTestId('file-tree')), 30000);
  });

  after(async () => {
    if (app) await app.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('shows a failed read above the document it leaves on screen, and clears it with the next read', async () => {
    await row('alpha.md').click();
    await driver.wait(async () => (await heading()) === 'Alpha', 10000);
    assert.equal(await errorLine(), null);
    // Far down the note, where a line at the article's top would be out of sight.
    await driver.executeScript('document.querySelector(\'[data-testid="document-column"]\').scrollTop = 1500');

    rmSync(join(folder, 'alpha.md'));
    await row('alpha.md').click();
    await driver.wait(async () => (await errorLine()) !== null, 10000, 'no message for the deleted open note');
    const line = await errorLine();
    assert.equal(line.text, MISSING);
    assert.equal(line.inView, true, 'the message shows in the column even when the note is scrolled');
    assert.equal(line.colour, 'rgb(220, 38, 38)');
    assert.equal(await heading(), 'Alpha', 'the old document stays');
    assert.equal(await driver.findElements(byTestId('welcome-card')).then((found) => found.length), 0);
    // A heading jumped to stops below the message, not under it.
    await driver.findElement(By.css('nav[aria-label="文章目录"] a[href="#part-20"]')).click();
    const jump = await driver.executeScript(`
      const line = document.querySelector('[data-testid="document-column"] [role="alert"]').getBoundingClientRect();
      const heading = document.getElementById('part-20').getBoundingClientRect();
      return { gap: heading.top - line.bottom };`);
    assert.ok(jump.gap >= 20 && jump.gap <= 28, `the heading stops its margin below the message: ${JSON.stringify(jump)}`);
    await app.screenshot('shell-fit-deleted-note');

    await row('beta.md').click();
    await driver.wait(async () => (await heading()) === 'Beta', 10000);
    assert.equal(await errorLine(), null, 'a successful read clears the message');

    rmSync(folder, { recursive: true, force: true });
    await row('gamma.md').click();
    await driver.wait(async () => (await errorLine()) !== null, 10000, 'no message for a note of a deleted folder');
    assert.equal((await errorLine()).text, MISSING);
    assert.equal(await heading(), 'Beta', 'the old document stays');
    await selectTheme('orvane-dark');
    assert.equal((await errorLine()).colour, 'rgb(252, 165, 165)');
    await app.screenshot('shell-fit-deleted-folder-dark');
    await selectTheme('orvane-light');
  });

  for (const theme of ['orvane-light', 'orvane-dark', 'orvane-sepia', 'orvane-midnight']) {
    it(`keeps the header badge's letter inside its square beside the label in ${theme}`, async () => {
      await selectTheme(theme);
      const badge = await driver.executeScript(`
        const badge = document.querySelector('[data-testid="header-badge"]');
        const label = badge.nextElementSibling;
        const text = document.createRange();
        text.selectNodeContents(badge);
        const box = badge.getBoundingClientRect();
        const glyphs = text.getBoundingClientRect();
        const labelText = document.createRange();
        labelText.selectNodeContents(label);
        return { name: badge.getAttribute('aria-label'), text: badge.textContent, label: label.textContent,
                 box: [box.left, box.top, box.right, box.bottom], glyphs: [glyphs.left, glyphs.top, glyphs.right, glyphs.bottom],
                 labelLeft: labelText.getBoundingClientRect().left,
                 scrollWidth: badge.scrollWidth, clientWidth: badge.clientWidth };`);
      assert.deepEqual([badge.box[2] - badge.box[0], badge.box[3] - badge.box[1]], [28, 28]);
      assert.ok(badge.scrollWidth <= badge.clientWidth, JSON.stringify(badge));
      const [left, top, right, bottom] = badge.glyphs;
      assert.ok(
        left >= badge.box[0] && top >= badge.box[1] && right <= badge.box[2] && bottom <= badge.box[3],
        `the letter stays inside its square: ${JSON.stringify(badge)}`,
      );
      assert.ok(badge.labelLeft >= badge.box[2], `the label starts after the square: ${JSON.stringify(badge)}`);
      assert.equal(badge.name, 'Orvane', 'the name stays for assistive technology');
      assert.equal(badge.text, 'O');
      assert.equal(badge.label, 'Orvane Markdown');
      await app.screenshot(`shell-fit-header-${theme}`);
    });
  }

  it('gives the centre column the hidden side panel\'s width below 1024 px', async () => {
    await selectTheme('orvane-light');
    for (const [width, height] of [
      [900, 560],
      [760, 520],
    ]) {
      await setWindow(width, height);
      const layout = await driver.executeScript(`
        const centre = document.querySelector('main > section').getBoundingClientRect();
        const panel = document.querySelector('[data-testid="side-panel"]');
        return { innerWidth, centreLeft: centre.left, centreRight: centre.right,
                 panelShown: getComputedStyle(panel).display !== 'none' };`);
      assert.equal(layout.panelShown, false);
      assert.equal(layout.centreLeft, 260);
      assert.equal(layout.centreRight, layout.innerWidth, `the centre column reaches the right edge: ${JSON.stringify(layout)}`);
      await app.screenshot(`shell-fit-${width}x${height}`);
    }
  });

  it('keeps the side panel beside the centre column from 1024 px on', async () => {
    await setWindow(1200, 760);
    const layout = await driver.executeScript(`
      const centre = document.querySelector('main > section').getBoundingClientRect();
      const panel = document.querySelector('[data-testid="side-panel"]').getBoundingClientRect();
      return { innerWidth, centreRight: centre.right, panelLeft: panel.left, panelRight: panel.right, panelWidth: panel.width };`);
    assert.equal(layout.panelWidth, 220);
    assert.equal(layout.panelRight, layout.innerWidth);
    assert.equal(layout.centreRight, layout.panelLeft);
    assert.equal(await driver.findElement(byTestId('side-panel')).isDisplayed(), true);
    await app.screenshot('shell-fit-1200x760');
  });
});
