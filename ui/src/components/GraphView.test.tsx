import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { GraphNode, KnowledgeGraph, WorkspaceInfo } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
import type { GraphCanvasProps } from './GraphCanvas';

vi.mock('../ipc/commands', () => ({ getKnowledgeGraph: vi.fn(), readMarkdown: vi.fn(), pickAndOpenWorkspace: vi.fn() }));

// The canvas itself needs a real browser; here it only records what it was given.
const canvases: GraphCanvasProps[] = [];
vi.mock('./GraphCanvas', () => ({
  GraphCanvas: (props: GraphCanvasProps) => {
    canvases.push(props);
    return <div data-testid="canvas">{props.data.nodes.map((node) => node.id).join(',')}</div>;
  },
}));

const { getKnowledgeGraph, pickAndOpenWorkspace, readMarkdown } = await import('../ipc/commands');
const { GraphView } = await import('./GraphView');

const openDocument = vi.fn(async (_path: string) => true);
const onClose = vi.fn();
// The store's own action: a failed read leaves its message in the store as it does in the page.
const storeOpenDocument = useWorkspaceStore.getState().openDocument;

function node(id: string, degree = 1): GraphNode {
  return { id, label: id.toUpperCase(), relativePath: `${id}.md`, degree, isCenter: false };
}

function graph(ids: string[], truncated = false): KnowledgeGraph {
  return { nodes: ids.map((id) => node(id)), edges: [], truncated };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => act(async () => {});

beforeEach(() => {
  vi.resetAllMocks();
  canvases.length = 0;
  openDocument.mockResolvedValue(true);
  useWorkspaceStore.setState({ openDocument, workspace: null, activeDocument: null, documentState: 'idle', error: null, failedRead: null });
});
afterEach(cleanup);

describe('GraphView', () => {
  it('asks for the local graph, then keeps the depth across mode switches', async () => {
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['a', 'b']));
    render(<GraphView centerDocumentId="a" onClose={onClose} />);
    await settle();
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '3' } });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '全局' }));
    await settle();
    expect(screen.queryByRole('combobox')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '局部' }));
    await settle();
    expect(vi.mocked(getKnowledgeGraph).mock.calls).toEqual([
      ['a', 1, 150],
      ['a', 3, 150],
      [null, 3, 1000],
      ['a', 3, 150],
    ]);
    expect(screen.getByText('2 节点 · 0 关系')).toBeTruthy();
  });

  it('starts global without a centre, with the local mode disabled', async () => {
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph([]));
    render(<GraphView centerDocumentId={null} onClose={onClose} />);
    await settle();
    expect((screen.getByRole('button', { name: '局部' }) as HTMLButtonElement).disabled).toBe(true);
    expect(vi.mocked(getKnowledgeGraph).mock.calls).toEqual([[null, 1, 1000]]);
    expect(screen.getByText('0 节点 · 0 关系')).toBeTruthy();
  });

  it('turns global when the centre goes away in local mode', async () => {
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['a']));
    const { rerender } = render(<GraphView centerDocumentId="a" onClose={onClose} />);
    await settle();
    rerender(<GraphView centerDocumentId={null} onClose={onClose} />);
    await settle();
    expect(vi.mocked(getKnowledgeGraph).mock.calls).toEqual([
      ['a', 1, 150],
      [null, 1, 1000],
    ]);
    expect(screen.getByRole('button', { name: '全局' }).className).toContain('bg-panel shadow-sm');
  });

  it('shows only the graph of the last document of a quick switch', async () => {
    const answers = { a: deferred<KnowledgeGraph>(), b: deferred<KnowledgeGraph>(), c: deferred<KnowledgeGraph>() };
    vi.mocked(getKnowledgeGraph).mockImplementation((center) => answers[center as keyof typeof answers].promise);
    const { rerender } = render(<GraphView centerDocumentId="a" onClose={onClose} />);
    rerender(<GraphView centerDocumentId="b" onClose={onClose} />);
    rerender(<GraphView centerDocumentId="c" onClose={onClose} />);

    await act(async () => answers.a.resolve(graph(['a1', 'a2'])));
    expect(screen.getByText('正在构建图谱…')).toBeTruthy();
    expect(screen.queryByTestId('canvas')).toBeNull();
    await act(async () => answers.c.resolve(graph(['c1'])));
    await act(async () => answers.b.reject({ message: 'late failure' }));
    expect(screen.getByTestId('canvas').textContent).toBe('c1');
    expect(screen.queryByText('无法加载图谱')).toBeNull();
  });

  it('keeps the previous graph, counts and truncation note when a reload fails', async () => {
    vi.mocked(getKnowledgeGraph).mockResolvedValueOnce(graph(['a', 'b', 'c'], true));
    vi.mocked(getKnowledgeGraph).mockRejectedValueOnce({ code: 'WORKSPACE_NOT_OPEN', message: 'x' });
    render(<GraphView centerDocumentId="a" onClose={onClose} />);
    await settle();
    expect(screen.getByText('结果已按节点上限裁剪')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '全局' }));
    await settle();
    expect(screen.getByText('无法加载图谱')).toBeTruthy();
    expect(screen.queryByTestId('canvas')).toBeNull();
    expect(screen.getByText('3 节点 · 0 关系')).toBeTruthy();
    expect(screen.getByText('结果已按节点上限裁剪')).toBeTruthy();
  });

  it('opens the selected node from its card and closes only when the document opened', async () => {
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['a', 'b']));
    render(<GraphView centerDocumentId="a" onClose={onClose} />);
    await settle();
    const { onNodeSelect } = canvases.at(-1)!;
    act(() => onNodeSelect(node('b', 4)));
    expect(screen.getByTestId('graph-node-card').textContent).toBe('Bb.md连接度 4打开文档');

    openDocument.mockResolvedValueOnce(false);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '打开文档' })));
    expect(openDocument).toHaveBeenCalledWith('b.md');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByTestId('graph-node-card')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: '打开文档' })));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes the card when the depth changes, and passes a callback that never changes', async () => {
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['a']));
    render(<GraphView centerDocumentId="a" onClose={onClose} />);
    await settle();
    act(() => canvases.at(-1)!.onNodeSelect(node('a')));
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '2' } });
    expect(screen.queryByTestId('graph-node-card')).toBeNull();
    await settle();
    expect(new Set(canvases.map((props) => props.onNodeSelect)).size).toBe(1);
  });
});

describe('GraphView card of a note that is gone', () => {
  const GONE = { code: 'FILE_NOT_FOUND', message: 'Markdown 文件不存在' };
  const pressOpen = () => act(async () => fireEvent.click(screen.getByRole('button', { name: '打开文档' })));
  const cardAlert = () => within(screen.getByTestId('graph-node-card')).queryByRole('alert');
  // As the canvas does: the tapped node is looked up in the graph it was given.
  const select = (id: string) => {
    const { data, onNodeSelect } = canvases.at(-1)!;
    act(() => onNodeSelect(data.nodes.find((n) => n.id === id)!));
  };

  async function showCardOf(id: string) {
    useWorkspaceStore.setState({ openDocument: storeOpenDocument });
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['a', 'b']));
    render(<GraphView centerDocumentId="a" onClose={onClose} />);
    await settle();
    select(id);
  }

  it('shows the failed read on the card and keeps the graph and the card open', async () => {
    await showCardOf('b');
    vi.mocked(readMarkdown).mockRejectedValueOnce(GONE);
    await pressOpen();
    expect(readMarkdown).toHaveBeenCalledWith('b.md');
    expect(cardAlert()?.textContent).toBe('Markdown 文件不存在');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByTestId('canvas')).toBeTruthy();
    expect(screen.getByTestId('graph-node-card').textContent).toBe('Bb.md连接度 1打开文档Markdown 文件不存在');
  });

  // The message leaves the card with its node, but stays on screen until the next open starts.
  const LINE = 'Markdown 文件不存在：b.md';
  it.each([
    ['another node is selected', async () => select('a'), LINE],
    [
      'the depth changes',
      async () => {
        fireEvent.change(screen.getByRole('combobox'), { target: { value: '2' } });
        await settle();
      },
      LINE,
    ],
    [
      'the mode changes',
      async () => {
        fireEvent.click(screen.getByRole('button', { name: '全局' }));
        await settle();
      },
      LINE,
    ],
    [
      'the next try starts',
      async () => {
        vi.mocked(readMarkdown).mockReturnValueOnce(new Promise(() => {}));
        await pressOpen();
      },
      null,
    ],
    [
      'an open from the tree starts',
      async () => {
        vi.mocked(readMarkdown).mockReturnValueOnce(new Promise(() => {}));
        act(() => void useWorkspaceStore.getState().openDocument('a.md'));
      },
      null,
    ],
  ])('takes the message off the card when %s', async (_case, step, line) => {
    await showCardOf('b');
    vi.mocked(readMarkdown).mockRejectedValueOnce(GONE);
    await pressOpen();
    expect(cardAlert()).not.toBeNull();
    await step();
    if (screen.queryByTestId('graph-node-card')) expect(cardAlert()).toBeNull();
    expect(screen.queryByTestId('graph-open-error')?.textContent ?? null).toBe(line);
    expect(screen.queryAllByRole('alert')).toHaveLength(line === null ? 0 : 1);
  });

  it('moves the message back onto the card when its node is selected again', async () => {
    await showCardOf('b');
    vi.mocked(readMarkdown).mockRejectedValueOnce(GONE);
    await pressOpen();
    select('a');
    expect(screen.getByTestId('graph-open-error').textContent).toBe(LINE);
    select('b');
    expect(cardAlert()?.textContent).toBe('Markdown 文件不存在');
    expect(screen.getAllByRole('alert')).toHaveLength(1);
  });

  it('keeps a late failure off the card of the node selected since, and names its file in the line', async () => {
    await showCardOf('b');
    const read = deferred<never>();
    vi.mocked(readMarkdown).mockReturnValueOnce(read.promise);
    await pressOpen();
    select('a');
    await act(async () => read.reject(GONE));
    expect(screen.getByTestId('graph-node-card').textContent).toContain('a.md');
    expect(cardAlert()).toBeNull();
    expect(screen.getByTestId('graph-open-error').textContent).toBe(LINE);
  });
});

describe('GraphView across folder opens', () => {
  const FOLDER_A: WorkspaceInfo = { id: 'a', name: 'A', path: '/tmp/A', files: [], markdownCount: 2 };
  const FOLDER_B: WorkspaceInfo = { id: 'b', name: 'B', path: '/tmp/B', files: [], markdownCount: 3 };

  it.each([
    // Each successful open hands the store a new record, even of the same folder.
    ['another folder', FOLDER_B],
    ['the same folder read again', { ...FOLDER_A }],
  ])('loads the graph again when %s opens, and closes the card', async (_case, opened) => {
    useWorkspaceStore.setState({ workspace: FOLDER_A });
    vi.mocked(getKnowledgeGraph).mockResolvedValueOnce(graph(['index', 'x'])).mockResolvedValueOnce(graph(['index', 'y', 'z', 'w']));
    render(<GraphView centerDocumentId={null} onClose={onClose} />);
    await settle();
    act(() => canvases.at(-1)!.onNodeSelect(node('x')));
    expect(screen.getByTestId('graph-node-card')).toBeTruthy();

    act(() => useWorkspaceStore.setState({ workspace: opened }));
    expect(screen.queryByTestId('graph-node-card')).toBeNull();
    await settle();
    expect(vi.mocked(getKnowledgeGraph).mock.calls).toEqual([
      [null, 1, 1000],
      [null, 1, 1000],
    ]);
    expect(screen.getByTestId('canvas').textContent).toBe('index,y,z,w');
    expect(screen.getByText('4 节点 · 0 关系')).toBeTruthy();
  });

  it('turns a local graph global once for the new folder, dropping the old folder late answer', async () => {
    useWorkspaceStore.setState({ workspace: FOLDER_A });
    const old = deferred<KnowledgeGraph>();
    vi.mocked(getKnowledgeGraph).mockReturnValueOnce(old.promise).mockResolvedValueOnce(graph(['y', 'z']));
    const { rerender } = render(<GraphView centerDocumentId="index-a" onClose={onClose} />);
    // The shell hands over the closed document and the store the new folder in one render.
    act(() => {
      useWorkspaceStore.setState({ workspace: FOLDER_B, activeDocument: null });
      rerender(<GraphView centerDocumentId={null} onClose={onClose} />);
    });
    await act(async () => old.resolve(graph(['index', 'x'])));
    await settle();
    expect(vi.mocked(getKnowledgeGraph).mock.calls).toEqual([
      ['index-a', 1, 150],
      [null, 1, 1000],
    ]);
    expect(screen.getByTestId('canvas').textContent).toBe('y,z');
    expect(screen.getByRole('button', { name: '全局' }).className).toContain('bg-panel shadow-sm');
  });

  it('leaves the graph alone when the folder dialog is cancelled', async () => {
    useWorkspaceStore.setState({ workspace: FOLDER_A });
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['index', 'x']));
    vi.mocked(pickAndOpenWorkspace).mockResolvedValue(null);
    render(<GraphView centerDocumentId={null} onClose={onClose} />);
    await settle();
    await act(() => useWorkspaceStore.getState().openWorkspace());
    expect(getKnowledgeGraph).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('canvas').textContent).toBe('index,x');
  });
});

describe('GraphView after a failed open from elsewhere', () => {
  const GONE = { code: 'FILE_NOT_FOUND', message: 'Markdown 文件不存在' };
  const line = () => screen.queryByTestId('graph-open-error');
  // A click in the file tree or the backlinks panel: the store's action, from outside the graph.
  const openElsewhere = (path: string) => act(() => useWorkspaceStore.getState().openDocument(path));

  async function showGraph() {
    useWorkspaceStore.setState({ openDocument: storeOpenDocument });
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['hub', 'kept', 'gone']));
    render(<GraphView centerDocumentId="hub" onClose={onClose} />);
    await settle();
  }

  it('names the file in the graph view and keeps the graph as it was', async () => {
    await showGraph();
    expect(line()).toBeNull();
    vi.mocked(readMarkdown).mockRejectedValueOnce(GONE);
    await openElsewhere('notes/gone.md');
    expect(line()?.getAttribute('role')).toBe('alert');
    expect(line()?.textContent).toBe('Markdown 文件不存在：notes/gone.md');
    expect(getKnowledgeGraph).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('canvas').textContent).toBe('hub,kept,gone');
    expect(canvases.at(-1)!.data).toBe(canvases[0].data);
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ['a document', () => void useWorkspaceStore.getState().openDocument('kept.md')],
    ['a folder', () => void useWorkspaceStore.getState().openWorkspace()],
  ])('drops the message as soon as %s starts opening', async (_case, start) => {
    await showGraph();
    vi.mocked(readMarkdown).mockRejectedValueOnce(GONE).mockReturnValueOnce(new Promise(() => {}));
    vi.mocked(pickAndOpenWorkspace).mockReturnValue(new Promise(() => {}));
    await openElsewhere('gone.md');
    expect(line()).not.toBeNull();
    act(start);
    expect(line()).toBeNull();
  });

  it('puts a failure from elsewhere in the line, not on the open card, and the card own failure only on the card', async () => {
    await showGraph();
    act(() => canvases.at(-1)!.onNodeSelect(node('kept')));
    const cardAlert = () => within(screen.getByTestId('graph-node-card')).queryByRole('alert');

    // The tree's read is still out when the card's button is pressed, and fails after.
    const treeRead = deferred<never>();
    const cardRead = deferred<never>();
    vi.mocked(readMarkdown).mockReturnValueOnce(treeRead.promise).mockReturnValueOnce(cardRead.promise);
    const treeOpen = useWorkspaceStore.getState().openDocument('gone.md');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '打开文档' })));
    await act(async () => {
      treeRead.reject(GONE);
      await treeOpen;
    });
    expect(line()?.textContent).toBe('Markdown 文件不存在：gone.md');
    expect(cardAlert()).toBeNull();

    await act(async () => cardRead.reject(GONE));
    expect(cardAlert()?.textContent).toBe('Markdown 文件不存在');
    expect(line()).toBeNull();
    expect(screen.getAllByRole('alert')).toHaveLength(1);
  });
});

describe('GraphView after a failed folder open', () => {
  const FOLDER: WorkspaceInfo = { id: 'a', name: 'A', path: '/tmp/A', files: [], markdownCount: 3 };
  const line = () => screen.queryByTestId('graph-open-error');
  const openFolder = () => act(() => useWorkspaceStore.getState().openWorkspace());

  async function showGraph() {
    useWorkspaceStore.setState({ openDocument: storeOpenDocument, workspace: FOLDER });
    vi.mocked(getKnowledgeGraph).mockResolvedValue(graph(['hub', 'kept', 'gone']));
    render(<GraphView centerDocumentId="hub" onClose={onClose} />);
    await settle();
  }

  it.each([
    ['a folder that was deleted', { code: 'WORKSPACE_NOT_FOUND', message: '无法访问所选工作区' }, '无法访问所选工作区'],
    ['a file', { code: 'INVALID_WORKSPACE', message: '所选路径不是文件夹' }, '所选路径不是文件夹'],
    ['a rejection without a message', 'dialog failed', '操作失败，请稍后重试'],
  ])('shows why %s did not open over the graph of the folder still open', async (_case, rejection, message) => {
    await showGraph();
    act(() => canvases.at(-1)!.onNodeSelect(node('kept')));
    vi.mocked(pickAndOpenWorkspace).mockRejectedValueOnce(rejection);
    await openFolder();
    expect(line()?.getAttribute('role')).toBe('alert');
    expect(line()?.textContent).toBe(message);
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    expect(getKnowledgeGraph).toHaveBeenCalledTimes(1);
    expect(canvases.at(-1)!.data).toBe(canvases[0].data);
    expect(screen.getByTestId('graph-node-card').textContent).toContain('kept.md');
    expect(useWorkspaceStore.getState().workspace).toBe(FOLDER);
  });

  it.each([
    ['a document', () => void useWorkspaceStore.getState().openDocument('kept.md')],
    ['a folder', () => void useWorkspaceStore.getState().openWorkspace()],
  ])('drops the folder message as soon as %s starts opening', async (_case, start) => {
    await showGraph();
    vi.mocked(pickAndOpenWorkspace).mockRejectedValueOnce({ message: '无法访问所选工作区' }).mockReturnValue(new Promise(() => {}));
    vi.mocked(readMarkdown).mockReturnValue(new Promise(() => {}));
    await openFolder();
    expect(line()).not.toBeNull();
    act(start);
    expect(line()).toBeNull();
  });

  it('shows the failure of the last open, a folder after a note and a note after a folder', async () => {
    await showGraph();
    vi.mocked(readMarkdown).mockRejectedValueOnce({ message: 'Markdown 文件不存在' });
    await act(() => useWorkspaceStore.getState().openDocument('gone.md'));
    expect(line()?.textContent).toBe('Markdown 文件不存在：gone.md');
    vi.mocked(pickAndOpenWorkspace).mockRejectedValueOnce({ message: '所选路径不是文件夹' });
    await openFolder();
    expect(line()?.textContent).toBe('所选路径不是文件夹');
    vi.mocked(readMarkdown).mockRejectedValueOnce({ message: 'Markdown 文件不存在' });
    await act(() => useWorkspaceStore.getState().openDocument('gone.md'));
    expect(line()?.textContent).toBe('Markdown 文件不存在：gone.md');
  });
});
