import type { ThemeDefinition } from '../ipc/types';
import { BUILT_IN_THEMES, THEME_STORAGE_KEY, formatRgb } from './themes';

/** Puts a theme on the html element: the dark class, color-scheme, data-theme and the seven variables. */
export function applyTheme(theme: ThemeDefinition): void {
  const root = document.documentElement;
  root.classList.toggle('dark', theme.appearance === 'dark');
  root.style.setProperty('color-scheme', theme.appearance);
  root.setAttribute('data-theme', theme.id);
  for (const [token, color] of Object.entries(theme.tokens)) {
    root.style.setProperty(`--color-${token}`, formatRgb(color));
  }
}

/** Reads the stored theme id, or null when storage is unavailable. */
export function readStoredThemeId(): string | null {
  try {
    return window.localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    return null;
  }
}

export function writeStoredThemeId(id: string): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, id);
  } catch {
    // Storage can be refused (quota, privacy mode); the choice then lasts for this page only.
  }
}

function prefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
}

/** The stored built-in theme, else the fallback for the system's colour preference. */
export function resolveInitialTheme(): ThemeDefinition {
  const storedId = readStoredThemeId();
  const stored = BUILT_IN_THEMES.find((theme) => theme.id === storedId);
  if (stored) return stored;
  return prefersDark() ? BUILT_IN_THEMES[1] : BUILT_IN_THEMES[0];
}
