// One wrapper per call the page makes. The dialog wrappers fulfil with null
// when the dialog is cancelled and call the command only for a chosen path.
import { hasBridge } from './bridge';
import { invokeCommand, openFileDialog } from './client';
import type {
  Backlink,
  InstalledPlugin,
  KnowledgeGraph,
  LinkResolution,
  MarkdownDocument,
  ThemeDefinition,
  WorkspaceInfo,
} from './types';

/** Whether the back end answers; never rejects. */
export async function checkBackendHealth(): Promise<unknown> {
  if (!hasBridge()) return false;
  try {
    return await invokeCommand<unknown>('health_check');
  } catch {
    return false;
  }
}

export async function pickAndOpenWorkspace(): Promise<WorkspaceInfo | null> {
  const path = await openFileDialog({ directory: true, multiple: false, title: '打开 Markdown 工作目录' });
  if (!path) return null;
  return invokeCommand<WorkspaceInfo>('open_workspace', { path });
}

export function readMarkdown(relativePath: string): Promise<MarkdownDocument> {
  return invokeCommand<MarkdownDocument>('read_markdown', { relativePath });
}

export function listCustomThemes(): Promise<ThemeDefinition[]> {
  return invokeCommand<ThemeDefinition[]>('list_custom_themes');
}

export async function importThemeFile(): Promise<ThemeDefinition | null> {
  const sourcePath = await openFileDialog({
    multiple: false,
    directory: false,
    title: '导入 Orvane 主题',
    filters: [{ name: 'Orvane Theme', extensions: ['json'] }],
  });
  if (!sourcePath) return null;
  return invokeCommand<ThemeDefinition>('install_theme', { sourcePath });
}

export function listPlugins(): Promise<InstalledPlugin[]> {
  return invokeCommand<InstalledPlugin[]>('list_plugins');
}

export async function importPluginManifest(): Promise<InstalledPlugin | null> {
  const sourcePath = await openFileDialog({
    multiple: false,
    directory: false,
    filters: [{ name: 'Orvane Plugin Manifest', extensions: ['json'] }],
  });
  if (!sourcePath) return null;
  return invokeCommand<InstalledPlugin>('install_plugin', { sourcePath });
}

export function setPluginEnabled(pluginId: string, enabled: boolean): Promise<null> {
  return invokeCommand<null>('set_plugin_enabled', { pluginId, enabled });
}

export function uninstallPlugin(pluginId: string): Promise<null> {
  return invokeCommand<null>('uninstall_plugin', { pluginId });
}

export function resolveWikiLink(sourceDocumentId: string, rawTarget: string): Promise<LinkResolution> {
  return invokeCommand<LinkResolution>('resolve_wiki_link', { sourceDocumentId, rawTarget });
}

export function getDocumentBacklinks(documentId: string): Promise<Backlink[]> {
  return invokeCommand<Backlink[]>('get_document_backlinks', { documentId });
}

export function getKnowledgeGraph(
  centerDocumentId: string | null,
  depth: number | null,
  limit: number | null,
): Promise<KnowledgeGraph> {
  return invokeCommand<KnowledgeGraph>('get_knowledge_graph', { centerDocumentId, depth, limit });
}
