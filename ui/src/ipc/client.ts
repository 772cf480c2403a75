import './bridge';

export const GENERIC_FAILURE_TEXT = '操作失败，请稍后重试';

/** Calls a back-end or shell command through the bridge, unchanged. */
export async function invokeCommand<T>(command: string, args: Record<string, unknown> = {}, options?: unknown): Promise<T> {
  // Reading the bridge inside the async body turns a missing bridge into a
  // rejected promise carrying the engine's own error, never a synchronous throw.
  return (window as Window).__ORVANE_IPC__!.invoke(command, args, options) as Promise<T>;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface DialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  filters?: DialogFilter[];
}

/** Opens the native file or folder dialog; a path, or null when cancelled. */
export function openFileDialog(options: DialogOptions = {}): Promise<string | null> {
  return invokeCommand<string | null>('plugin:dialog|open', { options: Object.freeze(options) });
}

/** The text the user sees for a failed call. */
export function toErrorMessage(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'message' in error) {
    return String((error as { message: unknown }).message);
  }
  return GENERIC_FAILURE_TEXT;
}
