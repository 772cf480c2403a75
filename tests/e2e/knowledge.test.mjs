// The knowledge index as the page's IPC client reaches it in the real
// application: open a folder with links, then resolve, list backlinks, draw
// the graph and rebuild, and check what each answer holds.
import assert from 'node:assert/strict';
import { rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchApp, makeFixture } from './lib/app.mjs';

const FIXTURE = {
  'Plan.md': '# Plan\n\n## Setup\n\nSee [[#Setup]] and [[notes/Ideas]].\n',
  'notes/Ideas.md': '# Ideas\n\nBack to [[Plan|the plan]].\n\n`[[Plan]]` is code.\n',
  'notes/Twin.md': '# Twin one\n',
  'archive/Twin.md': '# Twin two\n',
  'b.md': '[[Plan#Goals]] then [[Twin]] and [[Ghost]].\n\n[x](./Plan.md)\n',
  'lonely.md': '# Lonely\n',
};

describe('knowledge commands through the page bridge', () => {
  let app;
  let folder;
  let ids;

  const ok = async (command, args) => {
    const answer = await app.invoke(command, args);
    assert.equal(answer.ok, true, `${command}: ${JSON.stringify(answer.error)}`);
    return answer.value;
  };
  const ref = (path) => ({ documentId: ids[path], relativePath: path, name: path.split('/').pop() });

  before(async () => {
    folder = makeFixture(FIXTURE);
    app = await launchApp();
    await app.waitForStatus('ready');
  });
  after(async () => {
    if (app) await app.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('needs an open workspace to resolve, draw or rebuild', async () => {
    const notOpen = { ok: false, error: { code: 'WORKSPACE_NOT_OPEN', message: '尚未打开工作区' } };
    assert.deepEqual(await app.invoke('resolve_wiki_link', { sourceDocumentId: 'x', rawTarget: 'y' }), notOpen);
    assert.deepEqual(await app.invoke('get_knowledge_graph', { centerDocumentId: null, depth: 1, limit: 10 }), notOpen);
    assert.deepEqual(await app.invoke('rebuild_knowledge_index', {}), notOpen);
    assert.deepEqual(await app.invoke('get_document_backlinks', { documentId: 'x' }), { ok: true, value: [] });
  });

  it('opens the folder and indexes it', async () => {
    const info = await ok('open_workspace', { path: folder });
    ids = {};
    const walk = (nodes) => {
      for (const node of nodes) {
        if (node.kind === 'file') ids[node.relativePath] = node.documentId;
        walk(node.children ?? []);
      }
    };
    walk(info.files);
    assert.equal(Object.keys(ids).length, 6);
    assert.deepEqual(await ok('rebuild_knowledge_index', {}), {
      documentsIndexed: 6,
      referencesTotal: 7,
      resolved: 5,
      unresolved: 1,
      ambiguous: 1,
    });
  });

  it('resolves targets as resolved, ambiguous or unresolved', async () => {
    assert.deepEqual(await ok('resolve_wiki_link', { sourceDocumentId: ids['b.md'], rawTarget: 'plan' }), {
      status: 'resolved',
      target: ref('Plan.md'),
      candidates: [ref('Plan.md')],
    });
    assert.deepEqual(await ok('resolve_wiki_link', { sourceDocumentId: ids['b.md'], rawTarget: '' }), {
      status: 'resolved',
      target: ref('b.md'),
      candidates: [ref('b.md')],
    });
    const twins = [ref('archive/Twin.md'), ref('notes/Twin.md')].sort((a, b) => (a.documentId < b.documentId ? -1 : 1));
    assert.deepEqual(await ok('resolve_wiki_link', { sourceDocumentId: ids['b.md'], rawTarget: 'Twin' }), {
      status: 'ambiguous',
      target: null,
      candidates: twins,
    });
    assert.deepEqual(await ok('resolve_wiki_link', { sourceDocumentId: ids['b.md'], rawTarget: 'Plan#Goals' }), {
      status: 'unresolved',
      target: null,
      candidates: [],
    });
    assert.deepEqual(await app.invoke('resolve_wiki_link', { sourceDocumentId: 'no-such-id', rawTarget: 'Plan' }), {
      ok: false,
      error: { code: 'LINK_RESOLUTION_ERROR', message: 'source document is not active' },
    });
  });

  it('lists the backlinks of a document by source path, then line', async () => {
    const backlinks = await ok('get_document_backlinks', { documentId: ids['Plan.md'] });
    assert.deepEqual(
      backlinks.map((b) => [b.sourceRelativePath, b.line, b.rawTarget]),
      [
        ['b.md', 1, 'Plan'],
        ['b.md', 3, './Plan.md'],
        ['notes/Ideas.md', 3, 'Plan'],
        ['Plan.md', 5, ''],
      ],
    );
    assert.deepEqual(backlinks[2], {
      sourceDocumentId: ids['notes/Ideas.md'],
      sourceRelativePath: 'notes/Ideas.md',
      sourceName: 'Ideas.md',
      rawTarget: 'Plan',
      heading: null,
      displayText: 'the plan',
      line: 3,
      context: 'Back to [[Plan|the plan]].',
    });
    assert.equal(backlinks[0].heading, 'Goals');
    assert.equal(backlinks[3].heading, 'Setup');
  });

  it('draws the global and the centred graph', async () => {
    const global = await ok('get_knowledge_graph', { centerDocumentId: null, depth: 1, limit: 1000 });
    assert.deepEqual(
      global.nodes.map((n) => n.relativePath),
      ['archive/Twin.md', 'b.md', 'lonely.md', 'notes/Ideas.md', 'notes/Twin.md', 'Plan.md'],
    );
    assert.equal(global.truncated, false);
    const plan = global.nodes.find((n) => n.relativePath === 'Plan.md');
    assert.deepEqual(plan, { id: ids['Plan.md'], label: 'Plan', relativePath: 'Plan.md', degree: 6, isCenter: false });
    const edgeIds = global.edges.map((e) => e.id).sort();
    const expected = [
      `${ids['Plan.md']}:${ids['Plan.md']}`,
      `${ids['Plan.md']}:${ids['notes/Ideas.md']}`,
      `${ids['notes/Ideas.md']}:${ids['Plan.md']}`,
      `${ids['b.md']}:${ids['Plan.md']}`,
    ].sort();
    assert.deepEqual(edgeIds, expected);

    const centred = await ok('get_knowledge_graph', { centerDocumentId: ids['lonely.md'], depth: 3, limit: 150 });
    assert.deepEqual(centred, {
      nodes: [{ id: ids['lonely.md'], label: 'lonely', relativePath: 'lonely.md', degree: 0, isCenter: true }],
      edges: [],
      truncated: false,
    });
    const limited = await ok('get_knowledge_graph', { centerDocumentId: ids['Plan.md'], depth: 1, limit: 0 });
    assert.deepEqual(limited.nodes.map((n) => n.id), [ids['Plan.md']]);
    assert.equal(limited.truncated, true);
    assert.deepEqual(await app.invoke('get_knowledge_graph', { centerDocumentId: 'nope', depth: 1, limit: 10 }), {
      ok: false,
      error: { code: 'GRAPH_ERROR', message: 'center document is not active' },
    });
  });

  it('forgets links from a file deleted before the next open', async () => {
    unlinkSync(join(folder, 'b.md'));
    writeFileSync(join(folder, 'notes/Ideas.md'), '# Ideas\n\nNo links now.\n');
    await ok('open_workspace', { path: folder });
    const backlinks = await ok('get_document_backlinks', { documentId: ids['Plan.md'] });
    assert.deepEqual(backlinks.map((b) => b.sourceRelativePath), ['Plan.md']);
    assert.deepEqual(await app.invoke('resolve_wiki_link', { sourceDocumentId: ids['b.md'], rawTarget: 'Plan' }), {
      ok: false,
      error: { code: 'LINK_RESOLUTION_ERROR', message: 'source document is not active' },
    });
  });
});
