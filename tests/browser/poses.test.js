'use strict';
// The cat drawn from the poses' canvases (each image scaled once to twice the
// drawn size, the image then let go) looks like the cat drawn straight from
// the full-size image, as the page drew it before: each pose, at rest and
// pressed (shaken down by 8 and by 15.5 px, half a pixel off), at pixel ratios 1 and 2, in Debian's
// Chromium. Both pictures and their difference (amplified) land in
// test-output/poses/<pose>-<shake>-dpr<ratio>.png for a person to look at.
//
// POCORIN_POSE_SIDES=1.5,2,3 also prints the differences of other sides (in
// multiples of the drawn size) and both smoothing qualities for the one-time
// scaling, to choose the page's side by.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, WEBKITGTK, picturesScript, useBrowser, runInWebKitGTK } = require('./fixture');

const OUTPUT = path.join(process.env.POCORIN_TEST_OUTPUT || path.join(ROOT, 'test-output'), 'poses');
const POSES = [
  { name: 'up', file: 'cat_up.png', pressed: false, powered: false },
  { name: 'down', file: 'cat_down.png', pressed: true, powered: false },
  { name: 'upPowered', file: 'cat_up_power.png', pressed: false, powered: true },
  { name: 'downPowered', file: 'cat_down_power.png', pressed: true, powered: true },
];

const browser = useBrowser();

test.before(() => fs.mkdirSync(OUTPUT, { recursive: true }));

// In the page: the canvas as the page draws the pose (its fast drawing, as
// shipped, and its straightforward one), against the cat drawn straight from
// a full-size image loaded anew, by fixture.js's pixelDifference (a channel
// off by more than 8 of 255 counted as off). `side` and `quality`, when
// given, remake the page's pose at that side first.
async function comparePose({ pose, shake, side, quality, picture }) {
  {
    const full = new Image();
    full.src = pose.file + '?direct';
    await full.decode();
    if (side) {
      const remade = document.createElement('canvas');
      remade.width = remade.height = Math.round(side * 150 * dpr);
      const context = remade.getContext('2d');
      context.imageSmoothingQuality = quality;
      context.drawImage(full, 0, 0, remade.width, remade.height);
      poses[pose.name] = { name: pose.name + ' ' + side + ' ' + quality, canvas: remade };
    }
    isPressed = pose.pressed;
    powered = pose.powered;
    bodyShakeY = shake;
    const read = () => ctx.getImageData(0, 0, canvas.width, canvas.height);
    drawing.fast = true;
    drawFrame();
    const fast = read();
    drawing.fast = false;
    drawFrame();
    const plain = read();
    drawing.fast = true;
    ctx.clearRect(0, 0, size, size);
    ctx.save();
    ctx.translate(size / 2, size / 2 + shake);
    ctx.drawImage(full, -100, -30, 150, 150);
    ctx.restore();
    const before = read();

    const diff = new ImageData(canvas.width, canvas.height);
    const result = { fast: pixelDifference(before, fast, 8, diff), plain: pixelDifference(before, plain, 8) };
    if (picture) result.png = sideBySide([before, fast, diff]);
    return result;
  }
}

function compare(page, pose, shake, side, quality, picture) {
  return page.evaluate(comparePose, { pose, shake, side, quality, picture });
}

function openPage(dpr) {
  return browser.open({ dpr, pictures: true });
}

// Resampling noise. Chromium scales a large image down by a filter of its
// own, which the two steps (once to three times the drawn size, then by a
// third on each frame) do not repeat: the outlines' pixels move by a shade,
// up to 1.5 of 255 on average and 17 % of the box's pixels by more than 8
// (the worst, 159, on the outline's thin lines). A pose a device pixel off
// differs by 2-3.6 on average, a wrong pose by 8. WebKitGTK, the program's
// engine, gives the same pixels at whole pixels (below).
const LIMITS = { mean: 1.8, worst: 255, off: 0.2 };

const format = ({ mean, worst, off }) => `mean ${mean.toFixed(3)}, worst ${worst.toFixed(1)}, ${off} pixels off by more than 8`;

for (const dpr of [1, 2]) {
  test(`each pose drawn from its canvas looks like the full-size image drawn (pixel ratio ${dpr})`, async (t) => {
    const { context, page, errors } = await openPage(dpr);
    try {
      // The images' full-size pixels are gone: only their canvases remain.
      const held = await page.evaluate(() => Object.keys(assets).map((name) => [
        assets[name].getAttribute('src'), poses[name].canvas.width, poses[name].canvas.height]));
      const side = Math.ceil(450 * dpr);
      assert.deepEqual(held, POSES.map(() => [null, side, side]));
      const wrong = [];
      for (const pose of POSES) {
        for (const shake of [0, 8, 15.5]) {
          const name = `${pose.name}-${shake ? 'pressed' + shake : 'rest'}-dpr${dpr}`;
          const { fast, plain, png } = await compare(page, pose, shake, 0, '', true);
          fs.writeFileSync(path.join(OUTPUT, name + '.png'), Buffer.from(png, 'base64'));
          t.diagnostic(`${name}: fast ${format(fast)}; straightforward ${format(plain)}`);
          for (const [way, d] of [['fast', fast], ['straightforward', plain]]) {
            if (!(d.mean <= LIMITS.mean && d.worst <= LIMITS.worst && d.off <= LIMITS.off * (150 * dpr) ** 2)) {
              wrong.push(`${name} ${way}: ${format(d)}`);
            }
          }
        }
      }
      for (const extra of (process.env.POCORIN_POSE_SIDES || '').split(',').filter(Boolean)) {
        for (const quality of ['low', 'high']) {
          const totals = { mean: 0, worst: 0, off: 0 };
          for (const pose of POSES) {
            const { fast } = await compare(page, pose, 15.5, Number(extra), quality, false);
            totals.mean += fast.mean / POSES.length;
            totals.worst = Math.max(totals.worst, fast.worst);
            totals.off += fast.off;
          }
          t.diagnostic(`side ${extra} x, ${quality}: ${format(totals)} (four poses shaken by 15.5)`);
        }
      }
      assert.deepEqual(wrong, []);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

// The same comparison in a WebKitGTK view (tests/browser/webkitgtk.py), where
// the page runs in the program: at whole device pixels the poses' canvases
// give the pixels the full images gave; half a pixel off (the shake at a
// ratio of 1) the frame's own resampling moves the outlines a little.
for (const dpr of [1, 2]) {
  test(`in WebKitGTK each pose drawn from its canvas gives the full-size image's pixels (pixel ratio ${dpr})`,
    { skip: !WEBKITGTK && 'no WebKitGTK for Python here' }, (t) => {
      const script = `${picturesScript()}
        const compare = ${comparePose.toString()};
        const results = [];
        for (const pose of ${JSON.stringify(POSES)}) {
          for (const shake of [0, 8, 15.5]) {
            const { fast, plain, png } = await compare({ pose, shake, side: 0, quality: '', picture: true });
            results.push({ name: pose.name + '-' + (shake ? 'pressed' + shake : 'rest') + '-dpr' + dpr, shake, fast, plain, png });
          }
        }
        return JSON.stringify({ dpr, side: poses.up.canvas.width,
          sources: Object.values(assets).map((image) => image.getAttribute('src')), results });`;
      const run = runInWebKitGTK(script, { dpr, timeout: 120000 });
      assert.equal(run.status, 0, run.stderr);
      const got = JSON.parse(run.stdout);
      assert.deepEqual([got.dpr, got.side, got.sources], [dpr, 450 * dpr, [null, null, null, null]]);
      const out = path.join(OUTPUT, 'webkitgtk');
      fs.mkdirSync(out, { recursive: true });
      const wrong = [];
      for (const { name, shake, fast, plain, png } of got.results) {
        fs.writeFileSync(path.join(out, name + '.png'), Buffer.from(png, 'base64'));
        t.diagnostic(`${name}: ${format(fast)}`);
        const whole = (shake * dpr) % 1 === 0;
        for (const d of [fast, plain]) {
          if (whole ? d.worst > 4 : !(d.mean <= 1 && d.off <= 0.1 * (150 * dpr) ** 2)) wrong.push(`${name}: ${format(d)}`);
        }
      }
      assert.deepEqual(wrong, []);
    });
}
