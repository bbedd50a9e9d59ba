// Injected into the main frame of the kiosk's own pages before any page script
// runs; nested frames and pages of other origins never get it. Its presence on
// the global object tells the interface that it runs inside the desktop shell.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__VESTORA_HOST__')) return;
  // Every call carries this key: the host takes calls only from the frame its
  // bridge was injected into. It stays in this closure, and the ways out are
  // taken now, before any page script could replace them.
  const KEY = '@VESTORA_FRAME_KEY@';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vestora;
  const post = channel ? channel.postMessage.bind(channel) : null;
  const send = window.fetch.bind(window);
  // Larger argument texts travel as a POST body on the bridge's own scheme:
  // script messages are fast for small calls and very slow for big ones.
  const LARGE_CALL = 64 * 1024;
  const listeners = new Map();

  function unwrap(text) {
    let reply;
    try {
      reply = JSON.parse(text);
    } catch (e) {
      throw 'bridge: malformed reply from the host';
    }
    if (reply && reply.ok === true) return reply.value === undefined ? null : reply.value;
    throw reply && typeof reply.error === 'string' ? reply.error : 'bridge: malformed reply from the host';
  }

  async function invoke(cmd, args) {
    if (typeof cmd !== 'string' || cmd.length === 0) throw 'invoke: the command name must be a non-empty string';
    const body = args === undefined || args === null ? '{}' : JSON.stringify(args);
    if (typeof body !== 'string') throw 'invoke: arguments must be JSON';
    if (post && body.length <= LARGE_CALL) {
      return unwrap(await post({ cmd, args: body, key: KEY }));
    }
    const response = await send('ipc://localhost/' + encodeURIComponent(cmd) + '?key=' + KEY, {
      method: 'POST',
      body,
      headers: { 'Content-Type': 'text/plain' },
    });
    return unwrap(await response.text());
  }

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw 'listen: the handler must be a function';
    await invoke('event:listen', { event });
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => {
      const set = listeners.get(event);
      if (!set || !set.delete(handler)) return;
      if (set.size === 0) {
        listeners.delete(event);
        invoke('event:unlisten', { event }).catch(() => {});
      }
    };
  }

  function emit(event, payload) {
    return invoke('event:emit', { event, payload: payload === undefined ? null : payload });
  }

  // Called by the host to deliver an event to the page's listeners.
  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler({ event, payload });
      } catch (e) {
        console.error('[Bridge] listener of ' + event + ' failed:', e);
      }
    }
  }

  Object.defineProperty(window, '__VESTORA_HOST__', {
    value: Object.freeze({ invoke, listen, emit, deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
