'use strict';
// Canvas set-up, image loading and the start gate; page input wiring.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');

test('canvas backing store and scale follow the device pixel ratio', async (t) => {
  const cases = [
    { name: 'ratio 1', options: { dpr: 1 }, backing: 260, scale: 1 },
    { name: 'ratio 1.25', options: { dpr: 1.25 }, backing: 325, scale: 1.25 },
    { name: 'ratio 1.5', options: { dpr: 1.5 }, backing: 390, scale: 1.5 },
    { name: 'ratio 2', options: { dpr: 2 }, backing: 520, scale: 2 },
    // 260 x 1.1 is 286.00000000000006: the canvas truncates it.
    { name: 'fractional product', options: { dpr: 1.1 }, backing: 286, scale: 1.1 },
    { name: 'ratio missing', options: { dpr: undefined }, backing: 260, scale: 1 },
    { name: 'ratio zero', options: { dpr: 0 }, backing: 260, scale: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const page = loadPage(c.options);
      assert.equal(page.canvas.width, c.backing);
      assert.equal(page.canvas.height, c.backing);
      assert.equal(page.canvas.style.width, '260px');
      assert.equal(page.canvas.style.height, '260px');
      assert.equal(page.get('size'), 260);
      assert.equal(page.get('dpr'), c.scale);
      // Scaled exactly once, before anything is drawn.
      const scales = page.ctx.ops.filter((op) => op.op === 'scale');
      assert.deepEqual(scales.map((op) => op.args), [[c.scale, c.scale]]);
      // Drawing stays in CSS pixels: the cat's box maps to (30, 100) on the canvas.
      page.loadImages();
      const cat = page.lastFrame().find((op) => op.op === 'drawImage');
      const [a, , , d, e, f] = cat.state.matrix;
      const round = (v) => Math.round(v * 1e9) / 1e9;
      assert.deepEqual([round((e + a * cat.args[0]) / c.scale), round((f + d * cat.args[1]) / c.scale)], [30, 100]);
      assert.deepEqual(page.lastFrame()[0].args, [0, 0, 260, 260]);
    });
  }
});

test('the four images are created and given their sources in order', () => {
  const page = loadPage();
  assert.deepEqual(page.sourcesSet, ['cat_up.png', 'cat_down.png', 'cat_down_power.png', 'cat_up_power.png']);
  const assets = page.get('assets');
  assert.deepEqual(Object.keys(assets), ['up', 'down', 'downPowered', 'upPowered']);
  assert.deepEqual(Object.values(assets), page.images);
});

test('start gate: the first frame follows the last of the four loads at once', async (t) => {
  for (const order of [[0, 1, 2, 3], [3, 1, 0, 2], [2, 3, 1, 0]]) {
    await t.test(`loads in order ${order}`, () => {
      const page = loadPage();
      page.loadImages(order.slice(0, 3));
      assert.equal(page.frames().length, 0);
      page.loadImage(order[3]);
      assert.equal(page.frames().length, 1, 'drawn at once, not on a display frame');
      // A repeated load event does not start a second loop.
      page.loadImage(order[0]);
      assert.equal(page.frames().length, 1);
    });
  }
});

test('each pose is scaled once from its image at its load, at three times the drawn size, and the image let go', async (t) => {
  for (const [dpr, side] of [[1, 450], [0.5, 450], [1.25, 563], [2, 900]]) {
    await t.test(`pixel ratio ${dpr}`, () => {
      const page = loadPage({ dpr });
      const poses = page.get('poses');
      page.loadImage(2);
      assert.deepEqual(page.attributesRemoved, ['src']);
      assert.equal(page.images[2].src, '');
      const made = poses.downPowered;
      assert.deepEqual([made.canvas.width, made.canvas.height], [side, side]);
      const ops = made.canvas.getContext('2d').ops;
      assert.deepEqual(ops.map((op) => [op.op, op.image, op.args]), [['drawImage', 'cat_down_power.png', [0, 0, side, side]]]);
      assert.equal(poses.up, null);
      // A second load of the same image (its source gone) makes nothing anew.
      page.loadImage(2);
      assert.equal(page.get('poses').downPowered, made);
      assert.equal(ops.length, 1);
      page.loadImages([0, 1, 3]);
      assert.equal(page.attributesRemoved.length, 4);
      // The frames draw from the poses, never from an image.
      const cat = page.lastFrame().find((op) => op.op === 'drawImage');
      assert.equal(cat.image, 'cat_up.png');
      const direct = page.ctx.ops.filter((op) => op.op === 'drawImage' && op.image !== 'canvas');
      assert.deepEqual(direct, []);
    });
  }
});

test('an image that fails to load makes no pose and no frame, the others\' poses made', () => {
  const page = loadPage({ runtime: true });
  page.loadImages([0, 1, 3]);
  page.failImage(2);
  page.key('a');
  for (let i = 0; i < 20; i++) page.tick();
  assert.equal(page.frames().length, 0);
  const poses = page.get('poses');
  assert.equal(poses.downPowered, null);
  assert.ok(poses.up && poses.down && poses.upPowered);
  assert.equal(page.images[2].src, 'cat_down_power.png', 'a failed image is left as it is');
});

test('with one image failing nothing is ever drawn, while actions still count', () => {
  const page = loadPage({ runtime: true });
  page.loadImages([0, 1, 3]);
  page.key('a');
  page.advance(100);
  page.emit('mouse:clicked');
  for (let i = 0; i < 200; i++) page.tick();
  assert.equal(page.frames().length, 0);
  assert.equal(page.framePending(), false);
  assert.equal(page.get('comboCount'), 1, 'no frame, so no decay');
  assert.equal(page.get('powered'), false);
  assert.equal(page.get('floatingTexts').length, 2);
});

test('actions before the first frame are kept as a bounded backlog of the newest items', () => {
  const page = loadPage({ runtime: true });
  for (let i = 0; i < 100; i++) {
    page.advance(100);
    page.emit('key:pressed', `k${i}`);
  }
  const particles = page.get('particles');
  const texts = page.value('floatingTexts');
  assert.equal(particles.length, 64);
  assert.deepEqual(texts.map((text) => text.text), Array.from({ length: 16 }, (_, i) => `k${84 + i}`));
  // The newest particle is the last one the last action made.
  assert.equal(particles[63].color, '#fff3b09d');

  page.loadImages();
  const first = page.lastFrame();
  assert.equal(first.filter((op) => op.op === 'fill').length, 64);
  assert.equal(first.filter((op) => op.op === 'fillText').length, 16);

  // Once frames run, only frames prune: a quick streak may hold more.
  for (let i = 0; i < 10; i++) {
    page.advance(100);
    page.emit('key:pressed', 'x');
  }
  assert.equal(page.get('particles').length, 64 + 10 * 12);
  assert.equal(page.get('floatingTexts').length, 26);
});

test('page key listener: one code unit and no Ctrl, Alt or Meta', async (t) => {
  const cases = [
    { key: 'a', acts: true, shown: 'a' },
    { key: 'A', mods: { shiftKey: true }, acts: true, shown: 'a' },
    { key: ' ', acts: true, shown: ' ' },
    { key: '7', acts: true, shown: '7' },
    { key: 'é', acts: true, shown: 'é' },
    { key: 'Ä', acts: true, shown: 'ä' },
    { key: 'Enter', acts: false },
    { key: 'Shift', mods: { shiftKey: true }, acts: false },
    { key: 'ArrowLeft', acts: false },
    { key: 'F5', acts: false },
    { key: 'Dead', acts: false },
    { key: 'Process', acts: false },
    { key: '😀', acts: false },
    { key: '', acts: false },
    { key: 'a', mods: { ctrlKey: true }, acts: false },
    { key: 'a', mods: { altKey: true }, acts: false },
    { key: 'a', mods: { metaKey: true }, acts: false },
    { key: 'A', mods: { ctrlKey: true, shiftKey: true }, acts: false },
  ];
  for (const c of cases) {
    await t.test(`${JSON.stringify(c.key)} ${JSON.stringify(c.mods || {})}`, () => {
      const page = loadPage();
      const event = page.key(c.key, c.mods);
      const texts = page.value('floatingTexts');
      if (c.acts) {
        assert.deepEqual(texts.map((text) => text.text), [c.shown]);
        assert.equal(page.get('isPressed'), true);
      } else {
        assert.equal(texts.length, 0);
        assert.equal(page.get('lastClickTime'), 0);
      }
      assert.equal(event.defaultPrevented, false);
      assert.equal(event.propagationStopped, false);
    });
  }
});

test('host events become key and click actions; both console lines in order', () => {
  const page = loadPage({ runtime: true });
  assert.deepEqual([...page.subscriptions.keys()], ['key:pressed', 'key:hidden', 'mouse:clicked']);
  assert.deepEqual(page.lines(), [
    'Not running in Tauri: the window is dragged by the host shell.',
    'Global key and mouse listener registered.',
  ]);

  page.emit('key:pressed', 'SPACE');
  page.advance(10);
  page.emit('key:pressed', "\\'");
  page.advance(10);
  // Combo 2: six sparks of four draws each, then the small-text draw.
  page.random(...Array(24).fill(0.5), 0.1);
  page.strictRandom = true;
  page.emit('mouse:clicked');
  assert.equal(page.scripted.length, 0);
  page.strictRandom = false;
  const texts = page.value('floatingTexts');
  assert.deepEqual(texts.map((t) => [t.text, t.isKeyText]), [['space', true], ["\\'", true], ['功德 +1', undefined]]);
  assert.equal(page.get('comboCount'), 2);
  // A key focused on the page and the same key from the host: two key actions.
  page.key('q');
  page.emit('key:pressed', 'Q');
  assert.deepEqual(page.value('floatingTexts').slice(3).map((t) => t.text), ['q', 'q']);
});

test('a hidden key (typed into a password field) reacts as a key and floats no text', () => {
  const page = loadPage({ runtime: true });
  page.loadImages();
  page.emit('key:pressed', 'a');
  // A streak of hidden keys: the combo, the press and the sparks of key
  // actions, no random draw beyond the sparks, and no text of any kind.
  for (let combo = 1; combo <= 11; combo++) {
    page.advance(100);
    const sparks = 5 + Math.floor(combo / 2);
    page.random(...Array(4 * sparks).fill(0.99));
    page.strictRandom = true;
    const before = page.value('particles').length;
    page.emit('key:hidden');
    assert.equal(page.scripted.length, 0, `combo ${combo}: the sparks' draws only`);
    page.strictRandom = false;
    assert.equal(page.get('comboCount'), combo);
    assert.equal(page.get('isPressed'), true);
    assert.equal(page.value('particles').length - before, sparks);
  }
  assert.deepEqual(page.value('floatingTexts').map((t) => t.text), ['a']);
  assert.equal(page.get('keyColumnIndex'), 1, 'hidden keys take no column');
  page.advance(150);
  page.tick();
  assert.equal(page.lastFrame()[1].image, 'cat_up_power.png', 'above combo 10 the powered pose');
});

test('without the page runtime only the page keys react and one line is written'
, async (t) => {
  const runtimes = {
    'no runtime': undefined,
    'runtime without events': { App: {}, quit() {} },
    'events without on': { events: {}, quit() {} },
    'on that is no function': { events: { on: 'on' } },
  };
  for (const [name, pocorin] of Object.entries(runtimes)) {
    await t.test(name, () => {
      const page = loadPage({ pocorin });
      assert.deepEqual(page.lines(), ['Not running in Tauri: the window is dragged by the host shell.']);
      page.key('x');
      assert.equal(page.get('floatingTexts').length, 1);
    });
  }
});

test('under Tauri a primary press on the body starts the window drag at once', async (t) => {
  const flavours = {
    'current window API': (win) => ({ window: { getCurrentWindow: () => win } }),
    'older appWindow API': (win) => ({ window: { appWindow: win } }),
  };
  for (const [name, make] of Object.entries(flavours)) {
    await t.test(name, () => {
      let drags = 0;
      const page = loadPage({ runtime: true, tauri: make({ startDragging: () => { drags++; return Promise.resolve(); } }) });
      assert.deepEqual(page.lines(), ['Global key and mouse listener registered.']);
      const card = page.byId('app');
      page.dispatch(card, 'mousedown', { button: 2 });
      page.dispatch(card, 'mousedown', { button: 1 });
      assert.equal(drags, 0);
      page.dispatch(page.canvas, 'mousedown', { button: 0 });
      assert.equal(drags, 1);
      assert.equal(page.get('lastClickTime'), 0, 'a press on the page is no action');
    });
  }
});
