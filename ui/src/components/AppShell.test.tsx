import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { MarkdownDocument, WorkspaceInfo } from '../ipc/types';
import { useThemeStore } from '../stores/themeStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { AppShell } from './AppShell';

vi.mock('./GraphView', () => ({
  GraphView: (props: { centerDocumentId: string | null }) => (
    <div data-testid="graph" data-center={String(props.centerDocumentId)} />
  ),
}));
vi.mock('./BacklinksPanel', () => ({
  BacklinksPanel: (props: { documentId: string | null }) => <div data-testid="backlinks" data-document={props.documentId} />,
}));
vi.mock('./PluginMenu', () => ({ PluginMenu: () => null }));
const commands = vi.hoisted(() => ({ pickAndOpenWorkspace: vi.fn(), readMarkdown: vi.fn() }));
vi.mock('../ipc/commands', async (importOriginal) => ({ ...(await importOriginal<object>()), ...commands }));

const NOTES: WorkspaceInfo = { id: 'w', name: 'notes', path: '/tmp/notes', files: [], markdownCount: 0 };
const DOC: MarkdownDocument = { documentId: 'd1', relativePath: 'a.md', name: 'a.md', content: '# Hello', size: 7, modifiedAt: 0 };

const initialWorkspace = useWorkspaceStore.getState();

beforeEach(() => {
  useWorkspaceStore.setState(initialWorkspace, true);
  useThemeStore.setState({ backendStatus: 'checking' });
});
afterEach(cleanup);

describe('AppShell', () => {
  it('shows the first-start state of every column', () => {
    render(<AppShell />);
    expect(screen.getByText('尚未打开工作区')).toBeTruthy();
    expect(screen.getByText('点击右上角文件夹按钮选择目录')).toBeTruthy();
    expect(screen.getByText('一个轻量、本地优先的 Markdown 文件浏览器。')).toBeTruthy();
    expect(screen.getByText('打开文档后显示相关信息')).toBeTruthy();
    expect(screen.getByTestId('footer-count').textContent).toBe('Orvane 0.1.0');
    expect(screen.getByTestId('workspace-title').textContent).toBe('文件');
    // The badge's square holds one letter; its name stays whole for assistive technology.
    const badge = within(document.querySelector('header')!).getByRole('img', { name: 'Orvane' });
    expect(badge.textContent).toBe('O');
  });

  it.each([
    ['checking', 'bg-muted', '正在连接'],
    ['ready', 'bg-emerald-500', 'Orvane 后端已连接'],
    ['unavailable', 'bg-amber-500', '浏览器预览'],
  ] as const)('shows the %s status with its dot and text', (status, dot, text) => {
    useThemeStore.setState({ backendStatus: status });
    render(<AppShell />);
    const footerStatus = screen.getByTestId('backend-status');
    expect(footerStatus.dataset.status).toBe(status);
    expect(footerStatus.textContent).toBe(text);
    expect(footerStatus.querySelector('i')?.className).toBe(`size-1.5 rounded-full ${dot}`);
  });

  it('shows an empty folder with its name and count', () => {
    useWorkspaceStore.setState({ workspace: NOTES, workspaceState: 'ready' });
    render(<AppShell />);
    expect(screen.getByTestId('workspace-title').textContent).toBe('notes');
    expect(screen.getByText('没有找到 Markdown 文件')).toBeTruthy();
    expect(screen.getByTestId('footer-count').textContent).toBe('0 个 Markdown 文件');
  });

  it('shows progress texts only while nothing is on screen', () => {
    useWorkspaceStore.setState({ workspaceState: 'loading', documentState: 'loading' });
    const { rerender } = render(<AppShell />);
    expect(screen.getByText('正在扫描工作区…')).toBeTruthy();
    expect(screen.getByText('正在读取文档…')).toBeTruthy();
    act(() => useWorkspaceStore.setState({ workspace: NOTES, activeDocument: DOC }));
    rerender(<AppShell />);
    expect(screen.queryByText('正在扫描工作区…')).toBeNull();
    expect(screen.queryByText('正在读取文档…')).toBeNull();
  });

  it('shows a failed read in the welcome card while no document is shown', () => {
    useWorkspaceStore.setState({ documentState: 'error', error: 'Markdown 文件超过 20 MB 限制' });
    render(<AppShell />);
    expect(screen.getByTestId('welcome-error').textContent).toBe('Markdown 文件超过 20 MB 限制');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows a failed read above the document it leaves on screen, until the next read succeeds', async () => {
    useWorkspaceStore.setState({ workspace: NOTES, activeDocument: DOC, documentState: 'ready' });
    render(<AppShell />);
    expect((await screen.findByRole('heading', { name: 'Hello' })).id).toBe('hello');
    expect(screen.queryByRole('alert')).toBeNull();

    commands.readMarkdown.mockRejectedValueOnce({ code: 'FILE_NOT_FOUND', message: 'Markdown 文件不存在' });
    await act(() => useWorkspaceStore.getState().openDocument('gone.md'));
    const line = screen.getByRole('alert');
    expect(line.textContent).toBe('Markdown 文件不存在');
    // The line sits in the document's column, before the article it leaves in place.
    const column = screen.getByTestId('document-column');
    expect(column.contains(line)).toBe(true);
    expect(line.compareDocumentPosition(column.querySelector('article')!) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Hello' })).toBeTruthy();
    expect(screen.queryByTestId('welcome-error')).toBeNull();

    // The line belongs to the document side: the graph hides it, and it is back with the document.
    fireEvent.click(screen.getByRole('button', { name: '打开关系图谱' }));
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '返回文档' }));
    expect(screen.getByRole('alert').textContent).toBe('Markdown 文件不存在');

    commands.readMarkdown.mockResolvedValueOnce({ ...DOC, documentId: 'd2', relativePath: 'b.md', content: '# Next' });
    await act(() => useWorkspaceStore.getState().openDocument('b.md'));
    expect(await screen.findByRole('heading', { name: 'Next' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('switches the side tab and the graph, keeping both across documents', () => {
    useWorkspaceStore.setState({ workspace: NOTES, activeDocument: DOC });
    render(<AppShell />);
    expect(screen.getByRole('navigation', { name: '文章目录' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '链接' }));
    expect(screen.getByTestId('backlinks').dataset.document).toBe('d1');
    fireEvent.click(screen.getByRole('button', { name: '打开关系图谱' }));
    expect(screen.getByTestId('graph').dataset.center).toBe('d1');
    act(() => useWorkspaceStore.setState({ activeDocument: { ...DOC, documentId: 'd2' } }));
    expect(screen.getByTestId('graph').dataset.center).toBe('d2');
    expect(screen.getByTestId('backlinks').dataset.document).toBe('d2');
    fireEvent.click(screen.getByRole('button', { name: '返回文档' }));
    expect(screen.queryByTestId('graph')).toBeNull();
  });

  it('opens the graph of the whole workspace without a document', () => {
    render(<AppShell />);
    fireEvent.click(screen.getByRole('button', { name: '打开关系图谱' }));
    expect(screen.getByTestId('graph').dataset.center).toBe('null');
    expect(screen.getByRole('button', { name: '返回文档' })).toBeTruthy();
  });

  it('gives each document a column of its own and keeps it when the same document is read again', () => {
    useWorkspaceStore.setState({ workspace: NOTES, activeDocument: DOC });
    render(<AppShell />);
    const first = screen.getByTestId('document-column');
    act(() => useWorkspaceStore.setState({ activeDocument: { ...DOC, content: '# Hello again' } }));
    expect(screen.getByTestId('document-column')).toBe(first);
    act(() => useWorkspaceStore.setState({ activeDocument: { ...DOC, documentId: 'd2' } }));
    expect(screen.getByTestId('document-column')).not.toBe(first);
  });

  it('gives the main grid one row that the columns share, and the side track only from lg on', () => {
    render(<AppShell />);
    const main = document.querySelector('main')!;
    expect(main.className.split(' ')).toEqual(
      expect.arrayContaining([
        'grid',
        'min-h-0',
        'flex-1',
        'grid-cols-[260px_minmax(420px,1fr)]',
        'lg:grid-cols-[260px_minmax(420px,1fr)_220px]',
        'grid-rows-1',
      ]),
    );
    expect(screen.getByTestId('side-panel').className.split(' ')).toEqual(expect.arrayContaining(['hidden', 'lg:block']));
    expect(screen.getByTestId('workspace-body').className).toContain('overflow-auto');
  });
});
