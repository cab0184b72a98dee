'use strict';
// The real page from frontend/dist in Debian's Chromium, driven by
// playwright-core, with a stub of the shell's page runtime. The page's clock,
// timers and display frames are Playwright's fake clock, so every run sees the
// same frames.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, useBrowser } = require('./fixture');

const OUTPUT = process.env.POCORIN_TEST_OUTPUT || path.join(ROOT, 'test-output');

const browser = useBrowser();

// A 300 x 300 window like the program's, the stub runtime, a fake clock, and
// the page loaded with its four images.
async function openPage({ dpr = 1, runtime = true } = {}) {
  const opened = await browser.open({ dpr, runtime, clock: true });
  // The page's console lines so far; of its error lines only a failed quit's.
  const lines = () => opened.console.filter(({ type, text }) => type !== 'error' || text.startsWith('Quit error:'))
    .map(({ text }) => text);
  return { ...opened, lines };
}

// Canvas pixels, RGBA, row by row at the backing store's size.
async function canvasPixels(page) {
  const { width, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('kittenCanvas');
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: canvas.width, base64: btoa(binary) };
  });
  return { width, data: Buffer.from(base64, 'base64') };
}

// Pixels that differ from `before` and look like the given colour class.
function changedPixels(before, after, looksLike) {
  const found = [];
  const a = after.data;
  const b = before.data;
  for (let i = 0; i < a.length; i += 4) {
    const changed = Math.abs(a[i] - b[i]) > 24 || Math.abs(a[i + 1] - b[i + 1]) > 24 ||
      Math.abs(a[i + 2] - b[i + 2]) > 24 || Math.abs(a[i + 3] - b[i + 3]) > 24;
    if (changed && looksLike(a[i], a[i + 1], a[i + 2], a[i + 3])) {
      found.push({ x: (i / 4) % after.width, y: Math.floor(i / 4 / after.width) });
    }
  }
  return found;
}
const blueish = (r, g, b, a) => a > 60 && b > 180 && g > 120 && r < 150 && b - r > 80;
const goldish = (r, g, b, a) => a > 40 && r > 200 && g > 140 && b < 120;

function saveScreenshot(name, bytes) {
  fs.mkdirSync(OUTPUT, { recursive: true });
  fs.writeFileSync(path.join(OUTPUT, name), bytes);
}

test('document, style sheet and canvas as the host serves them', async () => {
  const { context, page, errors, lines } = await openPage();
  try {
    const doc = await page.evaluate(() => {
      const head = [...document.head.children].map((el) => el.outerHTML);
      const body = [...document.body.children];
      const card = body[0];
      const script = body.at(-1);
      const style = (el, property) => getComputedStyle(el).getPropertyValue(property).trim();
      const canvas = document.getElementById('kittenCanvas');
      const rect = canvas.getBoundingClientRect();
      const layer = card.querySelector('.drag-layer');
      return {
        head,
        title: document.querySelector('title'),
        charset: document.characterSet,
        card: [card.id, card.className, [...card.children].map((el) => el.className || el.id)],
        script: [script.tagName, script.getAttribute('src'), script.defer, script.async, script.type],
        canvas: [canvas.width, canvas.height, rect.left, rect.top, rect.right, rect.bottom],
        transparent: [document.documentElement, document.body, card, layer, canvas].map((el) => style(el, 'background-color')),
        drag: [document.documentElement, document.body, card, layer, canvas].map((el) => style(el, '--pocorin-drag')),
        cursors: [style(layer, 'cursor'), style(canvas, 'cursor')],
        select: [document.body, canvas, layer].map((el) => style(el, 'user-select')),
        overflow: [style(document.documentElement, 'overflow'), style(document.body, 'overflow'), style(card, 'overflow')],
        layers: [style(layer, 'z-index'), style(canvas, 'z-index')],
        hit: [document.elementFromPoint(10, 10).className, document.elementFromPoint(150, 200).id],
      };
    });
    assert.deepEqual(doc.head, [
      '<meta charset="UTF-8">',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
      '<meta name="theme-color" content="#000000">',
      '<link rel="stylesheet" href="style.css">',
    ]);
    assert.equal(doc.title, null);
    assert.equal(doc.charset, 'UTF-8');
    assert.deepEqual(doc.card, ['app', 'window-card', ['drag-layer', 'kittenCanvas']]);
    assert.deepEqual(doc.script, ['SCRIPT', 'app.js', false, false, '']);
    assert.deepEqual(doc.canvas, [260, 260, 20, 40, 280, 300]);
    assert.deepEqual(doc.transparent, Array(5).fill('rgba(0, 0, 0, 0)'));
    assert.deepEqual(doc.drag, Array(5).fill('drag'));
    assert.deepEqual(doc.cursors, ['move', 'pointer']);
    assert.deepEqual(doc.select, ['none', 'none', 'none']);
    assert.deepEqual(doc.overflow, ['hidden', 'hidden', 'hidden']);
    assert.deepEqual(doc.layers, ['1', '10']);
    assert.deepEqual(doc.hit, ['drag-layer', 'kittenCanvas']);
    assert.deepEqual(lines(), ['Not running in Tauri: the window is dragged by the host shell.', 'Global key and mouse listener registered.']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('at a pixel ratio of 1.5 the backing store is 390 x 390 and the kitten is drawn', async () => {
  const { context, page } = await openPage({ dpr: 1.5 });
  try {
    const pixels = await canvasPixels(page);
    assert.equal(pixels.width, 390);
    // Drawn: opaque art inside the cat's box, nothing in the top corners.
    const alphaAt = (x, y) => pixels.data[(y * 390 + x) * 4 + 3];
    let opaque = 0;
    for (let y = 150; y < 375; y += 5) for (let x = 45; x < 270; x += 5) if (alphaAt(x, y) > 200) opaque++;
    assert.ok(opaque > 300, `opaque samples: ${opaque}`);
    assert.equal(alphaAt(5, 5) + alphaAt(384, 5), 0);
  } finally {
    await context.close();
  }
});

test('key presses show blue key texts and sparks', async () => {
  const { context, page, errors } = await openPage();
  try {
    await page.clock.runFor(100);
    const resting = await canvasPixels(page);

    await page.keyboard.press('a'); // the page's own key listener
    await page.clock.runFor(20);
    await page.evaluate(() => window.__stub.emit('key:pressed', 'SPACE')); // the host's event
    await page.clock.runFor(180); // the paws are up again: only sparks and texts differ
    const reacting = await canvasPixels(page);
    saveScreenshot('browser-key-texts.png', await page.screenshot());

    const blue = changedPixels(resting, reacting, blueish);
    const gold = changedPixels(resting, reacting, goldish);
    assert.ok(blue.length > 40, `blue text pixels: ${blue.length}`);
    assert.ok(gold.length > 20, `spark pixels: ${gold.length}`);
    // The key texts stand right of the centre (columns from x 140), rising from y 190.
    const xs = blue.map((p) => p.x);
    const ys = blue.map((p) => p.y);
    assert.ok(Math.min(...xs) >= 130 && Math.max(...ys) <= 200, `blue spans x ${Math.min(...xs)}.., y ..${Math.max(...ys)}`);
    const state = await page.evaluate(() => floatingTexts.map((t) => [t.text, t.x, t.isKeyText]));
    assert.deepEqual(state, [['a', 140, true], ['space', 160, true]]);

    // Long after, everything is gone again and the loop rests.
    await page.clock.runFor(3000);
    const later = await canvasPixels(page);
    assert.equal(changedPixels(resting, later, () => true).length, 0);
    assert.equal(await page.evaluate(() => frameRequest), 0, 'no display frame asked for at rest');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('right-click menu, About dialog and Close', async () => {
  const { context, page, errors } = await openPage();
  try {
    const menuBox = () => page.evaluate(() => {
      const menu = document.getElementById('custom-context-menu');
      if (!menu) return null;
      const rect = menu.getBoundingClientRect();
      return { left: rect.left, top: rect.top, items: [...menu.children].map((el) => el.textContent) };
    });

    await page.mouse.click(120, 90, { button: 'right' });
    assert.deepEqual(await menuBox(), { left: 120, top: 90, items: ['关于作者', '', '关闭'] });
    saveScreenshot('browser-menu.png', await page.screenshot());

    // A second right-click moves it; a click before 100 ms keeps it.
    await page.mouse.click(60, 70, { button: 'right' });
    assert.equal((await menuBox()).left, 60);
    await page.mouse.click(250, 20);
    assert.notEqual(await menuBox(), null);
    await page.clock.runFor(100);
    await page.mouse.click(250, 20);
    assert.equal(await menuBox(), null);

    // About: opens the dialog, whose button closes it.
    await page.mouse.click(60, 70, { button: 'right' });
    await page.getByText('关于作者').click();
    assert.equal(await menuBox(), null);
    const dialog = page.locator('#about-dialog');
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /Pocorin[\s\S]*Made with love by the Pocorin developers[\s\S]*不要彷徨，给你一份轻轻的陪伴。[\s\S]*知道了/);
    await page.clock.runFor(300); // the fade-in has run
    saveScreenshot('browser-about.png', await page.screenshot());
    await page.getByText('知道了').click();
    assert.equal(await dialog.count(), 0);

    // Again, closed by the dimmed area; a click on the box leaves it open.
    await page.mouse.click(60, 70, { button: 'right' });
    await page.getByText('关于作者').click();
    await page.getByText('不要彷徨，给你一份轻轻的陪伴。').click();
    assert.equal(await dialog.count(), 1);
    await page.mouse.click(4, 4);
    assert.equal(await dialog.count(), 0);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#dialog-animations').length), 1);

    // Close: asks the host through App.QuitApp, never the runtime's own quit.
    await page.mouse.click(60, 70, { button: 'right' });
    await page.getByText('关闭').click();
    assert.equal(await menuBox(), null);
    assert.deepEqual(await page.evaluate(() => [window.__stub.quitCalls, window.__stub.runtimeQuitCalls]), [1, 0]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a failed QuitApp is logged as "Quit error:" and the page keeps running', async () => {
  const { context, page, lines } = await openPage();
  try {
    await page.evaluate(() => { window.__stub.quitError = 'host gone'; });
    await page.mouse.click(60, 70, { button: 'right' });
    await page.getByText('关闭').click();
    await page.waitForFunction(() => window.__stub.quitCalls === 1);
    await page.clock.runFor(10);
    assert.ok(lines().some((line) => line.startsWith('Quit error:') && line.includes('host gone')), lines().join('\n'));
    await page.keyboard.press('b');
    assert.equal(await page.evaluate(() => floatingTexts.at(-1).text), 'b');
  } finally {
    await context.close();
  }
});

test('outside the shell: page keys still react, Close only closes the menu', async () => {
  const { context, page, lines, errors } = await openPage({ runtime: false });
  try {
    assert.deepEqual(lines(), ['Not running in Tauri: the window is dragged by the host shell.']);
    await page.keyboard.press('Shift+X');
    await page.keyboard.press('Control+c'); // no action
    await page.keyboard.press('Enter'); // no action
    assert.deepEqual(await page.evaluate(() => floatingTexts.map((t) => t.text)), ['x']);
    await page.mouse.click(60, 70, { button: 'right' });
    await page.getByText('关闭').click();
    assert.equal(await page.locator('#custom-context-menu').count(), 0);
    await page.clock.runFor(50);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
