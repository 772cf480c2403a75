// The records the back end answers with, as the page receives them.

export type FileKind = 'directory' | 'file';

export interface FileNode {
  documentId: string | null;
  name: string;
  relativePath: string;
  kind: FileKind;
  size: number;
  modifiedAt: number | null;
  children: FileNode[];
}

export interface WorkspaceInfo {
  id: string;
  name: string;
  path: string;
  files: FileNode[];
  markdownCount: number;
}

export interface MarkdownDocument {
  documentId: string | null;
  relativePath: string;
  name: string;
  content: string;
  size: number;
  modifiedAt: number | null;
}

export interface DocumentRef {
  documentId: string;
  relativePath: string;
  name: string;
}

export type ResolutionStatus = 'resolved' | 'unresolved' | 'ambiguous';

export interface LinkResolution {
  status: ResolutionStatus;
  target: DocumentRef | null;
  candidates: DocumentRef[];
}

export interface GraphNode {
  id: string;
  label: string;
  relativePath: string;
  degree: number;
  isCenter: boolean;
}

export interface GraphEdge {
  id: string;
  source: string;
  target: string;
  referenceCount: number;
}

export interface KnowledgeGraph {
  nodes: GraphNode[];
  edges: GraphEdge[];
  truncated: boolean;
}

export interface Backlink {
  sourceDocumentId: string;
  sourceRelativePath: string;
  sourceName: string;
  rawTarget: string;
  heading: string | null;
  displayText: string | null;
  line: number;
  context: string;
}

export type RgbColor = [number, number, number];
export type ThemeAppearance = 'light' | 'dark';

export interface ThemeTokens {
  canvas: RgbColor;
  panel: RgbColor;
  surface: RgbColor;
  border: RgbColor;
  primary: RgbColor;
  muted: RgbColor;
  foreground: RgbColor;
}

export interface ThemeDefinition {
  schemaVersion: number;
  id: string;
  name: string;
  appearance: ThemeAppearance;
  tokens: ThemeTokens;
}

export type CalloutIcon = 'info' | 'note' | 'tip' | 'success' | 'warning';

export interface CalloutContribution {
  id: string;
  label: string;
  icon: CalloutIcon;
  color: RgbColor;
}

export interface PluginManifest {
  schemaVersion: number;
  id: string;
  name: string;
  version: string;
  description: string | null;
  author: string | null;
  contributes: { callouts: CalloutContribution[] };
}

export interface InstalledPlugin {
  manifest: PluginManifest;
  enabled: boolean;
}
