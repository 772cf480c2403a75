// The shell's IPC bridge as the page sees it. The page detects the bridge
// only by the presence of this object on the window.
export interface IpcBridge {
  invoke(command: string, args?: unknown, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __ORVANE_IPC__?: IpcBridge;
  }
}

export function hasBridge(): boolean {
  return typeof window !== 'undefined' && window.__ORVANE_IPC__ !== undefined;
}
