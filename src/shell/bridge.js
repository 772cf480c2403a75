// The IPC bridge, injected before any script of an Orvane page runs.
// window.__ORVANE_IPC__.invoke(command, args, options) returns a promise that
// settles with the back end's plain result or rejection value.
(() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane_ipc;
  if (!channel || window.__ORVANE_IPC__) return;

  const toBase64 = (bytes) => {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  };

  const invoke = async (command, args = {}, options) => {
    const message = { cmd: String(command), options: options === undefined ? null : options };
    if (args instanceof ArrayBuffer) {
      message.bytes = toBase64(new Uint8Array(args));
    } else if (ArrayBuffer.isView(args)) {
      message.bytes = toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    } else {
      message.args = args;
    }
    const envelope = JSON.parse(await channel.postMessage(JSON.stringify(message)));
    if (envelope.ok) return envelope.value;
    throw envelope.error;
  };

  Object.defineProperty(window, '__ORVANE_IPC__', {
    value: Object.freeze({ invoke }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
