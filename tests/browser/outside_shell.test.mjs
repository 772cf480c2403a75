// The built page opened as plain files in an ordinary browser: no bridge, so
// the back end counts as unavailable and every call is rejected by the
// engine itself.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './chromium.mjs';
import { serveDirectory } from './static_server.mjs';

const dist = join(dirname(fileURLToPath(import.meta.url)), '../../ui/dist');

describe('the page outside the shell', () => {
  let browser;
  let server;
  let page;
  const pageErrors = [];

  before(async () => {
    server = await serveDirectory(dist);
    browser = await launchChromium();
    page = await browser.newPage();
    page.on('pageerror', (error) => pageErrors.push(error));
    await page.goto(server.url);
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  it('ends unavailable without a bridge and without page errors', async () => {
    await page.locator('[data-testid="backend-status"][data-status="unavailable"]').waitFor({ timeout: 15000 });
    assert.equal(await page.evaluate(() => '__ORVANE_IPC__' in window), false);
    assert.deepEqual(pageErrors, []);
  });

  it('keeps the page language and title of the entry document', async () => {
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
    assert.equal(await page.title(), 'Orvane');
    assert.equal(await page.evaluate(() => document.querySelectorAll('script:not([src])').length), 0);
  });
});
