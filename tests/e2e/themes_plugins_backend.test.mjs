// The theme store and the plugin manager as the page reaches them: install a
// theme and a plugin from files anywhere on disk, list them, toggle and
// uninstall the plugin, and find the files in the application data folder.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchApp, makeFixture } from './lib/app.mjs';

const THEME = {
  id: 'ocean',
  name: '  Ocean  ',
  appearance: { dark: null },
  schemaVersion: 1,
  tokens: {
    canvas: [15, 23, 42],
    panel: [30, 41, 59],
    surface: [51, 65, 85],
    border: [71, 85, 105],
    primary: [56, 189, 248],
    muted: [148, 163, 184],
    foreground: [241, 245, 249],
  },
};

const PLUGIN = [
  1,
  'study-notes',
  'Study Notes',
  '1.2.0',
  'Callouts for study notes',
  'Orvane',
  { callouts: [{ id: 'exam', label: '考点', icon: 'warning', color: [239, 68, 68] }] },
];

describe('themes and plugins through the back end', () => {
  let app;
  let fixture;
  before(async () => {
    fixture = makeFixture({
      'picked/ocean theme.txt': JSON.stringify(THEME),
      'picked/notes.plugin': JSON.stringify(PLUGIN),
      'picked/broken.json': '{"schemaVersion": 1, "id": "x", "id": "x"}',
    });
    app = await launchApp();
    await app.waitForStatus('ready');
  });
  after(async () => {
    if (app) await app.close();
  });

  it('installs a theme from any file name and stores it as its id', async () => {
    assert.deepEqual(await app.invoke('list_custom_themes'), { ok: true, value: [] });
    const installed = await app.invoke('install_theme', { sourcePath: join(fixture, 'picked/ocean theme.txt') });
    const expected = {
      schemaVersion: 1,
      id: 'ocean',
      name: '  Ocean  ',
      appearance: 'dark',
      tokens: THEME.tokens,
    };
    assert.deepEqual(installed, { ok: true, value: expected });
    assert.deepEqual(await app.invoke('list_custom_themes'), { ok: true, value: [expected] });

    const stored = readFileSync(join(app.appDataDir, 'themes', 'ocean.json'), 'utf8');
    assert.equal(stored.split('\n').length, 43);
    assert.ok(stored.startsWith('{\n  "schemaVersion": 1,\n  "id": "ocean",\n'));
    assert.ok(stored.endsWith('\n  }\n}'));
  });

  it('answers a failed theme install with INVALID_THEME and the reader text', async () => {
    assert.deepEqual(await app.invoke('install_theme', { sourcePath: join(fixture, 'picked/broken.json') }), {
      ok: false,
      error: { code: 'INVALID_THEME', message: 'duplicate field `id` at line 1 column 36' },
    });
    assert.deepEqual(await app.invoke('install_theme', { sourcePath: join(fixture, 'missing.json') }), {
      ok: false,
      error: { code: 'INVALID_THEME', message: 'No such file or directory (os error 2)' },
    });
  });

  it('installs, disables, enables and uninstalls a plugin', async () => {
    const pluginsDir = join(app.appDataDir, 'plugins');
    const installed = await app.invoke('install_plugin', { sourcePath: join(fixture, 'picked/notes.plugin') });
    assert.equal(installed.ok, true);
    assert.deepEqual(installed.value, {
      manifest: {
        schemaVersion: 1,
        id: 'study-notes',
        name: 'Study Notes',
        version: '1.2.0',
        description: 'Callouts for study notes',
        author: 'Orvane',
        contributes: { callouts: [{ id: 'exam', label: '考点', icon: 'warning', color: [239, 68, 68] }] },
      },
      enabled: true,
    });
    assert.ok(existsSync(join(pluginsDir, 'study-notes.json')));
    assert.deepEqual(await app.invoke('list_plugins'), { ok: true, value: [installed.value] });

    assert.deepEqual(await app.invoke('set_plugin_enabled', { pluginId: 'study-notes', enabled: false }), {
      ok: true,
      value: null,
    });
    assert.equal(readFileSync(join(pluginsDir, 'preferences.json'), 'utf8'), '{\n  "schemaVersion": 1,\n  "enabled": []\n}');
    const listed = await app.invoke('list_plugins');
    assert.equal(listed.value[0].enabled, false);

    await app.invoke('set_plugin_enabled', { pluginId: 'study-notes', enabled: true });
    assert.equal((await app.invoke('list_plugins')).value[0].enabled, true);

    assert.deepEqual(await app.invoke('uninstall_plugin', { pluginId: 'study-notes' }), { ok: true, value: null });
    assert.equal(existsSync(join(pluginsDir, 'study-notes.json')), false);
    assert.deepEqual(await app.invoke('list_plugins'), { ok: true, value: [] });
  });

  it('refuses plugin ids that are not plain names before touching a file', async () => {
    assert.deepEqual(await app.invoke('uninstall_plugin', { pluginId: '../themes/ocean' }), {
      ok: false,
      error: { code: 'PLUGIN_ERROR', message: 'plugin id must contain lowercase letters, numbers, or hyphens' },
    });
    assert.ok(existsSync(join(app.appDataDir, 'themes', 'ocean.json')));
    assert.deepEqual(await app.invoke('set_plugin_enabled', { pluginId: 'preferences', enabled: true }), {
      ok: false,
      error: { code: 'PLUGIN_ERROR', message: 'plugin id is reserved' },
    });
  });
});
