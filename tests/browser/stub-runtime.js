// A stand-in for the shell's page runtime, injected at document start like the
// real one: the method bridge's App object records its calls, and the event
// bridge can be triggered from the test through window.__stub.emit(name, ...args).
(() => {
  const listeners = new Map();
  const stub = {
    quitCalls: 0,
    runtimeQuitCalls: 0,
    quitError: null, // a text: the next QuitApp calls fail with it
    emit(name, ...args) {
      for (const handler of listeners.get(name) || []) handler(...args);
    },
  };
  const call = (name) => (...args) => {
    if (name === 'QuitApp') stub.quitCalls++;
    return stub.quitError ? Promise.reject(new Error(stub.quitError)) : Promise.resolve(null);
  };
  Object.defineProperty(window, '__stub', { value: stub });
  Object.defineProperty(window, 'pocorin', {
    value: Object.freeze({
      App: Object.freeze({
        Greet: call('Greet'),
        QuitApp: call('QuitApp'),
        OpenDevTools: call('OpenDevTools'),
        GetScreenInfo: call('GetScreenInfo'),
      }),
      events: Object.freeze({
        on(name, handler) {
          if (!listeners.has(name)) listeners.set(name, []);
          listeners.get(name).push(handler);
          return () => {};
        },
      }),
      quit() { stub.runtimeQuitCalls++; },
    }),
  });
})();
