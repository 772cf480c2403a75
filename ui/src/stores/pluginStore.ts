// The installed plugins as the page knows them. Actions never reject and
// change the list only after the back end has confirmed the change.
import { CircleCheck, Info, Lightbulb, NotebookPen, TriangleAlert, type LucideIcon } from 'lucide-react';
import { create } from 'zustand';

import { importPluginManifest, listPlugins, setPluginEnabled, uninstallPlugin } from '../ipc/commands';
import type { CalloutIcon, InstalledPlugin } from '../ipc/types';
import type { LoadState } from './workspaceStore';

export const PLUGIN_LOAD_FAILED = '无法读取插件列表';
export const PLUGIN_INSTALL_FAILED = '插件清单无效或无法安装';
export const PLUGIN_TOGGLE_FAILED = '无法更新插件状态';
export const PLUGIN_REMOVE_FAILED = '无法卸载插件';

export const CALLOUT_ICONS: Record<CalloutIcon, LucideIcon> = {
  info: Info,
  note: NotebookPen,
  tip: Lightbulb,
  success: CircleCheck,
  warning: TriangleAlert,
};

/**
 * `list` without any entry of `entry`'s id, plus `entry`, sorted by name with
 * the web view's locale comparison. The sort is stable, so equal names keep
 * their order.
 */
export function mergeInstalledPlugin(list: readonly InstalledPlugin[], entry: InstalledPlugin): InstalledPlugin[] {
  const merged = list.filter((plugin) => plugin.manifest.id !== entry.manifest.id);
  merged.push(entry);
  return merged.sort((left, right) => left.manifest.name.localeCompare(right.manifest.name));
}

export interface PluginState {
  plugins: InstalledPlugin[];
  status: LoadState;
  error: string | null;
  load: () => Promise<void>;
  install: () => Promise<void>;
  toggle: (pluginId: string, enabled: boolean) => Promise<void>;
  remove: (pluginId: string) => Promise<void>;
}

export const usePluginStore = create<PluginState>()((set) => ({
  plugins: [],
  status: 'idle',
  error: null,

  load: async () => {
    set({ status: 'loading', error: null });
    try {
      const plugins = await listPlugins();
      set({ plugins, status: 'ready' });
    } catch {
      set({ status: 'error', error: PLUGIN_LOAD_FAILED });
    }
  },

  install: async () => {
    set({ error: null });
    try {
      const entry = await importPluginManifest();
      if (entry) set((state) => ({ plugins: mergeInstalledPlugin(state.plugins, entry) }));
    } catch {
      set({ error: PLUGIN_INSTALL_FAILED });
    }
  },

  // Each answer applies to the list current when it arrives, so overlapping
  // actions compose by id and the last answer of one plugin wins.
  toggle: async (pluginId, enabled) => {
    set({ error: null });
    try {
      await setPluginEnabled(pluginId, enabled);
      set((state) => ({
        plugins: state.plugins.map((plugin) => (plugin.manifest.id === pluginId ? { ...plugin, enabled } : plugin)),
      }));
    } catch {
      set({ error: PLUGIN_TOGGLE_FAILED });
    }
  },

  remove: async (pluginId) => {
    set({ error: null });
    try {
      await uninstallPlugin(pluginId);
      set((state) => ({ plugins: state.plugins.filter((plugin) => plugin.manifest.id !== pluginId) }));
    } catch {
      set({ error: PLUGIN_REMOVE_FAILED });
    }
  },
}));
