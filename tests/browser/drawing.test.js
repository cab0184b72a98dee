'use strict';
// The fast drawing paints what the straightforward drawing paints: the same
// deterministic states (fixed random numbers, Playwright's fake clock) drawn
// both ways in Debian's Chromium and compared pixel by pixel. Both pictures
// (and their difference, amplified) land side by side in
// test-output/drawing/<state>-dpr<ratio>-<halo>.png for a person to look at
// (the sparks' halos by a blur filter, or by shadows as in WebKitGTK).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, useBrowser } = require('./fixture');

const OUTPUT = path.join(process.env.POCORIN_TEST_OUTPUT || path.join(ROOT, 'test-output'), 'drawing');

const browser = useBrowser();

test.before(() => fs.mkdirSync(OUTPUT, { recursive: true }));

// The page with the pictures' helpers, the same random numbers on every
// run and the fake clock.
function openPage(dpr) {
  return browser.open({ dpr, pictures: true, seeded: true, clock: true });
}

// Actions `gap` ms apart, the frames between them run at the display's pace.
async function act(page, keys, gap = 100) {
  for (const key of keys) {
    await page.evaluate((k) => performAction(k || undefined), key);
    await page.clock.runFor(gap);
  }
}

// The canvas drawn from the same state both ways and compared in the page
// (fixture.js's pixelDifference, a channel off by more than 16 of 255 counted
// as off). Also a PNG of straightforward | fast | difference x 8 on a
// checkerboard, so that transparency shows.
// With `shadows`, the fast drawing casts the sparks' halos as shadows of
// their layers, as in WebKitGTK, whose canvas filter does not blur.
async function drawBothWays(page, shadows) {
  return page.evaluate((shadowLayers) => {
    const read = () => ctx.getImageData(0, 0, canvas.width, canvas.height);
    drawing.fast = false;
    drawFrame();
    const plain = read();
    drawing.fast = true;
    drawing.filterBlurs = shadowLayers ? false : null;
    drawFrame();
    drawing.filterBlurs = null;
    const fast = read();

    const diff = new ImageData(canvas.width, canvas.height);
    const { mean, worst, off } = pixelDifference(plain, fast, 16, diff);
    return {
      mean,
      worst,
      within: 1 - off / (canvas.width * canvas.height),
      off,
      halos: drawing.inspect().halo.count,
      png: sideBySide([plain, fast, diff]),
    };
  }, shadows);
}

// Each state: how to reach it, and what it must hold for the fast drawing's
// own paths to be the ones compared.
const STATES = [
  { name: 'quiet', reach: async (page) => page.clock.runFor(3000), check: () => {} },
  {
    name: 'combo-5',
    reach: async (page) => act(page, ['a', '', 's', '', 'd', 'f']),
    check: (state) => assert.equal(state.combo, 5),
  },
  {
    name: 'combo-12-glowing',
    reach: async (page) => act(page, 'asdfjklasdfjk'.split(''), 60),
    check: (state) => {
      assert.equal(state.combo, 12);
      assert.ok(state.halos > 0, 'the texts\' halos come from pictures');
    },
  },
  {
    name: 'big-text',
    // Clicks until a big text shows, then a few frames.
    reach: async (page) => {
      for (let i = 0; i < 60; i++) {
        await act(page, [''], 80);
        if (await page.evaluate(() => floatingTexts.some((text) => text.bigTextSwitch))) break;
      }
      await page.clock.runFor(160);
    },
    check: (state) => assert.ok(state.big, 'a big text is on the canvas'),
  },
  {
    name: 'powered',
    // A power timer may have fired since the last frame: up to the next one.
    reach: async (page) => {
      await act(page, 'qwertyuiopasdfg'.split(''), 50);
      for (let i = 0; i < 20 && !(await page.evaluate(() => powered)); i++) await page.clock.runFor(1);
    },
    check: (state) => assert.ok(state.powered && state.combo > 10, JSON.stringify(state)),
  },
];

for (const dpr of [1, 1.5]) {
  test(`the fast drawing looks the same as the straightforward one (pixel ratio ${dpr})`, async (t) => {
    for (const state of STATES) {
      await t.test(state.name, async (st) => {
        const { context, page, errors } = await openPage(dpr);
        try {
          await state.reach(page);
          const facts = await page.evaluate(() => ({
            combo: comboCount,
            powered,
            big: floatingTexts.some((text) => text.bigTextSwitch && text.y > 0),
          }));
          for (const shadows of [false, true]) {
            const { mean, worst, within, off, halos, png } = await drawBothWays(page, shadows);
            state.check({ ...facts, halos });
            const name = `${state.name}-dpr${dpr}-${shadows ? 'shadow' : 'filter'}.png`;
            fs.writeFileSync(path.join(OUTPUT, name), Buffer.from(png, 'base64'));
            const detail = `${name}: mean ${mean.toFixed(3)}, worst ${worst.toFixed(1)}, ` +
              `${off} pixels off by more than 16`;
            st.diagnostic(detail);
            assert.ok(mean <= 1, `mean absolute difference per channel ${detail}`);
            assert.ok(within >= 0.999, `99.9 % of pixels within 16 of 255: ${detail}`);
          }
          assert.deepEqual(errors, []);
        } finally {
          await context.close();
        }
      });
    }
  });
}
