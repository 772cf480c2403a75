import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { GraphNode, KnowledgeGraph } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
import type { GraphCanvasProps } from './GraphCanvas';

vi.mock('../ipc/commands', () => ({ getKnowledgeGraph: vi.fn(), readMarkdown: vi.fn() }));

// The canvas itself needs a real browser; here it only records what it was given.
const canvases: GraphCanvasProps[] = [];
vi.mock('./GraphCanvas', () => ({
  GraphCanvas: (props: GraphCanvasProps) => {
    canvases.push(props);
    return <div data-testid="canvas">{props.data.nodes.map((node) => node.id).join(',')}</div>;
  },
}));

const { getKnowledgeGraph, readMarkdown } = await import('../ipc/commands');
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
  useWorkspaceStore.setState({ openDocument, activeDocument: null, documentState: 'idle', error: null });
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

  it.each([
    ['another node is selected', async () => select('a')],
    [
      'the next try starts',
      async () => {
        vi.mocked(readMarkdown).mockReturnValueOnce(new Promise(() => {}));
        await pressOpen();
      },
    ],
  ])('drops the message when %s', async (_case, step) => {
    await showCardOf('b');
    vi.mocked(readMarkdown).mockRejectedValueOnce(GONE);
    await pressOpen();
    expect(cardAlert()).not.toBeNull();
    await step();
    expect(cardAlert()).toBeNull();
  });

  it('keeps a late failure off the card of the node selected since', async () => {
    await showCardOf('b');
    const read = deferred<never>();
    vi.mocked(readMarkdown).mockReturnValueOnce(read.promise);
    await pressOpen();
    select('a');
    await act(async () => read.reject(GONE));
    expect(screen.getByTestId('graph-node-card').textContent).toContain('a.md');
    expect(cardAlert()).toBeNull();
  });
});
