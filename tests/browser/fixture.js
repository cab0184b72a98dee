'use strict';
// What the browser tests share: frontend/dist served on a loopback port, and
// Debian's Chromium (or $POCORIN_CHROMIUM) driven by playwright-core.
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOT = path.join(__dirname, '..', '..');
const DIST = path.join(ROOT, 'frontend', 'dist');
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

// In the page (defined there as `sideBySide` by sideBySideScript()): the images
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
const sideBySideScript = () => `globalThis.sideBySide = ${sideBySide.toString()};`;

module.exports = { ROOT, sideBySideScript, startBrowser };
