'use strict';
// What the browser tests share: frontend/dist served on a loopback port, and
// Debian's Chromium (or $POCORIN_CHROMIUM) driven by playwright-core.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const test = require('node:test');
const { chromium } = require('playwright-core');

const ROOT = path.join(__dirname, '..', '..');
const DIST = path.join(ROOT, 'frontend', 'dist');
const STUB = path.join(__dirname, 'stub-runtime.js');
const TYPES = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript', '.png': 'image/png' };

// Starts the server and the browser; `close()` ends both.
async function startBrowser() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(DIST, name);
    if (!file.startsWith(DIST + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;
  let browser;
  try {
    browser = await chromium.launch({
      executablePath: process.env.POCORIN_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
  } catch (error) {
    await new Promise((resolve) => server.close(resolve));
    throw error;
  }
  const close = async () => {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  };
  return { base, browser, close };
}

// The browser for one test file: started before its tests and ended after
// them. `open(options)` loads the page with its four images in a new context
// of its own, in a 300 x 300 window like the program's, and gives
// { context, page, errors, console }: the page's uncaught errors, and what
// it wrote to the console as { type, text }.
//   dpr       the device pixel ratio (1)
//   runtime   the stub of the shell's page runtime first (true)
//   pictures  picturesScript()'s helpers in the page (false)
//   seeded    Math.random from a fixed seed, the same numbers on every run (false)
//   clock     the fake clock, paused a second after the images loaded: the
//             page's time then moves only when the test says so (false)
function useBrowser() {
  let started = null;
  test.before(async () => { started = await startBrowser(); });
  test.after(async () => { if (started) await started.close(); });
  return {
    async open({ dpr = 1, runtime = true, pictures = false, seeded = false, clock = false } = {}) {
      const context = await started.browser.newContext({ viewport: { width: 300, height: 300 }, deviceScaleFactor: dpr });
      const page = await context.newPage();
      const errors = [];
      const console = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      page.on('console', (message) => console.push({ type: message.type(), text: message.text() }));
      if (runtime) await page.addInitScript({ path: STUB });
      if (pictures) await page.addInitScript({ content: picturesScript() });
      if (seeded) {
        await page.addInitScript(() => {
          let state = 12345;
          Math.random = () => {
            state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
            return state / 2 ** 32;
          };
        });
      }
      if (clock) await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
      await page.goto(started.base, { waitUntil: 'load' });
      await page.waitForFunction(() => Object.values(poses).every(Boolean));
      if (clock) await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      return { context, page, errors, console };
    },
  };
}

// In the page (defined there by picturesScript()): how far the ImageData `b`
// is from `a` of the same size, over premultiplied RGBA (the page is
// composited onto the desktop, so a nearly transparent pixel's colour counts
// for as little as it shows): the mean absolute difference per channel, the
// worst one, and the pixels with a channel off by more than `over` of 255.
// Into `diff` (an ImageData of that size, when given) goes each pixel's
// worst difference x 8, in grey.
function pixelDifference(a, b, over, diff) {
  const pa = a.data;
  const pb = b.data;
  let sum = 0;
  let worst = 0;
  let off = 0;
  for (let i = 0; i < pa.length; i += 4) {
    let far = 0;
    for (let c = 0; c < 4; c++) {
      const va = c === 3 ? pa[i + 3] : pa[i + c] * pa[i + 3] / 255;
      const vb = c === 3 ? pb[i + 3] : pb[i + c] * pb[i + 3] / 255;
      const d = Math.abs(va - vb);
      sum += d;
      worst = Math.max(worst, d);
      far = Math.max(far, d);
    }
    if (far > over) off++;
    if (diff) {
      diff.data[i] = diff.data[i + 1] = diff.data[i + 2] = Math.min(255, far * 8);
      diff.data[i + 3] = 255;
    }
  }
  return { mean: sum / pa.length, worst, off };
}

// In the page (defined there by picturesScript()): the images
// (ImageData of one size) side by side, 8 px apart, on a checkerboard so that
// transparency shows; the PNG's bytes in base64.
function sideBySide(images) {
  const { width, height } = images[0];
  const out = document.createElement('canvas');
  out.width = images.length * (width + 8) - 8;
  out.height = height;
  const c = out.getContext('2d');
  for (let y = 0; y < height; y += 10) {
    for (let x = 0; x < out.width; x += 10) {
      c.fillStyle = (x + y) % 20 ? '#d8d8d8' : '#a8a8a8';
      c.fillRect(x, y, 10, 10);
    }
  }
  images.forEach((pixels, index) => {
    const layer = document.createElement('canvas');
    layer.width = width;
    layer.height = height;
    layer.getContext('2d').putImageData(pixels, 0, 0);
    c.drawImage(layer, index * (width + 8), 0);
  });
  return out.toDataURL('image/png').split(',')[1];
}
// A script that defines pixelDifference and sideBySide in a page (an init
// script, or the start of one run in WebKitGTK); sideBySideScript is its
// older name.
const picturesScript = () =>
  `globalThis.pixelDifference = ${pixelDifference.toString()};\nglobalThis.sideBySide = ${sideBySide.toString()};`;
const sideBySideScript = picturesScript;

// WebKitGTK, through Python's bindings (tests/browser/webkitgtk.py): whether
// it is here, and `script` (an async function's body) run in the page in a
// view of it on a private X server at GDK_SCALE `dpr`; gives the child's
// status, stdout (the value the body returned) and stderr.
const PYTHON = '/usr/bin/python3';
const WEBKITGTK = spawnSync(PYTHON, ['-c', "import gi; gi.require_version('WebKit2', '4.1')"]).status === 0;

function runInWebKitGTK(script, { dpr, timeout }) {
  return spawnSync(path.join(ROOT, 'tests', 'lib', 'with-xvfb'),
    ['--', PYTHON, path.join(__dirname, 'webkitgtk.py'), DIST],
    { input: script, env: { ...process.env, GDK_SCALE: String(dpr) }, encoding: 'utf8', timeout,
      maxBuffer: 64 * 1024 * 1024 });
}

module.exports = { ROOT, WEBKITGTK, picturesScript, runInWebKitGTK, sideBySideScript, startBrowser, useBrowser };
