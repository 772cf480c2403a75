import { afterEach, describe, expect, it, vi } from 'vitest';

import { GENERIC_FAILURE_TEXT, invokeCommand, openFileDialog, toErrorMessage } from './client';
import { checkBackendHealth, importPluginManifest, importThemeFile, pickAndOpenWorkspace } from './commands';

function installBridge(invoke: (command: string, args?: unknown, options?: unknown) => Promise<unknown>) {
  const spy = vi.fn(invoke);
  window.__ORVANE_IPC__ = { invoke: spy };
  return spy;
}

afterEach(() => {
  delete window.__ORVANE_IPC__;
});

describe('invokeCommand', () => {
  it('rejects with the engine error, never throws, when there is no bridge', async () => {
    let result: Promise<unknown> | undefined;
    expect(() => {
      result = invokeCommand('health_check');
    }).not.toThrow();
    await expect(result).rejects.toBeInstanceOf(TypeError);
  });

  it('passes name, arguments (empty object by default) and options through unchanged', async () => {
    const bridge = installBridge(async () => 'value');
    await expect(invokeCommand('read_markdown', { relativePath: 'a.md' })).resolves.toBe('value');
    await invokeCommand('list_plugins');
    expect(bridge.mock.calls).toEqual([
      ['read_markdown', { relativePath: 'a.md' }, undefined],
      ['list_plugins', {}, undefined],
    ]);
  });

  it.each([
    ['an AppError object', { code: 'FILE_TOO_LARGE', message: 'Markdown 文件超过 20 MB 限制' }],
    ['a dispatcher text', 'Command nope not found'],
  ])('rejects with %s as it came', async (_kind, rejection) => {
    installBridge(() => Promise.reject(rejection));
    await expect(invokeCommand('x')).rejects.toBe(rejection);
  });
});

describe('toErrorMessage', () => {
  class WithInheritedMessage {}
  Object.defineProperty(WithInheritedMessage.prototype, 'message', { get: () => 'inherited' });

  it.each([
    [{ code: 'FILE_TOO_LARGE', message: 'Markdown 文件超过 20 MB 限制' }, 'Markdown 文件超过 20 MB 限制'],
    [new TypeError('engine said no'), 'engine said no'],
    [new WithInheritedMessage(), 'inherited'],
    [{ message: 42 }, '42'],
    ['Command x not found', GENERIC_FAILURE_TEXT],
    [null, GENERIC_FAILURE_TEXT],
    [undefined, GENERIC_FAILURE_TEXT],
    [7, GENERIC_FAILURE_TEXT],
    [Symbol('s'), GENERIC_FAILURE_TEXT],
    [{ code: 'X' }, GENERIC_FAILURE_TEXT],
  ])('turns %o into %s', (value, expected) => {
    expect(toErrorMessage(value)).toBe(expected);
  });
});

describe('checkBackendHealth', () => {
  it('is false without calling anything when there is no bridge', async () => {
    await expect(checkBackendHealth()).resolves.toBe(false);
  });

  it('returns the answer unchanged, and false on any rejection', async () => {
    installBridge(async () => true);
    await expect(checkBackendHealth()).resolves.toBe(true);
    installBridge(() => Promise.reject('Command health_check not found'));
    await expect(checkBackendHealth()).resolves.toBe(false);
    installBridge(() => Promise.reject(new Error('boom')));
    await expect(checkBackendHealth()).resolves.toBe(false);
  });
});

describe('dialogs', () => {
  it('sends frozen options under the key options', async () => {
    const bridge = installBridge(async () => null);
    await openFileDialog({ directory: true });
    const [command, args] = bridge.mock.calls[0];
    expect(command).toBe('plugin:dialog|open');
    const { options } = args as { options: object };
    expect(options).toEqual({ directory: true });
    expect(Object.isFrozen(options)).toBe(true);
  });

  it.each([
    ['pickAndOpenWorkspace', pickAndOpenWorkspace, { directory: true, multiple: false, title: '打开 Markdown 工作目录' }, 'open_workspace', 'path'],
    [
      'importThemeFile',
      importThemeFile,
      { multiple: false, directory: false, title: '导入 Orvane 主题', filters: [{ name: 'Orvane Theme', extensions: ['json'] }] },
      'install_theme',
      'sourcePath',
    ],
    [
      'importPluginManifest',
      importPluginManifest,
      { multiple: false, directory: false, filters: [{ name: 'Orvane Plugin Manifest', extensions: ['json'] }] },
      'install_plugin',
      'sourcePath',
    ],
  ])('%s opens its dialog, then calls the command only for a chosen path', async (_name, wrapper, options, command, key) => {
    const answers: unknown[] = ['/chosen/path', 'result'];
    const bridge = installBridge(async () => answers.shift());
    await expect(wrapper()).resolves.toBe('result');
    expect(bridge.mock.calls[0][1]).toEqual({ options });
    expect(Object.keys((bridge.mock.calls[0][1] as { options: object }).options)).toEqual(Object.keys(options));
    expect(bridge.mock.calls[1].slice(0, 2)).toEqual([command, { [key]: '/chosen/path' }]);

    for (const cancelled of [null, '']) {
      const cancelBridge = installBridge(async () => cancelled);
      await expect(wrapper()).resolves.toBeNull();
      expect(cancelBridge).toHaveBeenCalledTimes(1);
    }
  });
});
