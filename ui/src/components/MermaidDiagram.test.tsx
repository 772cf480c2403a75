import { act, cleanup, render, waitFor } from '@testing-library/react';
import { selection } from 'd3-selection';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { useThemeStore } from '../stores/themeStore';
import { applyTheme } from '../theme/applyTheme';
import { BUILT_IN_THEMES } from '../theme/themes';
import { MermaidDiagram } from './MermaidDiagram';

const mermaidMock = vi.hoisted(() => ({ initialize: vi.fn(), render: vi.fn() }));
vi.mock('mermaid', () => ({ default: mermaidMock }));

const themeOf = (appearance: 'light' | 'dark') => BUILT_IN_THEMES.find((theme) => theme.appearance === appearance)!;

function switchTheme(appearance: 'light' | 'dark') {
  const theme = themeOf(appearance);
  act(() => {
    applyTheme(theme);
    useThemeStore.setState({ theme });
  });
}

beforeEach(() => {
  mermaidMock.initialize.mockReset();
  mermaidMock.render.mockReset();
  let drawing = 0;
  mermaidMock.render.mockImplementation(async () => ({ svg: `<svg data-drawing="${(drawing += 1)}"></svg>` }));
  switchTheme('light');
});
afterEach(cleanup);

describe('MermaidDiagram', () => {
  it('draws the diagram again in the dark theme after a switch, and back', async () => {
    const { container } = render(<MermaidDiagram source="graph TD\n  A-->B" />);
    const drawing = () => container.querySelector('.markdown-diagram svg')?.getAttribute('data-drawing');
    await waitFor(() => expect(drawing()).toBe('1'));
    expect(mermaidMock.initialize).toHaveBeenLastCalledWith(expect.objectContaining({ theme: 'default' }));

    switchTheme('dark');
    await waitFor(() => expect(drawing()).toBe('2'));
    expect(mermaidMock.initialize).toHaveBeenLastCalledWith(expect.objectContaining({ theme: 'dark' }));
    expect(mermaidMock.render.mock.calls.map(([id]) => id)).toEqual([
      mermaidMock.render.mock.calls[0][0],
      mermaidMock.render.mock.calls[0][0],
    ]);

    switchTheme('light');
    await waitFor(() => expect(drawing()).toBe('3'));
    expect(mermaidMock.initialize).toHaveBeenLastCalledWith(expect.objectContaining({ theme: 'default' }));
  });

  it('does not draw again for a theme of the same appearance', async () => {
    const { container } = render(<MermaidDiagram source="graph TD\n  A-->B" />);
    await waitFor(() => expect(container.querySelector('.markdown-diagram svg')).not.toBeNull());
    const otherLight = { ...themeOf('light'), id: 'custom-light' };
    act(() => useThemeStore.setState({ theme: otherLight }));
    await act(async () => {});
    expect(mermaidMock.render).toHaveBeenCalledTimes(1);
  });

  it('gives node tooltips the transitions they fade with once the library has loaded', async () => {
    const { container } = render(<MermaidDiagram source="graph TD\n  A-->B" />);
    await waitFor(() => expect(container.querySelector('.markdown-diagram svg')).not.toBeNull());
    expect(typeof (selection.prototype as { transition?: unknown }).transition).toBe('function');
  });
});
