'use strict';
// performAction: the combo, the press, the sparks and the floating texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const harness = require('./harness.js');

// The images load at once: before the first frame the lists keep only a
// bounded backlog, which would hide the sizes of bursts.
function loadPage(options) {
  const page = harness.loadPage(options);
  page.loadImages();
  return page;
}

// Actions `gap` ms apart; returns the combo after each.
function actions(page, gaps, key) {
  const act = page.get('performAction');
  return gaps.map((gap) => {
    page.advance(gap);
    act(key);
    return page.get('comboCount');
  });
}

// A quick streak whose last action leaves the combo at `combo`.
function streakTo(page, combo, key) {
  actions(page, Array(combo + 1).fill(100), key);
  assert.equal(page.get('comboCount'), combo);
}

test('combo: the 250 ms window is strict and the combo caps at 15', async (t) => {
  const cases = [
    { name: 'first action', gaps: [5], combos: [0] },
    { name: '249 ms', gaps: [5, 249], combos: [0, 1] },
    { name: '250 ms', gaps: [5, 250], combos: [0, 0] },
    { name: 'streak broken and restarted', gaps: [5, 100, 100, 300, 1], combos: [0, 1, 2, 0, 1] },
    { name: 'twenty quick actions', gaps: Array(20).fill(249), combos: [...Array(16).keys(), 15, 15, 15, 15] },
    { name: 'same millisecond', gaps: [5, 0, 0], combos: [0, 1, 2] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.deepEqual(actions(loadPage(), c.gaps), c.combos));
  }
});

test('press depth, burst size and click-text height follow the combo', async (t) => {
  for (const combo of [0, 1, 2, 3, 8, 9, 14, 15]) {
    await t.test(`combo ${combo}`, () => {
      const page = loadPage();
      if (combo > 0) streakTo(page, combo - 1);
      const before = page.get('particles').length;
      actions(page, [combo > 0 ? 100 : 1000]);
      const burst = page.get('particles').length - before;
      assert.equal(page.get('comboCount'), combo);
      assert.equal(burst, 5 + Math.floor(combo / 2));
      assert.equal(page.get('bodyShakeY'), 8 + combo / 2);
      assert.equal(page.get('isPressed'), true);
      page.get('performAction')(); // within 250 ms: combo + 1 (capped)
      const next = Math.min(combo + 1, 15);
      assert.equal(page.value('floatingTexts').at(-1).y, 110 - 2 * next);
    });
  }
});

test('at combo 15 an action throws 12 sparks, presses 15.5 px and places a click text at y 80', () => {
  const page = loadPage();
  streakTo(page, 15);
  const before = page.get('particles').length;
  page.advance(10);
  page.get('performAction')();
  assert.equal(page.get('particles').length - before, 12);
  assert.equal(page.get('bodyShakeY'), 15.5);
  assert.equal(page.value('floatingTexts').at(-1).y, 80);
});

test('a spark is made from four draws in order and the combo of its action', async (t) => {
  // r1..r4 = 0.25, 0.75, 0.5, 0.5
  const cases = [
    { combo: 0, particle: { x: 115, y: 150, vx: 1, vy: -8, opacity: 1, size: 3.25, color: '#ffd900a6' } },
    { combo: 5, particle: { x: 115, y: 150, vx: 1.625, vy: -8, opacity: 1, size: 7.25, color: '#ffd900a6' } },
    { combo: 6, particle: { x: 115, y: 150, vx: 1.75, vy: -8, opacity: 1, size: 8.05, color: '#fff3b09d' } },
    { combo: 11, particle: { x: 115, y: 150, vx: 2.375, vy: -8, opacity: 1, size: 12, color: '#fff3b09d' } },
    { combo: 15, particle: { x: 115, y: 150, vx: 2.875, vy: -8, opacity: 1, size: 12, color: '#fff3b09d' } },
  ];
  for (const c of cases) {
    await t.test(`combo ${c.combo}`, () => {
      const page = loadPage();
      page.set('comboCount', c.combo);
      page.random(0.25, 0.75, 0.5, 0.5);
      page.strictRandom = true;
      const Particle = page.get('Particle');
      const particle = structuredClone(new Particle());
      assert.equal(page.randomDraws, 4);
      assert.deepEqual(Object.keys(particle), ['x', 'y', 'vx', 'vy', 'opacity', 'size', 'color']);
      for (const [field, expected] of Object.entries(c.particle)) {
        assert.ok(Math.abs(particle[field] - expected) < 1e-12 || particle[field] === expected, `${field}: ${particle[field]}`);
      }
    });
  }
  await t.test('range ends', () => {
    const page = loadPage();
    const Particle = page.get('Particle');
    page.random(0, 0, 0, 0);
    const low = new Particle();
    assert.deepEqual([low.x, low.vx, low.vy, low.size], [100, -2, -4, 2.5]);
    page.random(0.999, 0.999, 0.999, 0.999);
    const high = new Particle();
    assert.ok(high.x < 160 && high.vx < 2 && high.vy > -12 && high.size < 4);
  });
});

test('a spark moves, then feels gravity, then fades, once per update', () => {
  const page = loadPage();
  page.random(0.25, 0.75, 0.5, 0.5);
  const particle = new (page.get('Particle'))();
  particle.update();
  assert.deepEqual([particle.x, particle.y, particle.vy, particle.opacity], [116, 142, -7.85, 0.985]);
  particle.update();
  assert.deepEqual([particle.x, particle.y], [117, 134.15]);
});

test('texts: key texts rotate through three columns, clicks do not move the rotation', () => {
  const page = loadPage();
  const act = page.get('performAction');
  const sequence = ['a', undefined, 'B', 'SPACE', undefined, '', 'c', 'd'];
  for (const key of sequence) {
    page.advance(300);
    act(key);
  }
  const texts = page.value('floatingTexts');
  assert.deepEqual(texts.map((t) => [t.x, t.text.startsWith('功德') || t.text.startsWith('财运') ? 'click' : t.text]), [
    [140, 'a'], [75, 'click'], [160, 'b'], [180, 'space'], [75, 'click'], [75, 'click'], [140, 'c'], [160, 'd'],
  ]);
  assert.deepEqual(texts[0], { x: 140, y: 190, life: 1, text: 'a', bigTextSwitch: false, isKeyText: true });
  assert.equal('isKeyText' in texts[1], false);
  assert.equal(page.get('keyColumnIndex'), 2);
});

test('a key action draws only its sparks and never makes a blessing, whatever the combo', () => {
  const page = loadPage();
  streakTo(page, 14);
  page.advance(10);
  const sparks = 5 + Math.floor(15 / 2);
  page.random(...Array(4 * sparks).fill(0.99));
  page.strictRandom = true;
  page.randomDraws = 0;
  page.get('performAction')('Q');
  assert.equal(page.randomDraws, 4 * sparks);
  assert.deepEqual(page.value('floatingTexts').at(-1), { x: 140, y: 190, life: 1, text: 'q', bigTextSwitch: false, isKeyText: true });
});

test('click texts: the big-text draw only above combo 8, then the small-text draw', async (t) => {
  const cases = [
    { combo: 0, draws: [0.81], text: '财运 +1', life: 1, big: false },
    { combo: 0, draws: [0.8], text: '功德 +1', life: 1, big: false },
    { combo: 8, draws: [0.99], text: '财运 +1', life: 1, big: false },
    { combo: 9, draws: [0.81], text: '财运 +100\uFF01', life: 1.8, big: true },
    { combo: 9, draws: [0.8, 0.81], text: '财运 +1', life: 1, big: false },
    { combo: 15, draws: [0.5, 0.2], text: '功德 +1', life: 1, big: false },
    { combo: 15, draws: [0.9], text: '财运 +100\uFF01', life: 1.8, big: true },
  ];
  for (const c of cases) {
    await t.test(`combo ${c.combo}, draws ${c.draws}`, () => {
      const page = loadPage();
      if (c.combo > 0) streakTo(page, c.combo - 1);
      page.advance(c.combo > 0 ? 100 : 1000);
      const sparks = 5 + Math.floor(c.combo / 2);
      page.random(...Array(4 * sparks).fill(0.5), ...c.draws);
      page.strictRandom = true;
      page.get('performAction')();
      assert.equal(page.scripted.length, 0, 'every scripted draw used, and no more');
      assert.deepEqual(page.value('floatingTexts').at(-1), {
        x: 75, y: 110 - 2 * c.combo, life: c.life, text: c.text, bigTextSwitch: c.big,
      });
    });
  }
});

test('press: the earliest pending release ends whatever press is current', () => {
  const page = loadPage();
  const act = page.get('performAction');
  const start = page.now;
  act('a');
  for (let i = 0; i < 3; i++) { page.advance(30); act('a'); }
  assert.equal(page.get('bodyShakeY'), 9.5);
  page.advance(start + 109 - page.now);
  assert.equal(page.get('isPressed'), true);
  page.advance(1);
  assert.equal(page.get('isPressed'), false, 'up 110 ms after the first action, 20 ms after the last');
  assert.equal(page.get('bodyShakeY'), 0);
  // The later timers find the paws up and change nothing; a new press made
  // meanwhile is released early by the next of them (due at start + 140).
  page.advance(10);
  act('b');
  assert.equal(page.get('isPressed'), true);
  page.advance(start + 140 - page.now);
  assert.equal(page.get('isPressed'), false);
});

test('an action after a decay run starts at 0; a clock set back continues from the decayed value', () => {
  const page = loadPage();
  streakTo(page, 1);
  for (let i = 0; i < 120; i++) page.tick();
  assert.equal(page.get('comboCount'), -0.19999999999999996);

  const backInTime = loadPage();
  streakTo(backInTime, 1);
  for (let i = 0; i < 120; i++) backInTime.tick();

  actions(page, [0]);
  assert.equal(page.get('comboCount'), 0);

  backInTime.wallOffset -= 60_000;
  const before = backInTime.get('particles').length;
  backInTime.random(...Array(20).fill(0.5), 0.1);
  backInTime.get('performAction')();
  assert.equal(backInTime.get('comboCount'), 0.8);
  assert.equal(backInTime.get('particles').length - before, 5);
  assert.equal(backInTime.get('bodyShakeY'), 8.4);
  assert.equal(backInTime.value('floatingTexts').at(-1).y, 108.4);
  assert.ok(Math.abs(backInTime.get('particles').at(-1).size - 3.89) < 1e-12);
});

test('sparks and texts are reused: a long run makes no more of them than were ever live at once', () => {
  const page = loadPage({ runtime: true });
  const sparks = new Set();
  const texts = new Set();
  let peakSparks = 0;
  let peakTexts = 0;
  // 10 s of fast typing (an action every 3 frames) with a click now and
  // then, a rest, then more.
  for (const round of [0, 1]) {
    for (let i = 0; i < 600; i++) {
      if (i % 3 === 0) {
        if (i % 30 === 0) page.emit('mouse:clicked');
        else page.emit('key:pressed', 'k');
      }
      page.tick(16);
      for (const spark of page.get('particles')) sparks.add(spark);
      for (const text of page.get('floatingTexts')) texts.add(text);
      peakSparks = Math.max(peakSparks, page.get('particles').length);
      peakTexts = Math.max(peakTexts, page.get('floatingTexts').length);
    }
    if (round === 0) while (page.framePending()) page.tick();
  }
  assert.ok(sparks.size <= peakSparks + 12, `${sparks.size} sparks made, at most ${peakSparks} live`);
  assert.ok(texts.size <= peakTexts + 2, `${texts.size} texts made, at most ${peakTexts} live`);

  // A reused item is a new one in every respect: a spark from the four draws,
  // a click text without the key text's flag.
  page.run("floatingTexts.length = 0; particles.length = 0;");
  page.advance(1000);
  page.random(0.25, 0.75, 0.5, 0.5);
  page.emit('mouse:clicked');
  const spark = page.value('particles')[0];
  assert.deepEqual(spark, { x: 115, y: 150, vx: 1, vy: -8, opacity: 1, size: 3.25, color: '#ffd900a6' });
  const click = page.value('floatingTexts')[0];
  assert.equal('isKeyText' in click, false);
  page.emit('key:pressed', 'Q');
  const { x, ...key } = page.value('floatingTexts')[1];
  assert.ok([140, 160, 180].includes(x), `x ${x}`);
  assert.deepEqual(key, { y: 190, life: 1, text: 'q', bigTextSwitch: false, isKeyText: true });
});
