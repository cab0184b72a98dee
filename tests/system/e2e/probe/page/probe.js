// The probe page: checks what the shell promises and reports the results.
'use strict';
const App = window.pocorin && window.pocorin.App;
const report = (text) => App.Report(text);

const loads = (src) => new Promise((resolve) => {
  const image = new Image();
  image.onload = () => resolve(true);
  image.onerror = () => resolve(false);
  image.src = src;
});
const rejection = async (promise) => {
  try {
    await promise;
    return null;
  } catch (error) {
    return String(error && error.message);
  }
};

// Every bound method refuses what it cannot take, with a reason: wrong types,
// missing, extra and huge arguments, and values JSON cannot carry.
async function refusals() {
  const cyclic = {};
  cyclic.self = cyclic;
  const cases = [
    ['Greet(5)', () => App.Greet(5), /argument 1 of Greet must be a string/],
    ['Greet(null)', () => App.Greet(null), /must be a string/],
    ['Greet({})', () => App.Greet({ name: 'cat' }), /must be a string/],
    ['Greet([])', () => App.Greet(['cat']), /must be a string/],
    ['Greet()', () => App.Greet(), /Greet takes 1 argument, got 0/],
    ['Greet(a, b)', () => App.Greet('a', 'b'), /Greet takes 1 argument, got 2/],
    ['Greet(1 MiB)', () => App.Greet('x'.repeat(1 << 20)), /message too large/],
    ['Greet(cyclic)', () => App.Greet(cyclic), /cannot be sent/],
    ['Add("1", 2)', () => App.Add('1', 2), /argument 1 of Add must be a number/],
    ['Add(1, true)', () => App.Add(1, true), /argument 2 of Add must be a number/],
    ['Add(NaN, 1)', () => App.Add(NaN, 1), /must be a number/],
    ['Add(1)', () => App.Add(1), /Add takes 2 arguments, got 1/],
    ['Add(1, 2, 3)', () => App.Add(1, 2, 3), /Add takes 2 arguments, got 3/],
    ['Add(1n, 2)', () => App.Add(1n, 2), /cannot be sent/],
    ['Add(100000 args)', () => App.Add(...new Array(100000).fill(1)), /message too large/],
    ['Fail(1)', () => App.Fail(1), /Fail takes 0 arguments, got 1/],
    ['Report(many)', () => App.Report(...new Array(5000).fill('x')), /Report takes 1 argument/],
  ];
  const wrong = [];
  for (const [name, run, expected] of cases) {
    const text = await Promise.race([rejection(run()), new Promise((r) => setTimeout(() => r('(no answer)'), 3000))]);
    if (text === null || !expected.test(text)) wrong.push(name + ' -> ' + text);
  }
  // A huge argument the host takes (under its limit) still arrives intact.
  const long = '"\\\'' + 'x'.repeat(60000);
  const answer = await App.Greet(long);
  if (answer !== 'Hello ' + long) wrong.push('Greet(60000 chars) came back changed');
  return wrong;
}

// Nothing outside the asset set can be reached, not even a listener on this
// machine (the test runs one and counts its connections).
async function offSetBlocked(listener) {
  const http = 'http://' + listener;
  const blocked = {};
  blocked.remoteImage = !(await loads(http + '/image.png'));
  let fetched = false;
  try {
    await fetch(http + '/fetch');
    fetched = true;
  } catch (error) { /* blocked */ }
  blocked.remoteFetch = !fetched;
  blocked.remoteScript = await new Promise((resolve) => {
    const script = document.createElement('script');
    script.onload = () => resolve(false);
    script.onerror = () => resolve(true);
    script.src = http + '/script.js';
    document.head.appendChild(script);
  });
  blocked.webSocket = await new Promise((resolve) => {
    let socket;
    try {
      socket = new WebSocket('ws://' + listener + '/socket');
    } catch (error) {
      resolve(true);  // refused before it began
      return;
    }
    socket.onopen = () => resolve(false);
    socket.onerror = () => resolve(true);
    setTimeout(() => resolve(socket.readyState !== WebSocket.OPEN), 2000);
  });
  // A beacon is queued whatever happens to it: the listener tells.
  if (navigator.sendBeacon) navigator.sendBeacon(http + '/beacon', 'x');
  // Frames: neither a remote one nor one of our own pages, nor an inline one
  // whose script would talk to the host.
  for (const [name, set] of [['remoteFrame', (f) => { f.src = http + '/frame'; }],
    ['ownFrame', (f) => { f.src = 'index.html?frame'; }],
    ['inlineFrame', (f) => {
      f.srcdoc = '<script>webkit.messageHandlers.pocorin.postMessage(JSON.stringify(' +
        '{type:"call",id:1,object:"App",method:"Report",args:["frame"]}))</scr' + 'ipt>';
    }]]) {
    const frame = document.createElement('iframe');
    set(frame);
    document.body.appendChild(frame);
  }
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return blocked;
}

async function firstLoad(eventArgs) {
  const results = {};
  results.runtime = typeof App.Greet === 'function' && typeof window.pocorin.events.on === 'function';
  results.event = JSON.stringify(eventArgs) === JSON.stringify(["it's \"a\" \\ </script>\n功德", 42, null]);
  results.greet = (await App.Greet('cat')) === 'Hello cat';
  results.add = (await App.Add(1.5, 2)) === 3.5;
  // A method without a result resolves with no value at all (not null).
  const nothing = await App.Nothing();
  results.noValue = nothing === undefined;
  results.wrongType = /must be a string/.test(await rejection(App.Greet(5)));
  results.wrongCount = /takes 1 argument/.test(await rejection(App.Greet()));
  results.thrown = (await rejection(App.Fail())) === 'it failed';
  results.inlineScriptBlocked = window.inlineScriptRan !== true;
  results.styleSheet = getComputedStyle(document.body).getPropertyValue('--pocorin-drag').trim() === 'drag';
  // Over a transparent view the shell drops the page's zero-radius backdrop
  // blur (no pixel changes, a compositing pass per frame is saved).
  const body = getComputedStyle(document.body);
  results.noBackdropPass = (body.backdropFilter || body.webkitBackdropFilter || 'none') === 'none';
  results.imageServed = await loads('probe.png');
  results.missing404 = !(await loads('missing.png'));
  results.traversal404 = !(await loads('../../../../etc/hostname'));
  results.dataImageBlocked = !(await loads('data:image/png;base64,iVBORw0KGgo='));
  let fetched = false;
  try {
    await fetch('style.css');
    fetched = true;
  } catch (error) { /* connect-src 'none' */ }
  results.fetchBlocked = !fetched;
  results.noWindowOpen = window.open('index.html') === null;
  const wrong = await refusals();
  if (wrong.length) await report('refusals wrong: ' + wrong.join('; '));
  results.refusals = wrong.length === 0;
  if (listener) {
    const blocked = await offSetBlocked(listener);
    Object.assign(results, blocked);
  }
  // A navigation out of the asset set is refused: the page stays.
  location.href = 'file:///etc/hostname';
  await new Promise((resolve) => setTimeout(resolve, 300));
  results.navigationBlocked = location.href.startsWith('app://pocorin/');
  const failed = Object.keys(results).filter((name) => !results[name]);
  await report(failed.length ? 'failed ' + failed.join(' ') : 'all ' + Object.keys(results).length + ' passed');
  location.replace('index.html?second');
}

let listener = null;  // "127.0.0.1:<port>" when the test runs one
if (location.search === '?frame') {
  report('frame');  // must never run: frames are refused
} else if (location.search === '?second') {
  window.pocorin.events.on('again', () => report('second load').then(() => window.pocorin.quit()));
} else {
  window.pocorin.events.on('listener', (address) => { listener = address; });
  window.pocorin.events.on('probe', (...args) => { firstLoad(args); });
}
