import { create } from 'zustand';

import type { ThemeDefinition } from '../ipc/types';

export type BackendStatus = 'checking' | 'ready' | 'unavailable';

export interface ThemeState {
  theme: ThemeDefinition | null;
  availableThemes: ThemeDefinition[];
  backendStatus: BackendStatus;
  setBackendStatus: (status: BackendStatus) => void;
  loadThemes: () => Promise<void>;
}

export const useThemeStore = create<ThemeState>()((set) => ({
  theme: null,
  availableThemes: [],
  backendStatus: 'checking',
  setBackendStatus: (backendStatus) => set({ backendStatus }),
  loadThemes: async () => {},
}));
