'use strict';
// The rendered artwork: the four pose images the page draws and the icons.
// PNGs are read with fs and zlib only.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const ROOT = path.join(__dirname, '..', '..');
const DIST = path.join(ROOT, 'frontend', 'dist');
const HICOLOR = path.join(ROOT, 'packaging', 'linux', 'icons', 'hicolor');
const ICO = path.join(ROOT, 'packaging', 'windows', 'pocorin.ico');

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const ICON_SIZES = [16, 32, 48, 64, 128, 256];

function readChunks(buf) {
  assert.ok(buf.subarray(0, 8).equals(PNG_SIGNATURE), 'PNG signature');
  const chunks = [];
  let at = 8;
  while (at < buf.length) {
    const length = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    chunks.push({ type, data: buf.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
    if (type === 'IEND') break;
  }
  return chunks;
}

function header(buf) {
  const chunks = readChunks(buf);
  assert.equal(chunks[0].type, 'IHDR', 'IHDR comes first');
  const h = chunks[0].data;
  return {
    width: h.readUInt32BE(0),
    height: h.readUInt32BE(4),
    bitDepth: h[8],
    colourType: h[9],
    interlace: h[12],
    chunks,
  };
}

// Decodes an 8-bit RGBA, non-interlaced PNG to its alpha channel.
function alphaPlane(buf) {
  const { width, height, chunks } = header(buf);
  const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const stride = width * 4;
  const alpha = new Uint8Array(width * height);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const cur = new Uint8Array(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= 4 ? cur[i - 4] : 0;
      const b = prev[i];
      const c = i >= 4 ? prev[i - 4] : 0;
      let pred = 0;
      if (filter === 1) pred = a;
      else if (filter === 2) pred = b;
      else if (filter === 3) pred = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else assert.equal(filter, 0, `row ${y}: unknown filter ${filter}`);
      cur[i] = (line[i] + pred) & 0xff;
    }
    for (let x = 0; x < width; x++) alpha[y * width + x] = cur[x * 4 + 3];
    prev = cur;
  }
  return { width, height, alpha };
}

// Box of the opaque pixels, as fractions of the image's width and height:
// the page stretches every pose into one square, so these are where the
// scene lands in that square.
function opaqueBox({ width, height, alpha }) {
  let left = width, right = -1, top = height, bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (alpha[y * width + x] < 128) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  return { left: left / width, right: (right + 1) / width, top: top / height, bottom: (bottom + 1) / height };
}

const POSES = [
  { file: 'cat_up.png', width: 1324, height: 1170 },
  { file: 'cat_down.png', width: 1305, height: 1225 },
  { file: 'cat_down_power.png', width: 1321, height: 1150 },
  { file: 'cat_up_power.png', width: 1336, height: 1183 },
];

test('pose images', async (t) => {
  const boxes = {};
  for (const pose of POSES) {
    await t.test(pose.file, () => {
      const buf = fs.readFileSync(path.join(DIST, pose.file));
      const h = header(buf);
      assert.deepEqual(
        { width: h.width, height: h.height, bitDepth: h.bitDepth, colourType: h.colourType, interlace: h.interlace },
        { width: pose.width, height: pose.height, bitDepth: 8, colourType: 6, interlace: 0 });

      const plane = alphaPlane(buf);
      const { width, height, alpha } = plane;
      // The whole outer frame is clear, not only the four corner pixels: the
      // scene is a cut-out with nothing touching the edges.
      for (let x = 0; x < width; x++) {
        assert.equal(alpha[x], 0, `top edge at x ${x}`);
        assert.equal(alpha[(height - 1) * width + x], 0, `bottom edge at x ${x}`);
      }
      for (let y = 0; y < height; y++) {
        assert.equal(alpha[y * width], 0, `left edge at y ${y}`);
        assert.equal(alpha[y * width + width - 1], 0, `right edge at y ${y}`);
      }
      const opaque = alpha.reduce((n, a) => n + (a === 255 ? 1 : 0), 0);
      assert.ok(opaque > width * height * 0.25, `a scene is drawn (${opaque} opaque pixels)`);
      boxes[pose.file] = opaqueBox(plane);
    });
  }

  await t.test('all poses share one framing', () => {
    // The paw and the effect marks move the top and right of the scene; the
    // tail, cushion and floor fix its left and bottom in every pose.
    const measured = POSES.filter((pose) => boxes[pose.file]);
    assert.ok(measured.length >= 2, 'at least two poses could be measured');
    const first = boxes[measured[0].file];
    for (const pose of measured.slice(1)) {
      const box = boxes[pose.file];
      assert.ok(Math.abs(box.left - first.left) < 0.005, `${pose.file} left ${box.left} vs ${first.left}`);
      assert.ok(Math.abs(box.bottom - first.bottom) < 0.005, `${pose.file} bottom ${box.bottom} vs ${first.bottom}`);
    }
  });
});

test('hicolor icons have their nominal sizes as 8-bit RGBA', () => {
  for (const size of ICON_SIZES) {
    const file = path.join(HICOLOR, `${size}x${size}`, 'apps', 'pocorin.png');
    const h = header(fs.readFileSync(file));
    assert.deepEqual([h.width, h.height, h.bitDepth, h.colourType], [size, size, 8, 6], file);
  }
  const svg = fs.readFileSync(path.join(HICOLOR, 'scalable', 'apps', 'pocorin.svg'), 'utf8');
  const viewBox = /<svg[^>]*\sviewBox="([^"]+)"/.exec(svg);
  assert.ok(viewBox, 'scalable icon has a view box');
  const [, , w, h] = viewBox[1].trim().split(/[\s,]+/).map(Number);
  assert.ok(w > 0 && w === h, `scalable icon is square (${viewBox[1]})`);
});

test('Windows icon holds the six sizes, each as an RGBA PNG', () => {
  const buf = fs.readFileSync(ICO);
  assert.deepEqual([buf.readUInt16LE(0), buf.readUInt16LE(2)], [0, 1], 'icon directory header');
  const count = buf.readUInt16LE(4);
  const sizes = [];
  for (let i = 0; i < count; i++) {
    const entry = 6 + i * 16;
    const dirSize = buf[entry] || 256; // 0 stands for 256
    const length = buf.readUInt32LE(entry + 8);
    const offset = buf.readUInt32LE(entry + 12);
    const h = header(buf.subarray(offset, offset + length));
    assert.deepEqual([h.width, h.height, h.colourType], [dirSize, dirSize, 6], `entry ${i}`);
    sizes.push(dirSize);
  }
  assert.deepEqual(sizes.sort((a, b) => a - b), ICON_SIZES);
});
