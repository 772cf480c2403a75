import { create } from 'zustand';

import { toErrorMessage } from '../ipc/client';
import { pickAndOpenWorkspace, readMarkdown } from '../ipc/commands';
import type { MarkdownDocument, WorkspaceInfo } from '../ipc/types';

export type LoadState = 'idle' | 'loading' | 'ready' | 'error';

/** A read that failed: which file, and why. */
export interface FailedRead {
  relativePath: string;
  message: string;
}

export interface WorkspaceState {
  workspace: WorkspaceInfo | null;
  activeDocument: MarkdownDocument | null;
  workspaceState: LoadState;
  documentState: LoadState;
  /** The text of the last failure of either action. */
  error: string | null;
  /**
   * The read behind `error`, when a read set it; a new object for every
   * failure, so a view can tell its own failure from one started elsewhere.
   * Cleared with `error` when either action starts.
   */
  failedRead: FailedRead | null;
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
  failedRead: null,

  openWorkspace: async () => {
    set({ workspaceState: 'loading', error: null, failedRead: null });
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
    set({ documentState: 'loading', error: null, failedRead: null });
    try {
      const activeDocument = await readMarkdown(relativePath);
      set({ activeDocument, documentState: 'ready' });
      return true;
    } catch (error) {
      const message = toErrorMessage(error);
      set({ documentState: 'error', error: message, failedRead: { relativePath, message } });
      return false;
    }
  },

  clearError: () => set({ error: null, failedRead: null }),
}));
