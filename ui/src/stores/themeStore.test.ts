import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { ThemeDefinition } from '../ipc/types';
import { BUILT_IN_THEMES, THEME_STORAGE_KEY } from '../theme/themes';

const listCustomThemes = vi.hoisted(() => vi.fn());
vi.mock('../ipc/commands', () => ({ listCustomThemes }));

const { useThemeStore } = await import('./themeStore');

const LIGHT = BUILT_IN_THEMES[0];
const FOREST: ThemeDefinition = {
  schemaVersion: 1,
  id: 'forest',
  name: 'Forest',
  appearance: 'dark',
  tokens: { ...BUILT_IN_THEMES[1].tokens, primary: [0, 128, 64] },
};

beforeEach(() => {
  localStorage.clear();
  listCustomThemes.mockReset();
  useThemeStore.setState({ theme: LIGHT, availableThemes: [...BUILT_IN_THEMES], backendStatus: 'checking' });
  document.documentElement.removeAttribute('data-theme');
});

describe('loadThemes', () => {
  it('appends the custom themes and switches to a stored custom theme', async () => {
    localStorage.setItem(THEME_STORAGE_KEY, 'forest');
    listCustomThemes.mockResolvedValue([FOREST]);
    await useThemeStore.getState().loadThemes();
    const state = useThemeStore.getState();
    expect(state.availableThemes.map((theme) => theme.id)).toEqual([...BUILT_IN_THEMES.map((theme) => theme.id), 'forest']);
    expect(state.theme).toBe(FOREST);
    expect(document.documentElement.dataset.theme).toBe('forest');
  });

  it('keeps the current theme and the stored id when the stored theme is gone', async () => {
    localStorage.setItem(THEME_STORAGE_KEY, 'gone');
    listCustomThemes.mockResolvedValue([FOREST]);
    await useThemeStore.getState().loadThemes();
    expect(useThemeStore.getState().theme).toBe(LIGHT);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('gone');
  });

  it('offers only the built-in themes and applies nothing when listing fails', async () => {
    useThemeStore.setState({ availableThemes: [...BUILT_IN_THEMES, FOREST] });
    listCustomThemes.mockRejectedValue({ code: 'X', message: 'broken' });
    await expect(useThemeStore.getState().loadThemes()).resolves.toBeUndefined();
    expect(useThemeStore.getState().availableThemes).toEqual(BUILT_IN_THEMES);
    expect(useThemeStore.getState().theme).toBe(LIGHT);
    expect(document.documentElement.dataset.theme).toBeUndefined();
  });
});

describe('selectTheme', () => {
  it('applies, stores and sets the theme', () => {
    useThemeStore.getState().selectTheme('orvane-midnight');
    expect(useThemeStore.getState().theme.id).toBe('orvane-midnight');
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('orvane-midnight');
    expect(document.documentElement.dataset.theme).toBe('orvane-midnight');
  });

  it('does nothing for an id that is not offered', () => {
    useThemeStore.getState().selectTheme('forest');
    expect(useThemeStore.getState().theme).toBe(LIGHT);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBeNull();
  });
});

describe('registerTheme', () => {
  it('moves a re-imported theme to the end without applying it', () => {
    const other = { ...FOREST, id: 'other', name: 'Other' };
    useThemeStore.getState().registerTheme(FOREST);
    useThemeStore.getState().registerTheme(other);
    const renamed = { ...FOREST, name: 'Forest 2' };
    useThemeStore.getState().registerTheme(renamed);
    const ids = useThemeStore.getState().availableThemes.map((theme) => theme.name);
    expect(ids.slice(-2)).toEqual(['Other', 'Forest 2']);
    expect(useThemeStore.getState().theme).toBe(LIGHT);
    expect(document.documentElement.dataset.theme).toBeUndefined();
  });
});
