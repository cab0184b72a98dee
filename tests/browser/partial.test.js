'use strict';
// Each frame redraws only what changed; the canvas must still show what a
// redraw of the whole canvas shows, on every frame. A scripted run (keys at
// 10 a second, clicks among them, the combo up to 15 and the powered pose, a
// big text, a faster burst, then quiet until the kitten rests) is drawn by
// the page's own frames, on a clock and display frames run by hand; after
// each frame the same state is drawn whole and compared with it, pixel by
// pixel, with the limits of the drawing test (drawing.test.js), and the
// partly drawn canvas is put back for the next frame. In Debian's Chromium
// (its blur filter and, as in WebKitGTK, shadows) and in WebKitGTK, the
// program's engine. The worst frame of each run lands in
// test-output/partial/ as partial | whole | difference x 8.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, WEBKITGTK, picturesScript, useBrowser, runInWebKitGTK } = require('./fixture');

const OUTPUT = path.join(process.env.POCORIN_TEST_OUTPUT || path.join(ROOT, 'test-output'), 'partial');

// In the page: the scripted run; returns the worst frame's figures, what
// the run went through, and the damaged pixels per frame. `shadows` has
// the sparks' halos cast as shadows where the filter would blur; `missText`
// leaves the click texts out of the damage (their measured box is empty)
// and the sparks off the canvas (whose boxes would hide the fault), which
// the comparison must notice.
async function scriptedRun({ shadows, missText }) {
  let seed = 12345;
  Math.random = () => {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    return seed / 2 ** 32;
  };
  // The clocks, the timers and the display frames, run by hand.
  const base = Date.now() + 1000;
  let now = 0;
  let timers = [];
  let sequence = 0;
  const callbacks = new Map();
  Date.now = () => base + now;
  performance.now = () => now;
  window.setTimeout = (fn, ms) => {
    timers.push({ id: ++sequence, due: now + Math.max(0, Number(ms) || 0), fn });
    return sequence;
  };
  window.clearTimeout = (id) => { timers = timers.filter((timer) => timer.id !== id); };
  window.requestAnimationFrame = (fn) => {
    callbacks.set(++sequence, fn);
    return sequence;
  };
  window.cancelAnimationFrame = (id) => callbacks.delete(id);
  const advance = (ms) => {
    const end = now + ms;
    for (;;) {
      const due = timers.filter((timer) => timer.due <= end).sort((a, b) => a.due - b.due || a.id - b.id)[0];
      if (!due) break;
      timers = timers.filter((timer) => timer !== due);
      now = Math.max(now, due.due);
      due.fn();
    }
    now = end;
  };
  const frame = () => {
    const due = [...callbacks.values()];
    callbacks.clear();
    for (const fn of due) fn(now);
  };
  if (missText) {
    const reset = Particle.prototype.reset;
    Particle.prototype.reset = function away() {
      reset.call(this);
      this.x = -1000;
      return this;
    };
    const measure = ctx.measureText.bind(ctx);
    ctx.measureText = (words) => {
      const metrics = measure(words);
      if (!words.includes('功德')) return metrics;
      return { actualBoundingBoxLeft: 0, actualBoundingBoxRight: 0, actualBoundingBoxAscent: 0, actualBoundingBoxDescent: 0 };
    };
  }
  drawing.filterBlurs = shadows ? false : null;
  drawing.partial = true;

  // Frame by frame: which action, if any, comes before it.
  const script = [];
  const keys = 'the quick brown fox jumps over the lazy dog ';
  for (let i = 0; i < 36; i++) script[6 * i] = i % 4 === 3 ? 'click' : keys[i % keys.length];
  for (let i = 0; i < 30; i++) script[216 + 2 * i] = i % 3 ? 'click' : 'k';

  const read = () => ctx.getImageData(0, 0, canvas.width, canvas.height);
  const kept = document.createElement('canvas');
  kept.width = canvas.width;
  kept.height = canvas.height;
  const keep = kept.getContext('2d');
  const copy = (from, to) => {
    to.save();
    to.setTransform(1, 0, 0, 1, 0, 0);
    to.globalCompositeOperation = 'copy';
    to.drawImage(from.canvas, 0, 0);
    to.restore();
  };
  const difference = (a, b) => {
    const diff = new ImageData(canvas.width, canvas.height);
    return { ...pixelDifference(a, b, 16, diff), diff };
  };

  const seen = { combo: 0, powered: false, big: false, glowing: false, fontChanges: 0, rested: false, restored: true };
  const damaged = [];
  let worst = { mean: -1 };
  let lastFont = '';
  for (let index = 0; index < 900; index++) {
    const action = script[index];
    if (action === 'click') performAction();
    else if (action) performAction(action);
    advance(1000 / 60);
    if (!callbacks.size) {
      seen.rested = true;
      break;
    }
    frame();
    damaged.push(drawing.inspect().damage.pixels);
    seen.combo = Math.max(seen.combo, comboCount);
    seen.powered = seen.powered || powered;
    seen.big = seen.big || floatingTexts.some((text) => text.bigTextSwitch && text.y > 0);
    seen.glowing = seen.glowing || (comboCount > 8 && particles.length > 0);
    if (floatingTexts.length && ctx.font !== lastFont) seen.fontChanges++;
    lastFont = ctx.font;

    const partly = read();
    copy(ctx, keep);
    drawing.partial = false;
    drawFrame();
    drawing.partial = true;
    const whole = read();
    copy(keep, ctx);
    const { diff, ...result } = difference(partly, whole);
    if (index % 16 === 0) seen.restored = seen.restored && pixelDifference(read(), partly, 0).worst === 0;
    if (result.mean > worst.mean || result.off > (worst.off || 0)) {
      worst = { ...result, frame: index, png: sideBySide([partly, whole, diff]) };
    }
  }
  damaged.sort((a, b) => a - b);
  return { worst, seen, frames: damaged.length, damaged, pixels: canvas.width * canvas.height };
}

// The run's verdict: the worst frame within the drawing test's limits (the
// mean difference per channel at most 1, 99.9 % of pixels within 16 of 255).
function withinLimits({ worst, pixels }) {
  return worst.mean <= 1 && worst.off <= 0.001 * pixels;
}

function describe(name, { worst, seen, frames, damaged, pixels }) {
  const median = damaged[Math.floor(damaged.length / 2)];
  const mean = damaged.reduce((a, b) => a + b, 0) / damaged.length;
  return `${name}: ${frames} frames, worst frame ${worst.frame}: mean ${worst.mean.toFixed(3)}, ` +
    `worst ${worst.worst.toFixed(1)}, ${worst.off} pixels off by more than 16; damaged pixels per frame ` +
    `mean ${Math.round(mean)}, median ${median} of ${pixels}; seen ${JSON.stringify(seen)}`;
}

function checkRun(t, name, result) {
  fs.mkdirSync(OUTPUT, { recursive: true });
  fs.writeFileSync(path.join(OUTPUT, name + '.png'), Buffer.from(result.worst.png, 'base64'));
  const detail = describe(name, result);
  t.diagnostic(detail);
  const { seen } = result;
  assert.ok(seen.combo === 15 && seen.powered && seen.big && seen.glowing && seen.fontChanges > 10 && seen.rested,
    `the run went through all it should: ${detail}`);
  assert.ok(seen.restored, 'the partly drawn canvas is put back exactly');
  assert.ok(withinLimits(result), detail);
}

const browser = useBrowser();

async function runInChromium(dpr, options) {
  const { context, page, errors } = await browser.open({ dpr, pictures: true });
  try {
    await page.waitForFunction(() => frameCount > 0);
    const result = await page.evaluate(scriptedRun, options);
    assert.deepEqual(errors, []);
    return result;
  } finally {
    await context.close();
  }
}

for (const dpr of [1, 1.5]) {
  for (const shadows of [false, true]) {
    const name = `chromium-dpr${dpr}-${shadows ? 'shadow' : 'filter'}`;
    test(`in Chromium each partly redrawn frame shows the whole redraw's pixels (pixel ratio ${dpr}, ` +
      `${shadows ? 'shadows' : 'blur filter'})`, async (t) => {
      checkRun(t, name, await runInChromium(dpr, { shadows }));
    });
  }
}

test('the comparison notices a box left out of the damage (the click texts\')', async (t) => {
  const result = await runInChromium(1, { missText: true });
  t.diagnostic(describe('missed click texts', result));
  assert.equal(withinLimits(result), false, 'old click texts stay on the canvas');
});

for (const dpr of [1, 2]) {
  test(`in WebKitGTK each partly redrawn frame shows the whole redraw's pixels (pixel ratio ${dpr})`,
    { skip: !WEBKITGTK && 'no WebKitGTK for Python here' }, (t) => {
      const script = `${picturesScript()}
        while (!(frameCount > 0)) await new Promise((resolve) => setTimeout(resolve, 10));
        const run = ${scriptedRun.toString()};
        return JSON.stringify({ dpr: window.devicePixelRatio, filter: drawing.filterBlurs, result: await run({}) });`;
      const run = runInWebKitGTK(script, { dpr, timeout: 240000 });
      assert.equal(run.status, 0, run.stderr);
      const got = JSON.parse(run.stdout);
      assert.equal(got.dpr, dpr);
      checkRun(t, `webkitgtk-dpr${dpr}`, got.result);
    });
}
