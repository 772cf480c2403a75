import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { InstalledPlugin } from '../ipc/types';

vi.mock('../ipc/commands', () => ({
  listPlugins: vi.fn(),
  importPluginManifest: vi.fn(),
  setPluginEnabled: vi.fn(),
  uninstallPlugin: vi.fn(),
}));

const commands = await import('../ipc/commands');
const { mergeInstalledPlugin, usePluginStore } = await import('./pluginStore');

function plugin(id: string, name: string, enabled = true): InstalledPlugin {
  return {
    manifest: {
      schemaVersion: 1,
      id,
      name,
      version: '1.0.0',
      description: null,
      author: null,
      contributes: { callouts: [] },
    },
    enabled,
  };
}

const ids = (list: InstalledPlugin[]) => list.map((entry) => `${entry.manifest.id}:${entry.enabled}`);

beforeEach(() => {
  vi.resetAllMocks();
  usePluginStore.setState({ plugins: [], status: 'idle', error: null });
});

describe('mergeInstalledPlugin', () => {
  it('replaces an entry of the same id and sorts by name with a stable locale sort', () => {
    const list = [plugin('b1', 'beta'), plugin('a', 'Alpha'), plugin('b2', 'beta'), plugin('z', 'Zed')];
    const merged = mergeInstalledPlugin(list, plugin('a', 'Éclair', false));
    expect(ids(merged)).toEqual(['b1:true', 'b2:true', 'a:false', 'z:true']);
    expect(ids(list)).toEqual(['b1:true', 'a:true', 'b2:true', 'z:true']);
  });

  it('orders by locale comparison, not by code point', () => {
    expect(ids(mergeInstalledPlugin([plugin('z', 'zeta')], plugin('e', 'Éclair')))).toEqual(['e:true', 'z:true']);
  });
});

describe('usePluginStore', () => {
  it('loads the list in the order received', async () => {
    vi.mocked(commands.listPlugins).mockResolvedValue([plugin('z', 'Zed'), plugin('a', 'Alpha')]);
    const loading = usePluginStore.getState().load();
    expect(usePluginStore.getState().status).toBe('loading');
    await loading;
    expect(usePluginStore.getState()).toMatchObject({ status: 'ready', error: null });
    expect(ids(usePluginStore.getState().plugins)).toEqual(['z:true', 'a:true']);
  });

  it('keeps the previous list when loading fails', async () => {
    usePluginStore.setState({ plugins: [plugin('a', 'A')], status: 'ready' });
    vi.mocked(commands.listPlugins).mockRejectedValue({ code: 'IO', message: 'disk' });
    await usePluginStore.getState().load();
    expect(usePluginStore.getState()).toMatchObject({ status: 'error', error: '无法读取插件列表' });
    expect(ids(usePluginStore.getState().plugins)).toEqual(['a:true']);
  });

  it('merges an installed manifest, does nothing on cancel and shows the fixed text on failure', async () => {
    usePluginStore.setState({ plugins: [plugin('b', 'Beta', false)], status: 'ready', error: 'old' });
    vi.mocked(commands.importPluginManifest).mockResolvedValueOnce(plugin('b', 'Beta'));
    await usePluginStore.getState().install();
    expect(ids(usePluginStore.getState().plugins)).toEqual(['b:true']);
    expect(usePluginStore.getState().error).toBeNull();

    vi.mocked(commands.importPluginManifest).mockResolvedValueOnce(null);
    await usePluginStore.getState().install();
    expect(ids(usePluginStore.getState().plugins)).toEqual(['b:true']);
    expect(usePluginStore.getState().error).toBeNull();

    vi.mocked(commands.importPluginManifest).mockRejectedValueOnce({ code: 'PLUGIN_INVALID', message: 'bad' });
    await usePluginStore.getState().install();
    expect(usePluginStore.getState()).toMatchObject({ error: '插件清单无效或无法安装', status: 'ready' });
    expect(ids(usePluginStore.getState().plugins)).toEqual(['b:true']);
  });

  it('moves a switch only after the back end confirms', async () => {
    usePluginStore.setState({ plugins: [plugin('a', 'A'), plugin('b', 'B')] });
    let confirm!: (value: null) => void;
    vi.mocked(commands.setPluginEnabled).mockReturnValueOnce(new Promise((resolve) => (confirm = resolve)));
    const toggling = usePluginStore.getState().toggle('a', false);
    expect(ids(usePluginStore.getState().plugins)).toEqual(['a:true', 'b:true']);
    confirm(null);
    await toggling;
    expect(commands.setPluginEnabled).toHaveBeenCalledWith('a', false);
    expect(ids(usePluginStore.getState().plugins)).toEqual(['a:false', 'b:true']);

    vi.mocked(commands.setPluginEnabled).mockRejectedValueOnce('denied');
    await usePluginStore.getState().toggle('b', false);
    expect(usePluginStore.getState().error).toBe('无法更新插件状态');
    expect(ids(usePluginStore.getState().plugins)).toEqual(['a:false', 'b:true']);
  });

  it('applies each answer to the list current when it arrives', async () => {
    usePluginStore.setState({ plugins: [plugin('a', 'A'), plugin('b', 'B')] });
    let confirmToggle!: (value: null) => void;
    vi.mocked(commands.setPluginEnabled).mockReturnValueOnce(new Promise((resolve) => (confirmToggle = resolve)));
    vi.mocked(commands.uninstallPlugin).mockResolvedValueOnce(null);
    const toggling = usePluginStore.getState().toggle('a', false);
    await usePluginStore.getState().remove('b');
    confirmToggle(null);
    await toggling;
    expect(ids(usePluginStore.getState().plugins)).toEqual(['a:false']);
  });

  it('removes by id, and keeps the list when uninstalling fails', async () => {
    usePluginStore.setState({ plugins: [plugin('a', 'A'), plugin('b', 'B')] });
    vi.mocked(commands.uninstallPlugin).mockResolvedValueOnce(null);
    await usePluginStore.getState().remove('a');
    expect(commands.uninstallPlugin).toHaveBeenCalledWith('a');
    expect(ids(usePluginStore.getState().plugins)).toEqual(['b:true']);

    vi.mocked(commands.uninstallPlugin).mockRejectedValueOnce(new Error('x'));
    await usePluginStore.getState().remove('b');
    expect(usePluginStore.getState().error).toBe('无法卸载插件');
    expect(ids(usePluginStore.getState().plugins)).toEqual(['b:true']);
  });
});
