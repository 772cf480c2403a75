// The application starts, the page talks to the back end through the bridge,
// the shell's permission check and navigation rules hold, and closing the
// window ends the process cleanly.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { byTestId, launchApp } from './lib/app.mjs';

describe('the application window', () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    if (app) await app.close();
  });

  it('boots the embedded page and reports the back end ready', async () => {
    assert.equal(await app.driver.getCurrentUrl(), 'orvane://localhost/index.html');
    await app.waitForStatus('ready');
    assert.equal(await app.driver.getTitle(), 'Orvane');
    await app.screenshot('foundation-ready');
  });

  it('defines the bridge before any page script, fixed and not replaceable', async () => {
    const bridge = await app.driver.executeScript(`
      const descriptor = Object.getOwnPropertyDescriptor(window, '__ORVANE_IPC__');
      return { present: !!descriptor, writable: descriptor && descriptor.writable,
               configurable: descriptor && descriptor.configurable,
               frozen: descriptor && Object.isFrozen(descriptor.value) };`);
    assert.deepEqual(bridge, { present: true, writable: false, configurable: false, frozen: true });
  });

  it('answers commands and rejects with the shell texts', async () => {
    assert.deepEqual(await app.invoke('health_check', {}), { ok: true, value: true });
    assert.deepEqual(await app.invoke('health_check', [1, 2]), { ok: true, value: true });
    assert.deepEqual(await app.invoke('Health_check', {}), { ok: false, error: 'Command Health_check not found' });
    assert.deepEqual(await app.invoke('plugin:dialog|save', {}), {
      ok: false,
      error: 'Command plugin:dialog|save not allowed by ACL',
    });
    assert.deepEqual(await app.invoke('plugin:dialog|message', { message: 'x' }), {
      ok: false,
      error: 'Command plugin:dialog|message not allowed by ACL',
    });
    assert.deepEqual(await app.invoke('plugin:fs|read_file', {}), {
      ok: false,
      error: 'Command plugin:fs|read_file not allowed by ACL',
    });
  });

  it('answers the dialog open command from the scripted queue', async () => {
    app.queueDialog('/tmp/chosen folder');
    app.queueDialog(null);
    const options = { directory: true, multiple: false, title: '打开 Markdown 工作目录' };
    assert.deepEqual(await app.invoke('plugin:dialog|open', { options }), { ok: true, value: '/tmp/chosen folder' });
    assert.deepEqual(await app.invoke('plugin:dialog|open', { options }), { ok: true, value: null });
  });

  it('keeps the view on the page when links are clicked or windows opened', async () => {
    const { driver } = app;
    await driver.executeScript(`
      for (const [id, href, target] of [['rel', 'other.html', null], ['file', 'file:///etc/passwd', null],
                                        ['ext', 'https://example.org/page', '_blank']]) {
        const a = document.createElement('a');
        a.href = href; a.textContent = id; a.dataset.testid = 'probe-' + id;
        if (target) a.target = target;
        document.body.appendChild(a);
      }`);
    for (const id of ['rel', 'file', 'ext']) {
      await driver.findElement(byTestId(`probe-${id}`)).click();
    }
    const opened = await driver.executeScript('return window.open("https://example.org/popup") === null');
    await driver.sleep(300);
    assert.equal(await driver.getCurrentUrl(), 'orvane://localhost/index.html');
    assert.equal(opened, true);
    assert.deepEqual((await driver.getAllWindowHandles()).length, 1);
    assert.deepEqual(app.externallyOpened(), ['https://example.org/page']);
    await app.waitForStatus('ready');
  });

  it('ends the process with status 0 when the window closes', async () => {
    const status = await app.close();
    app = null;
    assert.equal(status, 0);
  });
});
