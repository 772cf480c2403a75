import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { ThemeDefinition } from '../ipc/types';
import { applyTheme, resolveInitialTheme } from './applyTheme';
import { BUILT_IN_THEMES, THEME_STORAGE_KEY } from './themes';

const [LIGHT, DARK, SEPIA, MIDNIGHT] = BUILT_IN_THEMES;

function mockColourScheme(dark: boolean) {
  window.matchMedia = vi.fn((query: string) => ({ matches: dark && query === '(prefers-color-scheme: dark)' })) as never;
}

function resetRoot() {
  const root = document.documentElement;
  root.className = '';
  root.removeAttribute('style');
  root.removeAttribute('data-theme');
}

beforeEach(() => {
  localStorage.clear();
  resetRoot();
});
afterEach(resetRoot);

describe('applyTheme', () => {
  it('puts the dark class, color-scheme, data-theme and the seven variables on html', () => {
    applyTheme(DARK);
    const root = document.documentElement;
    expect(root.classList.contains('dark')).toBe(true);
    expect(root.style.getPropertyValue('color-scheme')).toBe('dark');
    expect(root.dataset.theme).toBe('orvane-dark');
    expect(
      ['canvas', 'panel', 'surface', 'border', 'primary', 'muted', 'foreground'].map((token) =>
        root.style.getPropertyValue(`--color-${token}`),
      ),
    ).toEqual(['24 24 27', '30 30 34', '39 39 42', '63 63 70', '139 92 246', '161 161 170', '244 244 245']);
  });

  it('replaces every variable and removes the dark class when switching to a light theme', () => {
    applyTheme(MIDNIGHT);
    applyTheme(SEPIA);
    const root = document.documentElement;
    expect(root.classList.contains('dark')).toBe(false);
    expect(root.style.getPropertyValue('color-scheme')).toBe('light');
    expect(root.style.getPropertyValue('--color-canvas')).toBe('246 240 225');
    expect(root.style.getPropertyValue('--color-primary')).toBe('161 98 7');
  });

  it('applies a custom theme and leaves other classes alone', () => {
    document.documentElement.classList.add('other');
    const custom: ThemeDefinition = { ...DARK, id: 'forest', name: 'Forest', tokens: { ...DARK.tokens, primary: [0, 128, 64] } };
    applyTheme(custom);
    expect(document.documentElement.className).toBe('other dark');
    expect(document.documentElement.style.getPropertyValue('--color-primary')).toBe('0 128 64');
  });
});

describe('resolveInitialTheme', () => {
  it.each([
    ['a stored built-in id wins over the system preference', 'orvane-sepia', true, SEPIA],
    ['a stored light id wins in dark mode', 'orvane-light', true, LIGHT],
    ['no id in dark mode gives the dark fallback', null, true, DARK],
    ['no id in light mode gives the light fallback', null, false, LIGHT],
    ['a custom id falls back to the system preference', 'forest', true, DARK],
    ['an unknown id falls back to light', 'nope', false, LIGHT],
  ])('%s', (_name, stored, dark, expected) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    mockColourScheme(dark);
    expect(resolveInitialTheme()).toBe(expected);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe(stored);
  });
});
