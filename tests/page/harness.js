'use strict';
// Runs frontend/dist/app.js in a node:vm context with a hand-written minimal
// DOM: a fake wall clock and one-shot timers, scripted random numbers, a fake
// display-frame callback and a 2D context that records what it draws.
//
//   const page = loadPage({ dpr: 1, runtime: true });
//   page.loadImages();          // opens the start gate (first frame at once)
//   page.failImage(2);          // an image's error event
//   page.key('a');              // keydown on the focused page
//   page.tick();                // 16 ms of wall clock (timers fire), then a display frame
//   page.get('comboCount');     // any top-level name of the script

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const APP_JS = path.join(__dirname, '..', '..', 'frontend', 'dist', 'app.js');
const APP_SOURCE = fs.readFileSync(APP_JS, 'utf8');

// --- events -----------------------------------------------------------------

class FakeEvent {
  constructor(type, init = {}) {
    Object.assign(this, { bubbles: true, button: 0, ctrlKey: false, altKey: false, metaKey: false, shiftKey: false }, init);
    this.type = type;
    this.target = null;
    this.currentTarget = null;
    this.defaultPrevented = false;
    this.propagationStopped = false;
  }
  preventDefault() { this.defaultPrevented = true; }
  stopPropagation() { this.propagationStopped = true; }
}

class Target {
  constructor() { this.listeners = new Map(); }
  addEventListener(type, fn, options) {
    const once = typeof options === 'object' && options !== null && Boolean(options.once);
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    const list = this.listeners.get(type);
    if (!list.some((entry) => entry.fn === fn)) list.push({ fn, once });
  }
  removeEventListener(type, fn) {
    const list = this.listeners.get(type);
    if (list) this.listeners.set(type, list.filter((entry) => entry.fn !== fn));
  }
  listenerCount(type) { return (this.listeners.get(type) || []).length; }
  fire(event) {
    event.currentTarget = this;
    for (const entry of [...(this.listeners.get(event.type) || [])]) {
      if (entry.once) this.removeEventListener(event.type, entry.fn);
      entry.fn.call(this, event);
    }
  }
}

// --- DOM --------------------------------------------------------------------

class Element extends Target {
  constructor(document, tag) {
    super();
    this.ownerDocument = document;
    this.tagName = tag.toUpperCase();
    this.id = '';
    this.className = '';
    this.children = [];
    this.parentNode = null;
    this.style = {};
    this.textContent = '';
  }
  appendChild(child) {
    if (child.parentNode) child.parentNode.removeChild(child);
    this.children.push(child);
    child.parentNode = this;
    return child;
  }
  removeChild(child) {
    this.children = this.children.filter((c) => c !== child);
    child.parentNode = null;
    return child;
  }
  remove() { if (this.parentNode) this.parentNode.removeChild(this); }
  get isConnected() {
    let node = this;
    while (node.parentNode) node = node.parentNode;
    return node === this.ownerDocument.documentElement;
  }
  dispatchEvent(event) {
    event.target = this;
    const path = [];
    for (let node = this; node; node = node.parentNode) path.push(node);
    if (this.isConnected) path.push(this.ownerDocument);
    for (const node of path) {
      node.fire(event);
      if (event.propagationStopped || !event.bubbles) break;
    }
    return !event.defaultPrevented;
  }
}

class CanvasElement extends Element {
  constructor(document, recorder) {
    super(document, 'canvas');
    this.recorder = recorder;
    recorder.canvas = this;
    this.backing = { width: 300, height: 150 };
  }
  // The width and height attributes are unsigned longs: fractions truncate.
  get width() { return this.backing.width; }
  set width(value) { this.backing.width = Math.trunc(Number(value)) >>> 0; }
  get height() { return this.backing.height; }
  set height(value) { this.backing.height = Math.trunc(Number(value)) >>> 0; }
  getContext(kind) { return kind === '2d' ? this.recorder : null; }
}

class Document extends Target {
  constructor(recorder) {
    super();
    this.documentElement = new Element(this, 'html');
    this.head = this.documentElement.appendChild(new Element(this, 'head'));
    this.body = this.documentElement.appendChild(new Element(this, 'body'));
    // The markup of index.html: the card with the drag layer and the canvas.
    const card = this.body.appendChild(new Element(this, 'div'));
    card.id = 'app';
    card.className = 'window-card';
    card.appendChild(new Element(this, 'div')).className = 'drag-layer';
    const canvas = card.appendChild(new CanvasElement(this, recorder));
    canvas.id = 'kittenCanvas';
  }
  // A canvas the page makes for itself gets a recorder of its own.
  createElement(tag) { return tag === 'canvas' ? new CanvasElement(this, new Recorder()) : new Element(this, tag); }
  getElementById(id) {
    const walk = (node) => {
      if (node.id === id) return node;
      for (const child of node.children) {
        const found = walk(child);
        if (found) return found;
      }
      return null;
    };
    return walk(this.documentElement);
  }
}

// --- 2D context -------------------------------------------------------------

const DEFAULT_STATE = {
  globalAlpha: 1,
  filter: 'none',
  fillStyle: '#000000',
  shadowBlur: 0,
  shadowColor: 'rgba(0, 0, 0, 0)',
  shadowOffsetX: 0,
  shadowOffsetY: 0,
  font: '10px sans-serif',
  textAlign: 'start',
  textBaseline: 'alphabetic',
  direction: 'inherit',
};

// Records the visible operations (clear, image, filled path, text) with the
// drawing state in force, and keeps that state as a canvas would: save and
// restore, a translate/scale transform, and setters that ignore what a canvas
// ignores (an alpha outside 0..1, a negative blur).
class Recorder {
  constructor() {
    this.state = { ...DEFAULT_STATE, matrix: [1, 0, 0, 1, 0, 0] };
    this.stack = [];
    this.path = [];
    this.ops = [];
    for (const key of Object.keys(DEFAULT_STATE)) {
      Object.defineProperty(this, key, {
        get: () => this.state[key],
        set: (value) => this.setState(key, value),
      });
    }
  }
  setState(key, value) {
    if (key === 'globalAlpha' && !(Number.isFinite(value) && value >= 0 && value <= 1)) return;
    if (key === 'shadowBlur' && !(Number.isFinite(value) && value >= 0)) return;
    this.state[key] = value;
  }
  snapshot() { return { ...this.state, matrix: [...this.state.matrix] }; }
  record(op, args, extra = {}) { this.ops.push({ op, args, state: this.snapshot(), ...extra }); }
  save() { this.stack.push(this.snapshot()); }
  restore() { if (this.stack.length) this.state = this.stack.pop(); }
  setTransform(a, b, c, d, e, f) { this.state.matrix = [a, b, c, d, e, f]; }
  translate(x, y) {
    const m = this.state.matrix;
    m[4] += m[0] * x + m[2] * y;
    m[5] += m[1] * x + m[3] * y;
  }
  scale(x, y) {
    const m = this.state.matrix;
    m[0] *= x; m[1] *= x; m[2] *= y; m[3] *= y;
    this.record('scale', [x, y]);
  }
  clearRect(...args) { this.record('clearRect', args); }
  // A clip to one rectangle, recorded with the transform in force.
  rect(...args) { this.path.push(['rect', ...args]); }
  clip() { this.record('clip', [], { path: this.path.map((p) => [...p]) }); }
  // An image by its source; a canvas of the page's with what was drawn on it
  // since it was last cleared.
  drawImage(image, ...args) {
    if (image instanceof CanvasElement) {
      const ops = image.recorder.ops;
      const cleared = ops.findLastIndex((op) => op.op === 'clearRect');
      this.record('drawImage', args, { image: 'canvas', size: [image.width, image.height], drawn: ops.slice(cleared + 1) });
    } else {
      this.record('drawImage', args, { image: image.src });
    }
  }
  // Metrics of a font of N px: every glyph 0.6 N wide, N high above the baseline.
  measureText(text) {
    const px = Number((/([\d.]+)px/.exec(this.state.font) || [0, 10])[1]);
    const width = 0.6 * px * String(text).length;
    return { width, actualBoundingBoxLeft: 0, actualBoundingBoxRight: width,
      actualBoundingBoxAscent: px, actualBoundingBoxDescent: 0.25 * px };
  }
  beginPath() { this.path = []; }
  arc(...args) { this.path.push(['arc', ...args]); }
  fill() { this.record('fill', [], { path: this.path.map((p) => [...p]) }); }
  fillText(text, x, y) { this.record('fillText', [x, y], { text }); }
  fillRect(...args) { this.record('fillRect', args); }
  // Nothing is rasterised: every pixel reads as transparent, and a filter
  // does not blur.
  getImageData(x, y, width, height) { return { width, height, data: new Uint8ClampedArray(width * height * 4) }; }
}

// --- the page ---------------------------------------------------------------

class FakeImage extends Target {
  constructor(page) {
    super();
    this.page = page;
    this.source = '';
    page.images.push(this);
  }
  get src() { return this.source; }
  set src(value) {
    this.source = String(value);
    this.page.sourcesSet.push(this.source);
  }
  removeAttribute(name) {
    if (name === 'src') this.source = '';
    this.page.attributesRemoved.push(name);
  }
}

// The fast drawing's pictures stand for what they show. A layer of sparks
// drawn with a shadow, or drawn blurred (at its colour's alpha) and then as
// it is, stands for its sparks filled with a shadow: the blur's deviation is
// half the shadow's blur, and the shadow has the colour of the spark. A
// picture of a text's glyphs stands for the text filled; its halo's
// picture, for nothing. A picture of one circle, drawn as it is, stands for
// the circle filled where the picture puts it, at the picture's alpha, in
// the device pixels it was drawn in; a picture of one image, drawn as it is
// at identity, for the image drawn where the picture puts it; a picture of
// one image filling it, drawn scaled into a box, for the image drawn into
// that box.
function expandLayers(ops) {
  const out = [];
  for (let i = 0; i < ops.length; i++) {
    const op = ops[i];
    if (!op.drawn) {
      out.push(op);
      continue;
    }
    const drawn = expandLayers(op.drawn);
    // A picture drawn as it is, at its place, at the identity transform.
    const plain = op.args.length === 2 && op.state.matrix.every((v, k) => v === [1, 0, 0, 1, 0, 0][k]) &&
      !(op.state.shadowBlur > 0) && op.state.filter === 'none';
    const [only] = drawn.length === 1 ? drawn : [];
    const [x, y] = op.args;
    const filled = only && only.op === 'drawImage' && !only.drawn && only.args.length === 4 &&
      [0, 0, ...op.size].every((v, k) => v === only.args[k]) &&
      only.state.matrix.every((v, k) => v === [1, 0, 0, 1, 0, 0][k]);
    if (op.args.length === 4 && filled) {
      out.push({ ...only, args: op.args, state: op.state });
      continue;
    }
    if (plain && only && only.op === 'drawImage' && !only.drawn) {
      const [a, b, c, d, e, f] = only.state.matrix;
      out.push({ ...only, state: { ...op.state, matrix: [a, b, c, d, e + x, f + y] } });
      continue;
    }
    if (plain && only && only.op === 'fill' && only.path.length === 1) {
      const [, cx, cy, ...rest] = only.path[0];
      out.push({ ...only, path: [['arc', x + cx, y + cy, ...rest]],
        state: { ...only.state, globalAlpha: op.state.globalAlpha * only.state.globalAlpha } });
      continue;
    }
    const blur = /^blur\(([\d.]+)px\)$/.exec(op.state.filter);
    const next = ops[i + 1];
    const fills = drawn.filter((fill) => fill.op === 'fill');
    // Where the picture puts the text, at the picture's alpha.
    const glyphs = drawn.filter((inner) => inner.op === 'fillText' && !(inner.state.shadowBlur > 0));
    if (glyphs.length) {
      const [x, y] = op.args;
      out.push(...glyphs.map((inner) => {
        const [a, , , d, e, f] = inner.state.matrix;
        return { ...inner, args: [(x + e) / a, (y + f) / d], state: { ...inner.state, globalAlpha: op.state.globalAlpha } };
      }));
      continue;
    }
    if (op.state.shadowBlur > 0) {
      const halo = { shadowBlur: op.state.shadowBlur, shadowColor: op.state.shadowColor };
      out.push(...fills.map((fill) => ({ ...fill, state: { ...fill.state, ...halo } })));
    } else if (blur && next && next.drawn && next.state.filter === 'none') {
      i++;
      out.push(...fills.map((fill) => {
        const alpha = parseInt(fill.state.fillStyle.slice(7, 9), 16) / 255;
        const halo = op.state.globalAlpha === alpha
          ? { shadowBlur: 2 * Number(blur[1]), shadowColor: fill.state.fillStyle } : { haloAlpha: op.state.globalAlpha };
        return { ...fill, state: { ...fill.state, ...halo } };
      }));
    } else {
      out.push(...fills);
    }
  }
  return out;
}

// A deterministic fallback for random numbers once the scripted ones run out.
function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function loadPage(options = {}) {
  const page = {
    // Timers and frames run on `now`; the page's wall clock is `now` plus
    // `wallOffset`, which a test may change to set the clock back.
    now: options.now ?? 1_700_000_000_000,
    wallOffset: 0,
    timers: [],
    timerSeq: 0,
    frameCallbacks: new Map(),
    frameSeq: 0,
    images: [],
    sourcesSet: [],
    attributesRemoved: [],
    logs: [],
    scripted: [],
    randomDraws: 0,
    fallbackRandom: seededRandom(options.seed ?? 1),
    quitCalls: 0,
    subscriptions: new Map(),
  };
  const recorder = new Recorder();
  const document = new Document(recorder);
  page.document = document;
  page.ctx = recorder;
  page.canvas = document.getElementById('kittenCanvas');

  const consoleFake = {};
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    consoleFake[level] = (...args) => page.logs.push({ level, args, line: args.map(String).join(' ') });
  }

  const startNow = page.now;
  const sandbox = {
    document,
    console: consoleFake,
    Image: function Image() { return new FakeImage(page); },
    // The monotonic clock: the timers' own, which the wall clock's offset leaves alone.
    performance: { now: () => page.now - startNow },
    setTimeout: (fn, ms = 0) => {
      const id = ++page.timerSeq;
      page.timers.push({ id, due: page.now + Math.max(0, Number(ms) || 0), fn });
      return id;
    },
    clearTimeout: (id) => { page.timers = page.timers.filter((t) => t.id !== id); },
    requestAnimationFrame: (fn) => {
      const id = ++page.frameSeq;
      page.frameCallbacks.set(id, fn);
      return id;
    },
    cancelAnimationFrame: (id) => { page.frameCallbacks.delete(id); },
  };
  // { dpr: undefined } leaves the ratio out altogether.
  if (!('dpr' in options)) sandbox.devicePixelRatio = 1;
  else if (options.dpr !== undefined) sandbox.devicePixelRatio = options.dpr;
  if (options.runtime) {
    sandbox.pocorin = {
      App: {
        QuitApp: (...args) => {
          page.quitCalls++;
          page.quitArgs = args;
          return options.quitApp ? options.quitApp() : Promise.resolve(null);
        },
      },
      events: {
        on: (name, handler) => {
          if (!page.subscriptions.has(name)) page.subscriptions.set(name, []);
          page.subscriptions.get(name).push(handler);
        },
      },
      quit: () => { page.runtimeQuitCalls = (page.runtimeQuitCalls || 0) + 1; },
    };
  }
  // A partial or odd runtime object, in place of the stub above.
  if (options.pocorin) sandbox.pocorin = options.pocorin;
  if (options.tauri) sandbox.__TAURI__ = options.tauri;

  const context = vm.createContext(sandbox);
  vm.runInContext('globalThis.window = globalThis;', context);
  vm.runInContext('(function (now, random) { Date.now = now; Math.random = random; })', context)(
    () => page.now + page.wallOffset,
    () => {
      page.randomDraws++;
      if (page.scripted.length) return page.scripted.shift();
      if (page.strictRandom) throw new Error('unexpected random draw');
      return page.fallbackRandom();
    },
  );
  vm.runInContext(APP_SOURCE, context, { filename: APP_JS });
  // Each frame redraws the whole canvas, so that every frame's operations
  // show all that it draws; { partial: true } has the page redraw only
  // what changed.
  vm.runInContext(`drawing.partial = ${Boolean(options.partial)};`, context);
  const readers = new Map();

  Object.assign(page, {
    context,
    // Any top-level name of the script, as the live value.
    get: (name) => {
      if (!readers.has(name)) readers.set(name, new vm.Script(name));
      return readers.get(name).runInContext(context);
    },
    // The same, copied into this realm (for deepStrictEqual).
    value: (name) => structuredClone(vm.runInContext(name, context)),
    run: (code) => vm.runInContext(code, context),
    set: (name, value) => {
      context.__value = value;
      vm.runInContext(`${name} = __value; delete globalThis.__value;`, context);
    },
    random: (...values) => { page.scripted.push(...values); },
    byId: (id) => document.getElementById(id),
    lines: () => page.logs.map((entry) => entry.line),

    loadImage(index) { page.images[index].fire(new FakeEvent('load', { bubbles: false })); },
    failImage(index) { page.images[index].fire(new FakeEvent('error', { bubbles: false })); },
    loadImages(order = [0, 1, 2, 3]) { for (const index of order) page.loadImage(index); },

    // Moves the wall clock on, firing the due timers in order of due time
    // (ties in the order they were started), each at its own due time.
    advance(ms) {
      const end = page.now + ms;
      for (;;) {
        let next = null;
        for (const timer of page.timers) {
          if (timer.due <= end && (!next || timer.due < next.due || (timer.due === next.due && timer.id < next.id))) next = timer;
        }
        if (!next) break;
        page.timers = page.timers.filter((t) => t !== next);
        page.now = Math.max(page.now, next.due);
        next.fn();
      }
      page.now = end;
    },
    // One display frame: runs the callbacks requested before it.
    frame() {
      const callbacks = [...page.frameCallbacks.values()];
      page.frameCallbacks.clear();
      for (const callback of callbacks) callback(page.now);
      return callbacks.length;
    },
    tick(ms = 16) { page.advance(ms); return page.frame(); },
    framePending: () => page.frameCallbacks.size > 0,

    // The recorded operations split into frames: each frame begins with the
    // clear of the whole canvas; layers of sparks stand for their sparks.
    frames() {
      const frames = [];
      for (const op of expandLayers(recorder.ops)) {
        if (op.op === 'clearRect') frames.push([]);
        if (frames.length) frames[frames.length - 1].push(op);
      }
      return frames;
    },
    lastFrame() {
      const start = recorder.ops.findLastIndex((op) => op.op === 'clearRect');
      return start < 0 ? undefined : expandLayers(recorder.ops.slice(start));
    },

    key(key, modifiers = {}) {
      const event = new FakeEvent('keydown', { key, ...modifiers });
      document.body.dispatchEvent(event);
      return event;
    },
    emit(name, ...args) {
      for (const handler of page.subscriptions.get(name) || []) handler(...args);
    },
    dispatch(element, type, init = {}) {
      const event = new FakeEvent(type, init);
      element.dispatchEvent(event);
      return event;
    },
    click(element, init = {}) { return page.dispatch(element, 'click', { button: 0, ...init }); },
    contextMenu(x, y, target = document.body) {
      return page.dispatch(target, 'contextmenu', { button: 2, clientX: x, clientY: y });
    },
  });
  return page;
}

// Lets pending promise callbacks run.
const settle = () => new Promise((resolve) => setImmediate(resolve));

module.exports = { loadPage, settle, APP_JS };
