// The page runtime: injected by the shell at document start, before the
// page's own script. It gives the page
//   window.pocorin.<Object>.<Method>(...args) -> Promise   (the method bridge)
//   window.pocorin.events.on(name, handler)                (the event bridge)
//   window.pocorin.quit()                                  (asks the shell to quit)
// and makes the window draggable wherever the drag property computes to the
// drag value, with a resize band along the window's edges.
// The shell replaces the CONFIG placeholder with its JSON configuration:
//   {"bindings": {"App": ["Greet", ...]}, "dragProperty": "--pocorin-drag",
//    "dragValue": "drag", "resizeBand": 6, "maxMessageBytes": 65536}
(() => {
  'use strict';
  if (window.pocorin) return;
  const config = /*POCORIN_CONFIG*/ { bindings: {}, dragProperty: '--pocorin-drag', dragValue: 'drag', resizeBand: 6, maxMessageBytes: 65536 } /*END*/;

  const send = (text) => {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.pocorin) handlers.pocorin.postMessage(text);
    else if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(text);
  };
  const post = (message) => send(JSON.stringify(message));

  // Method bridge: every call gets an id; the host answers with resolve or reject.
  // A call the host would drop unanswered (arguments JSON cannot carry, or a
  // message over its size limit) is rejected here.
  const pending = new Map();
  let nextId = 1;
  const call = (object, method, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    let text;
    try {
      text = JSON.stringify({ type: 'call', id, object, method, args });
    } catch (error) {
      reject(new Error('arguments cannot be sent: ' + error.message));
      return;
    }
    if (new TextEncoder().encode(text).length > config.maxMessageBytes) {
      reject(new Error('message too large'));
      return;
    }
    pending.set(id, { resolve, reject });
    send(text);
  });

  const api = {};
  for (const [object, methods] of Object.entries(config.bindings)) {
    const bound = {};
    for (const method of methods) bound[method] = (...args) => call(object, method, args);
    api[object] = Object.freeze(bound);
  }

  // Event bridge: subscribers stay until they unsubscribe; there is no queue,
  // so an event sent before anyone listens is lost.
  const listeners = new Map();
  api.events = Object.freeze({
    on(name, handler) {
      if (typeof handler !== 'function') throw new TypeError('handler must be a function');
      if (!listeners.has(name)) listeners.set(name, new Set());
      const set = listeners.get(name);
      const entry = (...args) => handler(...args);
      set.add(entry);
      return () => set.delete(entry);
    },
  });
  api.quit = () => post({ type: 'quit' });

  // The host's test probe, when it is on, hears of every event the page
  // received, in order: whether a subscriber heard it, and when. Reports go
  // in batches, so that fast typing sends no message back per key.
  let probeBatch = [];
  const flushProbe = () => {
    if (!probeBatch.length) return;
    const events = probeBatch;
    probeBatch = [];
    post({ type: 'probe', events });
  };
  const noteReceived = (heard) => {
    probeBatch.push([heard ? 1 : 0, performance.timeOrigin + performance.now()]);
    if (probeBatch.length >= 256) flushProbe();
    else if (probeBatch.length === 1) setTimeout(flushProbe, 100);
  };

  // The host's way in: resolve/reject a call, deliver an event, or hand the
  // page a key typed at the window (where the host keeps the keyboard focus
  // from the web view itself), as the keydown the page would have seen.
  const receive = (message) => {
    if (message.type === 'key') {
      const { key, shiftKey, ctrlKey, altKey, metaKey, repeat } = message;
      const target = document.activeElement || document.body || document;
      target.dispatchEvent(new KeyboardEvent('keydown', {
        key, shiftKey, ctrlKey, altKey, metaKey, repeat, bubbles: true, cancelable: true,
      }));
      return;
    }
    if (message.type === 'event') {
      const handlers = listeners.get(message.name);
      for (const handler of handlers || []) {
        try {
          handler(...message.args);
        } catch (error) {
          console.error(error);
        }
      }
      if (config.probe) noteReceived(handlers && handlers.size);
      return;
    }
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.type === 'resolve') waiting.resolve(message.value);
    else waiting.reject(new Error(String(message.error)));
  };

  Object.defineProperty(window, 'pocorin', { value: Object.freeze(api), enumerable: false });
  Object.defineProperty(window, '__pocorinReceive', { value: receive, enumerable: false });

  // Where the host offers it, the page asks for its events: each answer holds
  // every event since the last one (a JSON array), and the page asks again at
  // once. Elsewhere the host calls __pocorinReceive for each event. The
  // answer 0 asks for a fresh request (events wait for it); an error means
  // the host has let this document go.
  const eventSource = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.pocorinEvents;
  if (eventSource) {
    (async () => {
      for (;;) {
        let batch;
        try {
          const answer = await eventSource.postMessage(0);
          if (answer === 0) continue;
          batch = JSON.parse(answer);
        } catch (error) {
          return;
        }
        if (!Array.isArray(batch)) return;
        for (const message of batch) receive(message);
      }
    })();
  }

  // Window drag and edge resize.
  const band = config.resizeBand;
  const edgeAt = (x, y) => {
    const w = window.innerWidth;
    const h = window.innerHeight;
    const vertical = y < band ? 'n' : y >= h - band ? 's' : '';
    const horizontal = x < band ? 'w' : x >= w - band ? 'e' : '';
    return vertical + horizontal;
  };
  const cursorStyle = document.createElement('style');
  let shownEdge = '';
  const showEdgeCursor = (edge) => {
    if (edge === shownEdge) return;
    shownEdge = edge;
    cursorStyle.textContent = edge ? `*{cursor:${edge}-resize !important}` : '';
    if (!cursorStyle.isConnected) (document.head || document.documentElement).appendChild(cursorStyle);
  };

  let armed = false;
  window.addEventListener('mousedown', (event) => {
    armed = false;
    // Only a single press of the primary button alone.
    if (event.button !== 0 || event.buttons !== 1 || event.detail !== 1) return;
    const edge = edgeAt(event.clientX, event.clientY);
    if (edge) {
      event.preventDefault();
      post({ type: 'resize', edge });
      return;
    }
    const value = getComputedStyle(event.target instanceof Element ? event.target : document.documentElement)
      .getPropertyValue(config.dragProperty).trim();
    armed = value === config.dragValue;
  }, true);
  window.addEventListener('mousemove', (event) => {
    showEdgeCursor(event.buttons ? shownEdge : edgeAt(event.clientX, event.clientY));
    if (!armed) return;
    armed = false;
    if (event.buttons !== 0) post({ type: 'drag' });
  }, true);
  window.addEventListener('mouseup', () => { armed = false; }, true);
  window.addEventListener('mouseleave', () => showEdgeCursor(''), true);
})();
