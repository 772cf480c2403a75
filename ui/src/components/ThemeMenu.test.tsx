import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { ThemeDefinition } from '../ipc/types';
import { BUILT_IN_THEMES, THEME_STORAGE_KEY } from '../theme/themes';

const importThemeFile = vi.hoisted(() => vi.fn());
vi.mock('../ipc/commands', () => ({ importThemeFile, listCustomThemes: vi.fn() }));

const { useThemeStore } = await import('../stores/themeStore');
const { ThemeMenu } = await import('./ThemeMenu');

const FOREST: ThemeDefinition = { ...BUILT_IN_THEMES[1], id: 'forest', name: 'Forest' };

function openMenu() {
  render(<ThemeMenu />);
  fireEvent.click(screen.getByRole('button', { name: '选择主题' }));
}

async function pressImport() {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: '导入 JSON 主题' }));
  });
}

beforeEach(() => {
  localStorage.clear();
  importThemeFile.mockReset();
  useThemeStore.setState({ theme: BUILT_IN_THEMES[0], availableThemes: [...BUILT_IN_THEMES, FOREST] });
});
afterEach(cleanup);

describe('ThemeMenu', () => {
  it('lists the themes with appearance and a check on the current one, and stays open after a choice', () => {
    openMenu();
    const rows = screen.getAllByTestId('theme-option');
    expect(rows.map((row) => row.textContent)).toEqual([
      'Orvane Light浅色',
      'Orvane Dark深色',
      'Paper Sepia浅色',
      'Midnight Blue深色',
      'Forest深色',
    ]);
    expect(rows[0].querySelector('svg.text-primary')).not.toBeNull();
    expect((rows[2].firstElementChild as HTMLElement).style.backgroundColor).toBe('rgb(161, 98, 7)');
    expect(screen.getByText('当前：Orvane Light')).toBeTruthy();
    fireEvent.click(rows[2]);
    expect(screen.getByText('当前：Paper Sepia')).toBeTruthy();
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('orvane-sepia');
    expect(screen.getAllByTestId('theme-option')[2].querySelector('svg.text-primary')).not.toBeNull();
  });

  it('registers, applies and remembers an imported theme', async () => {
    const imported = { ...FOREST, name: 'Forest again' };
    importThemeFile.mockResolvedValue(imported);
    openMenu();
    await pressImport();
    expect(useThemeStore.getState().availableThemes.at(-1)).toBe(imported);
    expect(useThemeStore.getState().availableThemes.filter((theme) => theme.id === 'forest')).toHaveLength(1);
    expect(useThemeStore.getState().theme).toBe(imported);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('forest');
  });

  it('shows the fixed failure text whatever the import rejected with, and clears it on the next try', async () => {
    importThemeFile.mockRejectedValue({ code: 'INVALID_THEME', message: 'tokens.canvas: expected an array' });
    openMenu();
    await pressImport();
    expect(screen.getByText('主题文件无效或无法安装')).toBeTruthy();
    expect(screen.queryByText(/tokens\.canvas/)).toBeNull();
    expect(useThemeStore.getState().theme).toBe(BUILT_IN_THEMES[0]);
    importThemeFile.mockResolvedValue(null);
    await pressImport();
    expect(screen.queryByText('主题文件无效或无法安装')).toBeNull();
  });
});
