// Opening a folder and reading its documents in the real application: the
// folder comes from the scripted native dialog, the commands go through the
// page's bridge, and the ids survive a restart on the same data folder.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchApp, makeFixture } from './lib/app.mjs';

const FIXTURE = {
  'Welcome.md': '# Welcome\n\nFirst page.\n',
  'docs/guide.md': '\uFEFF# Guide\r\nline two\r\n',
  'docs/zeta/deep.MD': 'deep',
  'docs/notes.txt': 'not markdown',
  'empty/readme.txt': 'no markdown below',
  'node_modules/pkg/README.md': 'left out',
  '.git/HEAD.md': 'left out',
};

// relativePath -> documentId of every file node; folders carry null.
function fileIds(nodes, into = {}) {
  for (const node of nodes) {
    if (node.kind === 'directory') {
      assert.equal(node.documentId, null, node.relativePath);
      fileIds(node.children, into);
    } else {
      into[node.relativePath] = node.documentId;
    }
  }
  return into;
}

describe('workspace through the dialog and the bridge', () => {
  let app;
  let folder;
  let dataHome;
  let firstIds;

  before(async () => {
    folder = makeFixture(FIXTURE);
    // Our own data folder, so that it outlives the first run of the app.
    dataHome = mkdtempSync(join(tmpdir(), 'orvane-workspace-data-'));
    app = await launchApp({ dataHome });
    await app.waitForStatus('ready');
  });
  after(async () => {
    if (app) await app.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
    if (dataHome) rmSync(dataHome, { recursive: true, force: true });
  });

  it('has created the database and has no workspace open', async () => {
    assert.ok(existsSync(join(app.appDataDir, 'orvane.sqlite3')));
    assert.deepEqual(await app.invoke('read_markdown', { relativePath: '' }), {
      ok: false,
      error: { code: 'WORKSPACE_NOT_OPEN', message: '尚未打开工作区' },
    });
  });

  it('opens the folder chosen in the dialog and answers its tree', async () => {
    app.queueDialog(folder);
    const chosen = await app.invoke('plugin:dialog|open', { options: { directory: true } });
    assert.equal(chosen.ok, true, JSON.stringify(chosen.error));
    const opened = await app.invoke('open_workspace', { path: chosen.value });
    assert.equal(opened.ok, true, JSON.stringify(opened.error));
    const info = opened.value;
    // Key order is checked by the unit tests: WebDriver does not keep it.
    assert.deepEqual(Object.keys(info).sort(), ['files', 'id', 'markdownCount', 'name', 'path']);
    assert.match(info.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(info.path, folder);
    assert.equal(info.markdownCount, 3);
    assert.deepEqual(
      info.files.map((node) => [node.kind, node.relativePath]),
      [
        ['directory', 'docs'],
        ['file', 'Welcome.md'],
      ],
    );
    const docs = info.files[0];
    assert.deepEqual(
      docs.children.map((node) => node.relativePath),
      ['docs/zeta', 'docs/guide.md'],
    );
    const guide = docs.children[1];
    assert.deepEqual(Object.keys(guide).sort(), [
      'children',
      'documentId',
      'kind',
      'modifiedAt',
      'name',
      'relativePath',
      'size',
    ]);
    assert.equal(guide.size, Buffer.byteLength(FIXTURE['docs/guide.md']));
    assert.equal(typeof guide.modifiedAt, 'number');
    firstIds = fileIds(info.files);
    assert.deepEqual(Object.keys(firstIds).sort(), ['Welcome.md', 'docs/guide.md', 'docs/zeta/deep.MD']);
    assert.equal(new Set(Object.values(firstIds)).size, 3);
  });

  it('reads a document with its content exactly as stored', async () => {
    const answer = await app.invoke('read_markdown', { relativePath: './docs/guide.md' });
    assert.equal(answer.ok, true, JSON.stringify(answer.error));
    assert.deepEqual(answer.value, {
      documentId: firstIds['docs/guide.md'],
      relativePath: 'docs/guide.md',
      name: 'guide.md',
      content: '\uFEFF# Guide\r\nline two\r\n',
      size: Buffer.byteLength(FIXTURE['docs/guide.md']),
      modifiedAt: answer.value.modifiedAt,
    });
  });

  it('answers the reading rules with their codes and messages', async () => {
    const cases = [
      ['  ', 'INVALID_PATH', '文档路径不能为空'],
      ['missing.md', 'FILE_NOT_FOUND', 'Markdown 文件不存在'],
      ['docs/notes.txt', 'INVALID_DOCUMENT', '只能读取工作区内的 Markdown 文件'],
      ['node_modules/pkg/README.md', 'DATABASE_ERROR', 'document identity not found'],
    ];
    for (const [relativePath, code, message] of cases) {
      assert.deepEqual(await app.invoke('read_markdown', { relativePath }), { ok: false, error: { code, message } });
    }
    assert.deepEqual(await app.invoke('open_workspace', { path: join(folder, 'Welcome.md') }), {
      ok: false,
      error: { code: 'INVALID_WORKSPACE', message: '所选路径不是文件夹' },
    });
  });

  it('keeps the ids across a restart on the same data folder', async () => {
    await app.close();
    app = await launchApp({ dataHome });
    await app.waitForStatus('ready');
    const opened = await app.invoke('open_workspace', { path: folder });
    assert.equal(opened.ok, true, JSON.stringify(opened.error));
    assert.deepEqual(fileIds(opened.value.files), firstIds);
    const answer = await app.invoke('read_markdown', { relativePath: 'Welcome.md' });
    assert.equal(answer.value.documentId, firstIds['Welcome.md']);
  });
});
