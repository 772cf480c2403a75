import { create } from 'zustand';

import { listCustomThemes } from '../ipc/commands';
import type { ThemeDefinition } from '../ipc/types';
import { applyTheme, readStoredThemeId, writeStoredThemeId } from '../theme/applyTheme';
import { initialTheme } from '../theme/initialTheme';
import { BUILT_IN_THEMES } from '../theme/themes';

export type BackendStatus = 'checking' | 'ready' | 'unavailable';

export interface ThemeState {
  theme: ThemeDefinition;
  availableThemes: ThemeDefinition[];
  backendStatus: BackendStatus;
  /** Lists the custom themes and switches to the stored one; never rejects. */
  loadThemes: () => Promise<void>;
  selectTheme: (id: string) => void;
  /** Adds a theme at the end of the menu (replacing one of the same id) without applying it. */
  registerTheme: (theme: ThemeDefinition) => void;
  setBackendStatus: (status: BackendStatus) => void;
}

export const useThemeStore = create<ThemeState>()((set, get) => ({
  theme: initialTheme,
  availableThemes: [...BUILT_IN_THEMES],
  backendStatus: 'checking',

  loadThemes: async () => {
    let customThemes: ThemeDefinition[];
    try {
      customThemes = await listCustomThemes();
    } catch {
      set({ availableThemes: [...BUILT_IN_THEMES] });
      return;
    }
    const availableThemes = [...BUILT_IN_THEMES, ...customThemes];
    const storedId = readStoredThemeId();
    const theme = availableThemes.find((candidate) => candidate.id === storedId) ?? get().theme;
    applyTheme(theme);
    set({ availableThemes, theme });
  },

  selectTheme: (id) => {
    const theme = get().availableThemes.find((candidate) => candidate.id === id);
    if (!theme) return;
    applyTheme(theme);
    writeStoredThemeId(theme.id);
    set({ theme });
  },

  registerTheme: (theme) => {
    set((state) => ({
      availableThemes: [...state.availableThemes.filter((candidate) => candidate.id !== theme.id), theme],
    }));
  },

  setBackendStatus: (backendStatus) => set({ backendStatus }),
}));
