'use strict';
// The renderer rests while nothing on screen can change, and every frame it
// shows is the one an endless loop would show.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');

// A display that refreshes every 16 ms: after each refresh, what the canvas
// shows is the last frame drawn (a resting loop draws nothing new).
function shown(page) {
  const frame = page.lastFrame();
  return frame ? JSON.stringify(frame.map(({ op, args, image, text, path, state }) => ({ op, args, image, text, path, state }))) : 'empty';
}

// Scripted inputs: a list of [delay in ms, what happens]. Display refreshes
// happen every 16 ms of the clock in between.
function drive(page, script) {
  const act = page.get('performAction');
  const screens = [];
  let untilRefresh = 16;
  for (const [delay, what] of script) {
    let left = delay;
    while (left >= untilRefresh) {
      left -= untilRefresh;
      page.tick(untilRefresh);
      screens.push(shown(page));
      untilRefresh = 16;
    }
    page.advance(left);
    untilRefresh -= left;
    if (what === 'load') page.loadImages();
    else if (what === 'click') page.emit('mouse:clicked');
    else if (what === 'clock-back') page.wallOffset -= 5000;
    else if (what === 'rest') continue;
    else if (typeof what === 'string') page.emit('key:pressed', what);
    else if (what === null) act();
  }
  return screens;
}

function scenario() {
  const steps = [
    [5, 'x'], [40, 'y'], // before the images load: a backlog waits for the first frame
    [700, 'load'],
    [3000, 'a'], [3000, null],
  ];
  // A streak to 15, then quiet long enough for the decay, the powered pose
  // and the release timers to run out and the loop to rest.
  for (let i = 0; i < 16; i++) steps.push([i ? 60 : 2000, i % 2 ? 'click' : 'k']);
  steps.push([4000, 'b']);
  // Streaks to 11 broken by a reset while powered.
  for (let i = 0; i < 12; i++) steps.push([i ? 100 : 3000, 'click']);
  steps.push([300, 'click'], [5, 'c']);
  // An action just after a decay run, and a clock set back during one.
  for (let i = 0; i < 3; i++) steps.push([i ? 100 : 3000, 'd']);
  steps.push([2500, 'e'], [3000, 'f'], [1000, 'clock-back'], [1, 'g']);
  // A clock set back after the texts are gone but while the combo still
  // decays: the next action continues from whatever the combo then is.
  for (let i = 0; i < 9; i++) steps.push([i ? 60 : 3000, 'm']);
  steps.push([1400, 'clock-back'], [1, 'n']);
  // Lone actions with long rests between them, and the final rest.
  for (let i = 0; i < 6; i++) steps.push([1500 + i * 700, i % 3 ? 'click' : 'h']);
  steps.push([6000, 'rest']);
  return steps;
}

test('resting changes no frame that is shown', () => {
  const resting = loadPage({ runtime: true, seed: 7 });
  const endless = loadPage({ runtime: true, seed: 7 });
  endless.run('canRest = () => false'); // the loop that never stops asking
  const restingScreens = drive(resting, scenario());
  const endlessScreens = drive(endless, scenario());

  assert.equal(restingScreens.length, endlessScreens.length);
  for (let i = 0; i < restingScreens.length; i++) {
    if (restingScreens[i] !== endlessScreens[i]) assert.fail(`refresh ${i} differs`);
  }
  for (const name of ['comboCount', 'isPressed', 'powered', 'bodyShakeY', 'keyColumnIndex', 'lastClickTime']) {
    assert.ok(Object.is(resting.get(name), endless.get(name)), name);
  }
  // And resting saved frames: the endless loop drew on every refresh after
  // the images loaded, the resting one on well under half of them.
  const drawn = (page) => page.frames().length;
  assert.ok(drawn(endless) > 1500, `endless drew ${drawn(endless)}`);
  assert.ok(drawn(resting) < drawn(endless) / 2, `resting drew ${drawn(resting)} of ${drawn(endless)}`);
  assert.equal(resting.framePending(), false);
});

test('the loop rests only once the resting kitten is on screen, and wakes on an action', () => {
  const page = loadPage({ runtime: true });
  page.loadImages();
  assert.equal(page.framePending(), false, 'nothing to animate after the first frame');

  page.emit('key:pressed', 'a');
  assert.equal(page.framePending(), true);
  let frames = 0;
  while (page.framePending()) { page.tick(); frames++; }
  // The text lives 80 frames; the next frame finds the lists empty and draws
  // the resting kitten, after which no frame is asked for.
  assert.equal(frames, 81);
  const last = page.lastFrame();
  assert.deepEqual(last.map((op) => op.op), ['clearRect', 'drawImage']);
  assert.equal(last[1].image, 'cat_up.png');
  for (let i = 0; i < 50; i++) page.tick();
  assert.equal(page.frames().length, 1 + 81);

  page.emit('mouse:clicked');
  assert.equal(page.framePending(), true);
  page.tick();
  assert.equal(page.lastFrame()[1].image, 'cat_down.png');
});

test('a combo above 0 keeps the loop running until its decay ends', () => {
  const page = loadPage({ runtime: true });
  page.loadImages();
  page.emit('key:pressed', 'a');
  page.advance(100);
  page.emit('key:pressed', 'a');
  page.run('particles = []; floatingTexts = [];'); // nothing else live
  for (let i = 0; i < 80; i++) page.tick();
  assert.equal(page.framePending(), false);
  assert.equal(page.get('comboCount'), -0.19999999999999996);
});

test('pressed paws and the powered flag keep the loop running until their end is shown', async (t) => {
  await t.test('pressed', () => {
    const page = loadPage({ runtime: true });
    page.loadImages();
    page.emit('key:pressed', 'a');
    page.run('particles = []; floatingTexts = [];'); // nothing else live
    page.tick();
    assert.equal(page.lastFrame()[1].image, 'cat_down.png');
    while (page.framePending()) page.tick();
    assert.equal(page.lastFrame()[1].image, 'cat_up.png');
    assert.equal(page.now - page.get('lastClickTime'), 112, 'the first frame after the 110 ms release');
  });
  await t.test('powered', () => {
    const page = loadPage({ runtime: true });
    page.loadImages();
    for (let i = 0; i < 12; i++) { page.advance(100); page.emit('mouse:clicked'); }
    page.advance(150); // released
    page.tick();
    assert.equal(page.lastFrame()[1].image, 'cat_up_power.png');
    // As if the decay had just ended with nothing else live: only the
    // pending power timers remain.
    page.run('particles = []; floatingTexts = []; comboCount = 0;');
    const start = page.now;
    while (page.framePending()) page.tick();
    assert.equal(page.lastFrame()[1].image, 'cat_up.png');
    assert.equal(page.now - start, 112);
  });
});
