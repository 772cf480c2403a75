import { create } from 'zustand';

export interface PluginState {
  load: () => Promise<void>;
}

export const usePluginStore = create<PluginState>()(() => ({
  load: async () => {},
}));
