import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { MarkdownDocument, WorkspaceInfo } from '../ipc/types';

const commands = vi.hoisted(() => ({ pickAndOpenWorkspace: vi.fn(), readMarkdown: vi.fn() }));
vi.mock('../ipc/commands', () => commands);

const { useWorkspaceStore } = await import('./workspaceStore');

function workspace(name: string): WorkspaceInfo {
  return { id: name, name, path: `/tmp/${name}`, files: [], markdownCount: 0 };
}

function markdownDocument(relativePath: string): MarkdownDocument {
  return { documentId: relativePath, relativePath, name: relativePath, content: `# ${relativePath}`, size: 1, modifiedAt: 0 };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((onResolve, onReject) => {
    resolve = onResolve;
    reject = onReject;
  });
  return { promise, resolve, reject };
}

const initial = useWorkspaceStore.getState();

beforeEach(() => {
  commands.pickAndOpenWorkspace.mockReset();
  commands.readMarkdown.mockReset();
  useWorkspaceStore.setState(initial, true);
});

describe('openWorkspace', () => {
  it('shows loading, then opens the folder and closes the shown document', async () => {
    useWorkspaceStore.setState({ activeDocument: markdownDocument('a.md'), documentState: 'ready' });
    const answer = deferred<WorkspaceInfo>();
    commands.pickAndOpenWorkspace.mockReturnValue(answer.promise);
    const opening = useWorkspaceStore.getState().openWorkspace();
    expect(useWorkspaceStore.getState()).toMatchObject({ workspaceState: 'loading', error: null });
    answer.resolve(workspace('notes'));
    await opening;
    expect(useWorkspaceStore.getState()).toMatchObject({
      workspace: workspace('notes'),
      activeDocument: null,
      workspaceState: 'ready',
      documentState: 'idle',
    });
  });

  it('clears an earlier error and keeps the open folder when the dialog is cancelled', async () => {
    useWorkspaceStore.setState({ workspace: workspace('old'), workspaceState: 'error', error: '无法访问所选工作区' });
    commands.pickAndOpenWorkspace.mockResolvedValue(null);
    await useWorkspaceStore.getState().openWorkspace();
    expect(useWorkspaceStore.getState()).toMatchObject({ workspace: workspace('old'), workspaceState: 'idle', error: null });
  });

  it('forgets a failed read as soon as a folder starts opening', async () => {
    useWorkspaceStore.setState({ error: 'Markdown 文件不存在', failedRead: { relativePath: 'gone.md', message: 'Markdown 文件不存在' } });
    commands.pickAndOpenWorkspace.mockReturnValue(new Promise(() => {}));
    void useWorkspaceStore.getState().openWorkspace();
    expect(useWorkspaceStore.getState()).toMatchObject({ error: null, failedRead: null });
  });

  it.each([
    ['an AppError', { code: 'WORKSPACE_UNAVAILABLE', message: '无法访问所选工作区' }, '无法访问所选工作区'],
    ['a dispatcher rejection', 'unknown command', '操作失败，请稍后重试'],
    ['a missing bridge', new TypeError("undefined is not an object (evaluating 'bridge.invoke')"), "undefined is not an object (evaluating 'bridge.invoke')"],
  ])('keeps the old folder and document on %s', async (_name, rejection, message) => {
    const shown = markdownDocument('a.md');
    useWorkspaceStore.setState({ workspace: workspace('old'), activeDocument: shown, documentState: 'ready' });
    commands.pickAndOpenWorkspace.mockRejectedValue(rejection);
    await expect(useWorkspaceStore.getState().openWorkspace()).resolves.toBeUndefined();
    expect(useWorkspaceStore.getState()).toMatchObject({
      workspace: workspace('old'),
      activeDocument: shown,
      workspaceState: 'error',
      error: message,
      failedRead: null,
    });
  });
});

describe('openDocument', () => {
  it('keeps the shown document while loading and replaces it on success', async () => {
    const shown = markdownDocument('a.md');
    useWorkspaceStore.setState({ activeDocument: shown, documentState: 'ready', error: 'old', failedRead: { relativePath: 'x.md', message: 'old' } });
    const answer = deferred<MarkdownDocument>();
    commands.readMarkdown.mockReturnValue(answer.promise);
    const opening = useWorkspaceStore.getState().openDocument('b.md');
    expect(useWorkspaceStore.getState()).toMatchObject({ activeDocument: shown, documentState: 'loading', error: null, failedRead: null });
    expect(commands.readMarkdown).toHaveBeenCalledWith('b.md');
    answer.resolve(markdownDocument('b.md'));
    await expect(opening).resolves.toBe(true);
    expect(useWorkspaceStore.getState()).toMatchObject({ activeDocument: markdownDocument('b.md'), documentState: 'ready' });
  });

  it('keeps the old document and records the message and the file when the read fails', async () => {
    const shown = markdownDocument('a.md');
    useWorkspaceStore.setState({ activeDocument: shown, documentState: 'ready' });
    commands.readMarkdown.mockRejectedValue({ code: 'FILE_TOO_LARGE', message: 'Markdown 文件超过 20 MB 限制' });
    await expect(useWorkspaceStore.getState().openDocument('notes/big.md')).resolves.toBe(false);
    expect(useWorkspaceStore.getState()).toMatchObject({
      activeDocument: shown,
      documentState: 'error',
      error: 'Markdown 文件超过 20 MB 限制',
      failedRead: { relativePath: 'notes/big.md', message: 'Markdown 文件超过 20 MB 限制' },
    });
    // Each failure is its own record, even of the same file: a view tells its own from another's by it.
    const first = useWorkspaceStore.getState().failedRead;
    await useWorkspaceStore.getState().openDocument('notes/big.md');
    expect(useWorkspaceStore.getState().failedRead).toEqual(first);
    expect(useWorkspaceStore.getState().failedRead).not.toBe(first);
  });

  it('names the file of a failure that arrives after a later read has started', async () => {
    const gone = deferred<MarkdownDocument>();
    const next = deferred<MarkdownDocument>();
    commands.readMarkdown.mockReturnValueOnce(gone.promise).mockReturnValueOnce(next.promise);
    const openingGone = useWorkspaceStore.getState().openDocument('gone.md');
    const openingNext = useWorkspaceStore.getState().openDocument('b.md');
    gone.reject({ code: 'FILE_NOT_FOUND', message: 'Markdown 文件不存在' });
    await openingGone;
    next.resolve(markdownDocument('b.md'));
    await openingNext;
    expect(useWorkspaceStore.getState()).toMatchObject({
      activeDocument: markdownDocument('b.md'),
      failedRead: { relativePath: 'gone.md', message: 'Markdown 文件不存在' },
    });
  });

  it('lets the answer that arrives last decide the shown document', async () => {
    const first = deferred<MarkdownDocument>();
    const second = deferred<MarkdownDocument>();
    commands.readMarkdown.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const openingFirst = useWorkspaceStore.getState().openDocument('a.md');
    const openingSecond = useWorkspaceStore.getState().openDocument('b.md');
    first.resolve(markdownDocument('a.md'));
    await openingFirst;
    expect(useWorkspaceStore.getState().documentState).toBe('ready');
    second.resolve(markdownDocument('b.md'));
    await openingSecond;
    expect(useWorkspaceStore.getState().activeDocument?.relativePath).toBe('b.md');
  });

  it('reads the same file again into a new object', async () => {
    const shown = markdownDocument('a.md');
    useWorkspaceStore.setState({ activeDocument: shown });
    commands.readMarkdown.mockResolvedValue(markdownDocument('a.md'));
    await useWorkspaceStore.getState().openDocument('a.md');
    expect(useWorkspaceStore.getState().activeDocument).not.toBe(shown);
  });
});
