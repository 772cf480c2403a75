import { create } from 'zustand';

import { toErrorMessage } from '../ipc/client';
import { pickAndOpenWorkspace, readMarkdown } from '../ipc/commands';
import type { MarkdownDocument, WorkspaceInfo } from '../ipc/types';

export type LoadState = 'idle' | 'loading' | 'ready' | 'error';

export interface WorkspaceState {
  workspace: WorkspaceInfo | null;
  activeDocument: MarkdownDocument | null;
  workspaceState: LoadState;
  documentState: LoadState;
  /** The text of the last failure of either action. */
  error: string | null;
  /** Asks for a folder and opens it; never rejects. */
  openWorkspace: () => Promise<void>;
  /** Reads a document and shows it; true when it was read, false on failure; never rejects. */
  openDocument: (relativePath: string) => Promise<boolean>;
  clearError: () => void;
}

export const useWorkspaceStore = create<WorkspaceState>()((set) => ({
  workspace: null,
  activeDocument: null,
  workspaceState: 'idle',
  documentState: 'idle',
  error: null,

  openWorkspace: async () => {
    set({ workspaceState: 'loading', error: null });
    try {
      const workspace = await pickAndOpenWorkspace();
      if (!workspace) {
        set({ workspaceState: 'idle' });
        return;
      }
      set({ workspace, activeDocument: null, workspaceState: 'ready', documentState: 'idle' });
    } catch (error) {
      set({ workspaceState: 'error', error: toErrorMessage(error) });
    }
  },

  openDocument: async (relativePath) => {
    set({ documentState: 'loading', error: null });
    try {
      const activeDocument = await readMarkdown(relativePath);
      set({ activeDocument, documentState: 'ready' });
      return true;
    } catch (error) {
      set({ documentState: 'error', error: toErrorMessage(error) });
      return false;
    }
  },

  clearError: () => set({ error: null }),
}));
