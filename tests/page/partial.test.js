'use strict';
// Each frame redraws only the rectangle where something changed: which
// rectangle, and when the whole canvas is redrawn instead. (That the pixels
// come out as a whole redraw's is tests/browser/partial.test.js's part.)
const test = require('node:test');
const assert = require('node:assert/strict');
const harness = require('./harness.js');

function loadPage() {
  const page = harness.loadPage({ partial: true });
  page.loadImages();
  return page;
}

// The clip of the last frame, or null for a frame drawn on the whole canvas;
// and what that frame drew.
function lastFrame(page) {
  const ops = page.ctx.ops.slice(page.opsBefore);
  const clip = ops.find((op) => op.op === 'clip');
  return { clip: clip ? clip.path[0].slice(1) : null, ops };
}

function frame(page) {
  page.opsBefore = page.ctx.ops.length;
  page.tick(16);
  return lastFrame(page);
}

test('the first frame, and the frame after a straightforward drawing, redraw the whole canvas', () => {
  const page = loadPage();
  assert.deepEqual(page.value('drawing.inspect().damage'), { rectangle: [0, 0, 260, 260], pixels: 260 * 260 });
  page.get('performAction')('a');
  assert.notEqual(frame(page).clip, null);
  page.run('drawing.fast = false; drawFrame(); drawing.fast = true;');
  const after = frame(page);
  assert.equal(after.clip, null);
  assert.deepEqual(after.ops[0].args, [0, 0, 260, 260]);
});

test('a frame redraws the rectangle bounding the boxes of the frame before and its own', async (t) => {
  const cases = [
    {
      name: 'a rising click text, no sparks: its old and new boxes, the cat left alone',
      setup: (page) => page.run(`floatingTexts.push({ x: 75, y: 60, life: 1, text: 'x', bigTextSwitch: false }); render();`),
      // 'x' at 20 px: 0.6 x 20 wide, 20 high above the baseline and 5
      // below (the harness's metrics), 2 px for the edges; drawn at 58.2,
      // then at 56.4.
      expect: [75 - 2, Math.floor(56.4 - 20) - 2, 75 + 12 + 2, Math.ceil(58.2 + 5) + 2],
      cat: false,
    },
    {
      name: 'a press: the cat\'s old and new places',
      setup: (page) => {
        page.run('particles.length = 0; floatingTexts.length = 0;');
      },
      act: (page) => page.run("performAction(undefined, true); particles.length = 0;"),
      // The cat's picture, 151 px square, at (30, 100), then 8 px down.
      expect: [30, 100, 181, 108 + 151],
      cat: true,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const page = loadPage();
      page.tick(16);
      c.setup(page);
      if (c.act) c.act(page);
      const { clip, ops } = frame(page);
      const [x, y, width, height] = clip;
      assert.deepEqual([x, y, x + width, y + height], c.expect);
      assert.equal(ops.some((op) => op.op === 'drawImage' && op.image === 'canvas'), c.cat);
      assert.deepEqual(ops.find((op) => op.op === 'clearRect').args, clip);
    });
  }
});

// The engine must still take the whole canvas as changed (its compositor
// would otherwise show the redrawn part alone): every partly redrawn frame
// ends with a fill of nothing over all of it.
const marksAll = (op) => op.op === 'fillRect' && op.state.fillStyle === 'rgba(0, 0, 0, 0)' &&
  op.args.join() === '0,0,260,260' && op.state.matrix.join() === '1,0,0,1,0,0';

test('a frame where nothing changed draws nothing but the fill that marks the canvas changed', () => {
  const page = loadPage();
  // Powered and at rest: the frames go on (the power timer), the picture stays.
  page.set('powered', true);
  page.run('wakeRenderer()');
  frame(page);
  const still = frame(page);
  assert.equal(still.ops.length, 1);
  assert.ok(marksAll(still.ops[0]), JSON.stringify(still.ops[0]));
  assert.equal(page.run('drawing.inspect().damage.pixels'), 0);
});

test('every partly redrawn frame of a streak ends with the fill that marks the whole canvas changed', () => {
  const page = loadPage();
  const act = page.get('performAction');
  let partly = 0;
  for (let i = 0; i < 60; i++) {
    if (i % 6 === 0) act(i % 12 ? 'k' : undefined);
    const { clip, ops } = frame(page);
    if (!clip) continue;
    partly++;
    assert.ok(marksAll(ops.at(-1)), `frame ${i}`);
    assert.equal(ops.filter(marksAll).length, 1);
  }
  assert.ok(partly > 50, `${partly} frames partly redrawn`);
});
