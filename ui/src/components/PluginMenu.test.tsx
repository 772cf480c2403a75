import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { InstalledPlugin } from '../ipc/types';
import { usePluginStore } from '../stores/pluginStore';
import { PluginMenu } from './PluginMenu';

function plugin(id: string, name: string, enabled: boolean, callouts = 0): InstalledPlugin {
  return {
    manifest: {
      schemaVersion: 1,
      id,
      name,
      version: '2.1.0',
      description: `${name} description`,
      author: 'Ann',
      contributes: {
        callouts: Array.from({ length: callouts }, (_, index) => ({
          id: `${id}-${index}`,
          label: 'L',
          icon: 'tip' as const,
          color: [1, 2, 3] as [number, number, number],
        })),
      },
    },
    enabled,
  };
}

const toggle = vi.fn(async () => {});
const remove = vi.fn(async () => {});
const install = vi.fn(async () => {});

function openMenu(state: Partial<ReturnType<typeof usePluginStore.getState>>) {
  usePluginStore.setState({ plugins: [], status: 'ready', error: null, toggle, remove, install, ...state });
  render(<PluginMenu />);
  fireEvent.click(screen.getByRole('button', { name: '管理插件' }));
}

beforeEach(() => vi.clearAllMocks());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('PluginMenu', () => {
  it('opens and closes only through its button', () => {
    openMenu({});
    expect(screen.getByText('仅运行经过验证的声明式贡献点')).toBeTruthy();
    fireEvent.click(document.body);
    expect(screen.queryByTestId('plugin-menu')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '管理插件' }));
    expect(screen.queryByTestId('plugin-menu')).toBeNull();
  });

  it('shows the empty block together with a failed load', () => {
    openMenu({ status: 'error', error: '无法读取插件列表' });
    expect(screen.getByText('尚未安装插件')).toBeTruthy();
    expect(screen.getByText('导入 JSON 清单后自动启用')).toBeTruthy();
    expect(screen.getByText('无法读取插件列表').className).toBe('px-2 py-1 text-[10px] text-red-500');
  });

  it('shows the loading line beside entries already listed, and no empty block', () => {
    openMenu({ status: 'loading', plugins: [plugin('a', 'Alpha', true)] });
    expect(screen.getByText('正在加载插件…')).toBeTruthy();
    expect(screen.getAllByTestId('plugin-card')).toHaveLength(1);
    expect(screen.queryByText('尚未安装插件')).toBeNull();
  });

  it('describes each plugin and labels the switch with what a press will do', () => {
    openMenu({ plugins: [plugin('a', 'Alpha', true, 2), plugin('b', 'Beta', false)] });
    const [first, second] = screen.getAllByTestId('plugin-card');
    expect(first.textContent).toContain('Alpha v2.1.0');
    expect(first.textContent).toContain('Ann · 2 个 Callout');
    expect(second.textContent).toContain('Ann · 0 个 Callout');

    const on = screen.getByRole('switch', { name: '停用Alpha' });
    expect(on.getAttribute('aria-checked')).toBe('true');
    expect(on.className).toContain('bg-primary');
    expect(on.firstElementChild!.className).toContain('left-[18px]');
    const off = screen.getByRole('switch', { name: '启用Beta' });
    expect(off.getAttribute('aria-checked')).toBe('false');
    expect(off.firstElementChild!.className).toContain('left-0.5');

    fireEvent.click(on);
    fireEvent.click(off);
    expect(toggle.mock.calls).toEqual([
      ['a', false],
      ['b', true],
    ]);
  });

  it.each([
    [true, [['a']]],
    [false, []],
  ])('asks before uninstalling (confirmed: %s)', (answer, calls) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    openMenu({ plugins: [plugin('a', '摘要', true)] });
    fireEvent.click(screen.getByRole('button', { name: '卸载摘要' }));
    expect(confirm).toHaveBeenCalledWith('确定卸载插件\u201c摘要\u201d吗\uff1f');
    expect(remove.mock.calls).toEqual(calls);
  });

  it('imports through the foot button', () => {
    openMenu({});
    fireEvent.click(screen.getByRole('button', { name: '导入插件清单' }));
    expect(install).toHaveBeenCalledTimes(1);
  });
});
