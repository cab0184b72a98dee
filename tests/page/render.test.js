'use strict';
// The frame renderer: decay, powered pose, the cat, sparks and texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const harness = require('./harness.js');

function loadPage(options) {
  const page = harness.loadPage(options);
  page.loadImages();
  return page;
}

// A quick streak of clicks (100 ms apart) whose last action leaves `combo`.
function streakTo(page, combo, key) {
  const act = page.get('performAction');
  for (let i = 0; i <= combo; i++) {
    page.advance(100);
    act(key);
  }
  assert.equal(page.get('comboCount'), combo);
}

const catOf = (frame) => frame.find((op) => op.op === 'drawImage').image;
const textsOf = (frame) => frame.filter((op) => op.op === 'fillText');
const fillsOf = (frame) => frame.filter((op) => op.op === 'fill');

test('decay: every run from a whole combo ends where the table says, frame by frame', async (t) => {
  const table = [
    [1, 6, -0.19999999999999996],
    [2, 11, -0.19999999999999973],
    [3, 15, -3.885780586188048e-16],
    [4, 20, -1.27675647831893e-15],
    [5, 25, -2.1649348980190553e-15],
    [6, 30, -3.0531133177191805e-15],
    [7, 35, -3.941291737419306e-15],
    [8, 40, -4.829470157119431e-15],
    [9, 45, -1.27675647831893e-15],
    [10, 51, -0.19999999999999796],
    [11, 56, -0.1999999999999944],
    [12, 61, -0.19999999999999085],
    [13, 66, -0.1999999999999873],
    [14, 71, -0.19999999999998375],
    [15, 76, -0.1999999999999802],
  ];
  for (const [combo, frames, end] of table) {
    await t.test(`from ${combo}`, () => {
      const page = loadPage();
      streakTo(page, combo);
      const values = [];
      for (let i = 0; i < 400 && page.framePending(); i++) {
        const before = page.get('comboCount');
        page.tick(16);
        const after = page.get('comboCount');
        if (after !== before) values.push(after);
      }
      assert.equal(values.length, frames);
      assert.ok(Object.is(values.at(-1), end), `ends at ${values.at(-1)}`);
      // Above 8 (sparks keep their halo) and above 10 (powered) for one
      // frame longer than exact tenths would be.
      assert.equal(values.filter((v) => v > 8).length, Math.max(0, 5 * (combo - 8)));
      assert.equal(values.filter((v) => v > 10).length, Math.max(0, 5 * (combo - 10)));
    });
  }
});

test('decay begins only after more than 900 ms of quiet', () => {
  const page = loadPage();
  streakTo(page, 3);
  page.tick(900);
  assert.equal(page.get('comboCount'), 3);
  page.tick(1);
  assert.equal(page.get('comboCount'), 2.8);
});

test('lifetimes: sparks 67 frames, texts 80, big texts 146', () => {
  const page = loadPage();
  // Every live spark drawn, also those flown off the canvas (the fast
  // drawing leaves those out).
  page.run('drawing.fast = false');
  // Combo 9, then a click that makes a big text.
  streakTo(page, 8);
  page.advance(100);
  page.random(...Array(4 * 9).fill(0.5), 0.9);
  page.get('performAction')();
  page.advance(100);
  page.random(...Array(4 * 10).fill(0.5));
  page.get('performAction')('a');
  const firstFrame = page.frames().length;
  for (let i = 0; i < 200; i++) page.tick();
  const frames = page.frames().slice(firstFrame);

  const drawsOf = (text) => frames.map((f) => textsOf(f).find((op) => op.text === text)).filter(Boolean);
  const key = drawsOf('a');
  assert.equal(key.length, 80);
  assert.ok(frames.slice(0, 80).every((f) => textsOf(f).some((op) => op.text === 'a')), 'on consecutive frames');
  assert.ok(Math.abs(key[0].state.globalAlpha - 0.9820541084889366) < 1e-12);
  assert.ok(key[79].state.globalAlpha > 0.007 && key[79].state.globalAlpha < 0.009);
  assert.ok(Math.abs(key[79].args[1] - (190 - 144)) < 1e-9, 'a text rises 144 px in 80 frames');

  const big = drawsOf('财运 +100\uFF01');
  assert.equal(big.length, 146);
  const bigAlphas = big.map((op) => op.state.globalAlpha);
  assert.ok(bigAlphas.slice(0, 66).every((a) => a === 1));
  assert.ok(bigAlphas[66] < 1);
  assert.ok(Math.abs(big[145].args[1] - (92 - 262.8)) < 1e-9, 'a big text rises 262.8 px');

  // Every spark was made before the first frame: each is drawn on 67
  // frames, the last of them fully transparent, and is gone on the 68th.
  const sparks = frames.map((f) => fillsOf(f));
  assert.equal(sparks[0].length, 61 + 9 + 10);
  assert.equal(sparks[66].length, 80);
  assert.ok(sparks[65].every((op) => op.state.globalAlpha > 0));
  assert.ok(sparks[66].every((op) => op.state.globalAlpha === 0));
  assert.equal(sparks[67].length, 0);
  assert.equal(page.get('particles').length, 0);
});

test('text styles by kind, and one font for all texts of a frame', () => {
  const page = loadPage();
  page.run(`floatingTexts.push(
    { x: 75, y: 92, life: 1.8, text: 'big', bigTextSwitch: true, isKeyText: true },
    { x: 140, y: 190, life: 1, text: 'key', bigTextSwitch: false, isKeyText: true },
    { x: 75, y: 110, life: 1, text: 'click', bigTextSwitch: false })`);
  page.set('comboCount', 4);
  page.set('lastClickTime', page.now); // no decay on this frame
  page.run('render()');
  const texts = textsOf(page.lastFrame());
  const styles = texts.map((op) => [op.text, op.state.fillStyle, op.state.shadowBlur, op.state.shadowColor,
    op.state.shadowOffsetX, op.state.shadowOffsetY, op.state.font, op.state.textAlign, op.state.textBaseline]);
  assert.deepEqual(styles, [
    ['big', '#ffdf00', 12, '#ffdf00', 0, 0, 'bold 24px Arial', 'start', 'alphabetic'],
    ['key', '#4fc3f7', 8, '#4fc3f7', 0, 0, 'bold 24px Arial', 'start', 'alphabetic'],
    ['click', '#ff758c', 0, 'rgba(0, 0, 0, 0)', 0, 0, 'bold 24px Arial', 'start', 'alphabetic'],
  ]);
  assert.deepEqual(texts.map((op) => op.args), [[75, 90.2], [140, 188.2], [75, 108.2]]);
  // Nothing leaks out of a frame's drawing.
  assert.equal(page.ctx.stack.length, 0);
  assert.equal(page.ctx.state.globalAlpha, 1);
  assert.equal(page.ctx.state.shadowBlur, 0);
});

test('font size: 20 + min(combo, 10), fractions included', async (t) => {
  await t.test('by combo', () => {
    for (const [combo, font] of [[0, 'bold 20px Arial'], [5, 'bold 25px Arial'], [10, 'bold 30px Arial'],
      [15, 'bold 30px Arial'], [-0.19999999999999996, 'bold 19.8px Arial'], [3.4000000000000004, 'bold 23.4px Arial']]) {
      const page = loadPage();
      page.run("floatingTexts.push({ x: 1, y: 100, life: 1, text: 't', bigTextSwitch: false })");
      page.set('comboCount', combo);
      page.set('lastClickTime', page.now);
      page.run('render()');
      assert.equal(textsOf(page.lastFrame())[0].state.font, font, `combo ${combo}`);
    }
  });
  await t.test('through a decay run from 1', () => {
    const page = loadPage();
    streakTo(page, 1, 'x');
    const fonts = [];
    for (let i = 0; i < 70; i++) {
      page.tick(16);
      const text = textsOf(page.lastFrame()).at(-1);
      if (text && fonts.at(-1) !== text.state.font) fonts.push(text.state.font);
    }
    assert.deepEqual(fonts, ['bold 21px Arial', 'bold 20.8px Arial', 'bold 20.6px Arial', 'bold 20.4px Arial',
      'bold 20.2px Arial', 'bold 20px Arial', 'bold 19.8px Arial']);
  });
  await t.test('texts grow with quick actions and shrink at once on a reset', () => {
    const page = loadPage();
    const act = page.get('performAction');
    const sizes = [];
    for (let i = 0; i <= 11; i++) {
      page.advance(100);
      act('k');
      page.tick(1);
      sizes.push(textsOf(page.lastFrame()).map((op) => op.state.font));
    }
    assert.deepEqual(sizes.at(-1), Array(12).fill('bold 30px Arial'));
    assert.deepEqual(sizes[3], Array(4).fill('bold 23px Arial'));
    page.advance(300);
    act('k');
    page.tick(1);
    assert.deepEqual(new Set(textsOf(page.lastFrame()).map((op) => op.state.font)), new Set(['bold 20px Arial']));
  });
});

// Counts the canvases the page makes from now on, and keeps them.
function madeCanvases(page) {
  const made = [];
  const create = page.document.createElement.bind(page.document);
  page.document.createElement = (tag) => {
    const element = create(tag);
    if (tag === 'canvas') made.push(element);
    return element;
  };
  return made;
}

// Acts every 50 ms (three display frames), the keys taken in turn from `keys`.
function typeFor(page, seconds, keys, from = 0) {
  const act = page.get('performAction');
  for (let i = 0; i < seconds * 20; i++) {
    act(keys[(from + i) % keys.length]);
    page.tick(16);
    page.tick(17);
    page.tick(17);
  }
  return from + seconds * 20;
}

const PANGRAM = 'the quick brown fox jumps over the lazy dog ';

test('typing a real text at 20 keys/s makes each text picture once', async (t) => {
  // A pangram with its spaces, 27 keys: each rising text needs one halo and
  // a glyph picture for each position within a pixel it passes (five at a
  // pixel ratio of 1, ten at 1.5), and they all fit the caches, so once
  // every key has been seen rising no picture is made again.
  for (const dpr of [1, 1.5]) {
    await t.test(`pixel ratio ${dpr}`, () => {
      const page = loadPage({ dpr });
      const made = madeCanvases(page);
      const typed = typeFor(page, 6, PANGRAM);
      assert.ok(made.length > 27, `pictures were made (${made.length})`);
      made.length = 0;
      typeFor(page, 6, PANGRAM, typed);
      assert.equal(made.length, 0);
    });
  }
});

test('the pictures stay within their budgets of bytes and counts, and each one let go is emptied', async (t) => {
  // Long key names make wide texts, whose pictures fill the budgets of
  // bytes before the counts.
  const names = Array.from({ length: 60 }, (_, i) => `function key ${i}`);
  const cases = [
    { name: 'a pangram, pixel ratio 1', dpr: 1, keys: PANGRAM },
    { name: 'a pangram, pixel ratio 3', dpr: 3, keys: PANGRAM },
    { name: 'long key names, pixel ratio 1', dpr: 1, keys: names, fills: ['halo', 'glyphs'] },
    { name: 'long key names, pixel ratio 2', dpr: 2, keys: names, fills: ['halo', 'glyphs'] },
    // Its halo alone is larger than the budget: kept by itself.
    { name: 'a key name wider than a budget', dpr: 1, keys: ['w'.repeat(300), 'a'], alone: ['halo'] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const page = harness.loadPage({ dpr: c.dpr });
      const made = madeCanvases(page);
      page.loadImages();
      const kinds = ['cat', 'spark', 'halo', 'glyphs'];
      const check = () => {
        const facts = page.run('drawing.inspect()');
        let held = 0;
        for (const kind of kinds) {
          const { count, bytes, limit, budget } = facts[kind];
          const alone = (c.alone || []).includes(kind) && count === 1;
          assert.ok(count <= limit && (bytes <= budget || alone), `${kind}: ${count} of ${limit}, ${bytes} of ${budget} bytes`);
          held += bytes;
        }
        // The canvases the page made that still have pixels are the
        // pictures the caches count, the spark layer, the filter's test and
        // the four poses.
        const layer = (260 * c.dpr + 2 * facts.layerMargin) ** 2 * 4;
        const poses = Object.values(page.get('poses')).map((pose) => pose.canvas);
        const live = made.filter((canvas) => !poses.includes(canvas)).map((canvas) => canvas.width * canvas.height * 4)
          .filter((bytes) => bytes > 0 && bytes !== layer && bytes !== 20);
        assert.equal(live.reduce((sum, bytes) => sum + bytes, 0), held);
        return facts;
      };
      const act = page.get('performAction');
      const fullest = {};
      for (let i = 0; i < 300; i++) {
        act(c.keys[i % c.keys.length]);
        for (const ms of [16, 17, 17]) {
          page.tick(ms);
          const facts = check();
          for (const kind of kinds) fullest[kind] = Math.max(fullest[kind] || 0, facts[kind].bytes / facts[kind].budget);
        }
      }
      // Where the budget is what bounds a cache, it was nearly filled, and
      // every text was still drawn.
      for (const kind of c.fills || []) assert.ok(fullest[kind] > 0.9, `${kind} filled to ${fullest[kind]}`);
      for (const kind of c.alone || []) assert.ok(fullest[kind] > 1, `${kind} filled to ${fullest[kind]}`);
      const drawn = textsOf(page.lastFrame()).map((op) => op.text);
      assert.deepEqual(drawn, page.value('floatingTexts').map((text) => text.text));
    });
  }
});

test('with nothing in flight the pictures of sparks and texts and the layer are let go, the cat\'s kept', () => {
  const page = harness.loadPage();
  const made = madeCanvases(page);
  page.loadImages();
  const typed = typeFor(page, 3, PANGRAM);
  const busy = page.run('drawing.inspect()');
  assert.ok(busy.spark.count > 0 && busy.halo.count > 0 && busy.glyphs.count > 0, JSON.stringify(busy));
  while (page.framePending()) page.tick();
  const quiet = page.run('drawing.inspect()');
  for (const kind of ['spark', 'halo', 'glyphs']) assert.deepEqual([quiet[kind].count, quiet[kind].bytes], [0, 0], kind);
  assert.equal(quiet.cat.count, busy.cat.count);
  // Nothing but the four poses, the cat's pictures (and the filter's 5 x 1
  // test) keeps pixels.
  const poses = Object.values(page.get('poses')).map((pose) => pose.canvas);
  const live = made.filter((canvas) => canvas.width * canvas.height > 5 && !poses.includes(canvas));
  assert.equal(live.length, quiet.cat.count);
  assert.equal(made.filter((canvas) => poses.includes(canvas)).length, 4);
  // The next streak makes them again and draws as the first did.
  typeFor(page, 3, PANGRAM, typed);
  assert.ok(page.run('drawing.inspect()').spark.count > 0);
  assert.deepEqual(textsOf(page.lastFrame()).map((op) => op.text), page.value('floatingTexts').map((text) => text.text));
});

test('at the largest size a spark is drawn from a picture of its circle, within a 32nd of a pixel', async (t) => {
  for (const dpr of [1, 1.5, 2]) {
    await t.test(`pixel ratio ${dpr}`, () => {
      const page = loadPage({ dpr });
      const act = page.get('performAction');
      for (let i = 0; i < 60; i++) {
        act('a');
        page.tick(16);
        page.tick(17);
        page.tick(17);
      }
      const fast = fillsOf(page.lastFrame());
      page.run('drawing.fast = false');
      page.run('drawFrame()');
      const plain = fillsOf(page.lastFrame());

      // Every spark is of the largest size by now and glows: the fast frame's
      // circles lie in the layer's device pixels, a margin from the canvas's.
      const margin = page.run('drawing.inspect().layerMargin');
      assert.ok(plain.every((op) => op.path[0][3] === 12));
      assert.ok(fast.length > 20 && fast.length < plain.length, `${fast.length} of ${plain.length} drawn`);
      let next = 0;
      for (const op of fast) {
        const [, x, y, radius] = op.path[0];
        assert.equal(radius, 12 * dpr);
        assert.deepEqual(op.state.matrix, [1, 0, 0, 1, 0, 0]);
        // The same spark in the straightforward frame, in the same order.
        while (next < plain.length && Math.hypot(plain[next].path[0][1] * dpr + margin - x,
          plain[next].path[0][2] * dpr + margin - y) > Math.SQRT2 / 32 + 1e-9) next++;
        assert.ok(next < plain.length, `a circle at (${x}, ${y}) stands for a spark`);
        assert.equal(op.state.globalAlpha, plain[next].state.globalAlpha);
        assert.equal(op.state.fillStyle, plain[next].state.fillStyle);
        assert.equal(op.state.shadowBlur, 10);
        next++;
      }
      // One picture for each colour and position within a pixel, at most.
      const { spark, sparkPhases } = page.run('drawing.inspect()');
      assert.ok(spark.count <= 2 * sparkPhases ** 2);
    });
  }
});

test('sparks: drawn with their colour, transparent below zero, halo from the live combo', () => {
  const page = loadPage();
  page.random(0.25, 0.75, 0.5, 0.5);
  page.get('performAction')('a'); // combo 0: a gold spark first
  page.tick();
  const [first] = fillsOf(page.lastFrame());
  assert.deepEqual(first.path, [['arc', 116, 142, 3.25, 0, 2 * Math.PI]]);
  assert.equal(first.state.fillStyle, '#ffd900a6');
  assert.equal(first.state.globalAlpha, 0.985);
  assert.equal(first.state.shadowBlur, 0);

  // Quick actions lift the combo above 8: the old gold spark gets a halo of
  // its own colour; a new spark made at combo 9 is pale yellow.
  for (let i = 0; i < 9; i++) { page.advance(100); page.get('performAction')('a'); }
  page.tick();
  const fills = fillsOf(page.lastFrame());
  assert.deepEqual([fills[0].state.fillStyle, fills[0].state.shadowBlur, fills[0].state.shadowColor], ['#ffd900a6', 10, '#ffd900a6']);
  assert.deepEqual([fills.at(-1).state.fillStyle, fills.at(-1).state.shadowColor], ['#fff3b09d', '#fff3b09d']);
  assert.equal(fills[0].state.shadowOffsetX, 0);

  // Once the decay brings the combo to 8 or below the halo goes.
  page.set('comboCount', 8.000000000000002);
  page.tick();
  assert.equal(fillsOf(page.lastFrame())[0].state.shadowBlur, 10);
  page.set('comboCount', 8);
  page.tick();
  assert.ok(fillsOf(page.lastFrame()).every((op) => op.state.shadowBlur === 0));
});

test('draw order: clear, cat, sparks oldest first, texts oldest first', () => {
  const page = loadPage();
  page.random(...Array(20).fill(0.1));
  page.get('performAction')('a');
  page.advance(50);
  page.random(...Array(20).fill(0.9), 0.1);
  page.get('performAction')();
  page.tick();
  const frame = page.lastFrame();
  assert.deepEqual(frame.map((op) => op.op), ['clearRect', 'drawImage', ...Array(10).fill('fill'), 'fillText', 'fillText']);
  assert.deepEqual(frame[0].args, [0, 0, 260, 260]);
  const xs = fillsOf(frame).map((op) => op.path[0][1]);
  assert.ok(xs.slice(0, 5).every((x) => x < 130) && xs.slice(5).every((x) => x > 130));
  assert.deepEqual(textsOf(frame).map((op) => op.text), ['a', '功德 +1']);
});

test('the cat: a 150 x 150 box at (-100, -30) from (130, 130 + shake)', async (t) => {
  for (const [combo, shake] of [[0, 8], [4, 10], [15, 15.5]]) {
    await t.test(`combo ${combo}`, () => {
      const page = loadPage();
      page.tick();
      let cat = page.lastFrame().find((op) => op.op === 'drawImage');
      assert.deepEqual([cat.args, cat.state.matrix], [[-100, -30, 150, 150], [1, 0, 0, 1, 130, 130]]);
      streakTo(page, combo);
      page.tick(1);
      cat = page.lastFrame().find((op) => op.op === 'drawImage');
      assert.deepEqual([cat.args, cat.state.matrix], [[-100, -30, 150, 150], [1, 0, 0, 1, 130, 130 + shake]]);
    });
  }
});

test('poses through a streak: combo 10 stays ordinary, 11 is powered', async (t) => {
  await t.test('combo 10', () => {
    const page = loadPage();
    const cats = [];
    for (let i = 0; i <= 10; i++) {
      page.get('performAction')();
      for (let f = 0; f < 5; f++) { page.tick(20); cats.push(catOf(page.lastFrame())); }
    }
    assert.equal(page.get('comboCount'), 10);
    for (let i = 0; i < 100; i++) { page.tick(16); cats.push(catOf(page.lastFrame())); }
    assert.deepEqual(new Set(cats), new Set(['cat_down.png', 'cat_up.png']));
  });
  await t.test('combo 11 and then quiet', () => {
    const page = loadPage();
    streakTo(page, 10);
    page.tick(16);
    page.advance(50);
    page.get('performAction')();
    const poses = [];
    let decayFrames = 0;
    for (let i = 0; i < 150; i++) {
      const before = page.get('comboCount');
      page.tick(16);
      if (page.get('comboCount') !== before) decayFrames++;
      poses.push([catOf(page.lastFrame()), decayFrames]);
    }
    const runs = [];
    for (const [cat] of poses) if (runs.at(-1) !== cat) runs.push(cat);
    assert.deepEqual(runs, ['cat_down_power.png', 'cat_up_power.png', 'cat_up.png']);
    assert.equal(poses[0][0], 'cat_down_power.png', 'powered on the very frame after the action');
    // Powered through the fifth decay frame (10.000000000000004), ordinary on the next.
    const lastPowered = poses.findLastIndex(([cat]) => cat === 'cat_up_power.png');
    assert.equal(poses[lastPowered][1], 5);
    assert.equal(poses[lastPowered + 1][0], 'cat_up.png');
  });
  await t.test('a reset from above 10 shows the powered press until the earliest power timer', () => {
    const page = loadPage();
    streakTo(page, 11);
    for (let i = 0; i < 20; i++) page.tick(16);
    assert.equal(catOf(page.lastFrame()), 'cat_up_power.png');
    page.get('performAction')('r'); // 320 ms of quiet: a reset
    assert.equal(page.get('comboCount'), 0);
    page.tick(1);
    assert.equal(catOf(page.lastFrame()), 'cat_down_power.png');
    page.tick(16);
    assert.equal(catOf(page.lastFrame()), 'cat_down.png');
  });
});

test('power: ends 100 ms after the earliest powered frame still due; the renderer never clears the flag', () => {
  const page = loadPage();
  streakTo(page, 11);
  const pendingBefore = page.timers.length;
  page.tick(1);
  page.tick(1);
  page.tick(1);
  // One timer waits for the earliest end, however many frames were powered.
  assert.ok(page.timers.length <= pendingBefore + 1, `${page.timers.length - pendingBefore} timers added`);
  assert.equal(page.get('powered'), true);
  // The combo drops below the threshold, the flag stays until a timer fires.
  page.set('comboCount', 10);
  page.tick(1);
  assert.equal(page.get('powered'), true);
  assert.equal(catOf(page.lastFrame()), 'cat_down_power.png');
  page.tick(96);
  assert.equal(page.get('powered'), true, 'the earliest power timer is due 100 ms after its frame');
  page.tick(1);
  assert.equal(page.get('powered'), false);
  assert.equal(catOf(page.lastFrame()), 'cat_up.png');

  // A long powered run: every frame shows the pose, however often an end
  // falls between frames, and after the drop the next end due clears it, not
  // the one 100 ms after the last powered frame.
  page.set('comboCount', 11);
  for (let i = 0; i < 30; i++) {
    page.tick(16);
    assert.equal(catOf(page.lastFrame()), 'cat_up_power.png', `frame ${i}`);
  }
  page.set('comboCount', 10);
  page.tick(16);
  assert.equal(page.get('powered'), false);
  assert.equal(catOf(page.lastFrame()), 'cat_up.png');

  // The wall clock set back an hour mid-run changes nothing of that.
  page.set('comboCount', 11);
  page.tick(16);
  page.wallOffset -= 3_600_000;
  page.set('lastClickTime', page.get('Date.now()'));
  for (let i = 0; i < 10; i++) page.tick(16);
  assert.equal(page.get('powered'), true);
  page.set('comboCount', 10);
  page.tick(100);
  assert.equal(page.get('powered'), false);
});
