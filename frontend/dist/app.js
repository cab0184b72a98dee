// Pocorin's page: a black kitten that slaps a wooden block at every key press
// and every click the host reports.
//
// One classic script, run once from top to bottom. Its top-level names are the
// page state: the canvas (size, dpr, ctx, assets), the reaction state that
// performAction sets, the renderer that draws it once per display frame, the
// input wiring, and the right-click menu with its About dialog.

'use strict';

// ---------------------------------------------------------------------------
// Canvas and images
// ---------------------------------------------------------------------------

const canvas = document.getElementById('kittenCanvas');
const ctx = canvas.getContext('2d');
// Side of the canvas in CSS pixels and the extent of the drawing coordinates.
const size = 260;
// Read once: a later change of the display's scale keeps this backing store.
const dpr = window.devicePixelRatio || 1;
canvas.width = size * dpr; // the canvas truncates a fractional product
canvas.height = size * dpr;
canvas.style.width = size + 'px';
canvas.style.height = size + 'px';
ctx.scale(dpr, dpr);
// The texts' alignment never changes and nothing resets it: set once here.
ctx.textAlign = 'start';
ctx.textBaseline = 'alphabetic';
ctx.direction = 'ltr';

const assets = {
  up: new Image(),
  down: new Image(),
  downPowered: new Image(),
  upPowered: new Image(),
};
assets.up.src = 'cat_up.png';
assets.down.src = 'cat_down.png';
assets.downPowered.src = 'cat_down_power.png';
assets.upPowered.src = 'cat_up_power.png';

// The poses as drawn: each image, once loaded, is scaled once into a square
// canvas of its own at three times the cat's drawn size in device pixels,
// and the image is then let go (its source taken away), so that the engine
// drops the full-size decoded pixels it would keep for the image's lifetime
// (about 6 MiB a pose, against 0.8 MiB for this canvas at a pixel ratio of
// 1). Every drawing of the cat is from these canvases. Three times, at the
// context's own smoothing: the frames' 3:1 scaling then gives what one
// scaling of the full image gave, pixel for pixel at whole pixels in
// WebKitGTK, where twice the size (a 2:1 scaling averages) or the 'high'
// smoothing soften the outlines (docs/memory.md). Null until its image loads.
const CAT_SIDE = 150;                       // the cat's box, in CSS pixels
const POSE_SIDE = Math.ceil(3 * CAT_SIDE * Math.max(dpr, 1));
const poses = { up: null, down: null, downPowered: null, upPowered: null };

function makePose(name) {
  const image = assets[name];
  const canvas = document.createElement('canvas');
  canvas.width = POSE_SIDE;
  canvas.height = POSE_SIDE;
  canvas.getContext('2d').drawImage(image, 0, 0, POSE_SIDE, POSE_SIDE);
  poses[name] = { name, canvas };
  image.removeAttribute('src');
}

// ---------------------------------------------------------------------------
// Reaction state
// ---------------------------------------------------------------------------

let isPressed = false;       // paws down, until the earliest release timer fires
let particles = [];          // live sparks, oldest first
let floatingTexts = [];      // live texts, oldest first
let comboCount = 0;          // 0..15 after an action; decays by 0.2 per frame
let lastClickTime = 0;       // wall-clock ms of the latest action
let bodyShakeY = 0;          // downward offset of the cat while pressed
let powered = false;         // powered pose; set by frames, cleared by timers
let keyColumnIndex = 0;      // column of the next key text: 0, 1, 2

const COMBO_THRESHOLD = 10;  // the powered pose shows above this combo
const SPARK_MAX_SIZE = 12;   // a spark's radius; every spark has it from combo 12 on
const columnX = [180, 200, 220]; // key texts start 40 px left of these

// Until the first frame nothing prunes the lists; if the images never load
// there is never a frame, so meanwhile only the newest 64 sparks (about five
// bursts at the highest combo) and the newest 16 texts are kept.
const BACKLOG_PARTICLES = 64;
const BACKLOG_TEXTS = 16;

// Renderer bookkeeping: whether the start gate has opened, and the pending
// display-frame request (0 when the loop rests).
let rendererStarted = false;
let frameRequest = 0;
let frameCount = 0;          // frames rendered so far

// Moments that each end a state: a press ends 110 ms after its action, the
// powered pose 100 ms after each powered frame. Nothing cancels them, so
// whichever comes first after the state was set ends it. They wait in order
// with one timer for the earliest, not a timer each (an action or a frame
// would otherwise leave a timer behind, dozens a second under fast typing),
// and are read on the monotonic clock, which a change of the wall clock
// leaves alone.
class Deadlines {
  constructor(onDue) {
    this.onDue = onDue;
    this.due = [];
    this.timer = 0;
    this.fire = () => {
      this.timer = 0;
      const now = performance.now();
      this.due.shift(); // the one the timer was set for, even if it fired early
      while (this.due.length && this.due[0] <= now) this.due.shift();
      this.onDue();
      this.arm(now);
    };
  }

  // Delays are the same for every add, so the list stays in order.
  add(delay) {
    const now = performance.now();
    this.due.push(now + delay);
    this.arm(now);
  }

  arm(now) {
    if (!this.timer && this.due.length) this.timer = setTimeout(this.fire, Math.max(0, this.due[0] - now));
  }
}

const releases = new Deadlines(() => {
  isPressed = false;
  bodyShakeY = 0;
  wakeRenderer();
});
const powerEnds = new Deadlines(() => {
  powered = false;
  wakeRenderer();
});

class Particle {
  constructor() {
    this.reset();
  }

  // Makes this a new spark of the live combo.
  reset() {
    const combo = comboCount;
    this.x = size / 2 + (Math.random() - 0.5) * 60;
    this.y = size / 2 + 20;
    this.vx = (Math.random() - 0.5) * (4 + combo * 0.5);
    this.vy = -(Math.random() * 8) - 4;
    this.opacity = 1;
    this.size = Math.min(2.5 + Math.random() * 1.5 + combo * 0.8, SPARK_MAX_SIZE);
    this.color = combo > 5 ? '#fff3b09d' : '#ffd900a6';
    return this;
  }

  update() {
    this.x += this.vx;
    this.y += this.vy;
    this.vy += 0.15; // gravity, after the move
    this.opacity -= 0.015;
  }

  draw() {
    ctx.save();
    ctx.globalAlpha = Math.max(0, this.opacity);
    ctx.fillStyle = this.color;
    // The halo follows the live combo, not the one the spark was made at.
    if (comboCount > 8) {
      ctx.shadowBlur = 10;
      ctx.shadowColor = this.color;
    }
    ctx.beginPath();
    ctx.arc(this.x, this.y, this.size, 0, Math.PI * 2);
    ctx.fill();
    ctx.restore();
  }
}

// The one reaction: a key action with a key name, a click action without;
// a hidden key (typed into a password field) reacts as a key and places no text.
// Sparks and texts that have gone from the canvas are used again.
function performAction(key, hidden = false) {
  const now = Date.now();
  // A gap under 250 ms continues the streak; 250 ms or more starts anew.
  comboCount = now - lastClickTime < 250 ? Math.min(comboCount + 1, 15) : 0;
  lastClickTime = now;

  isPressed = true;
  bodyShakeY = 8 + comboCount * 0.5;

  const burst = 5 + Math.floor(comboCount / 2);
  for (let i = 0; i < burst; i++) {
    const spare = drawing.spare('spark');
    particles.push(spare ? spare.reset() : new Particle());
  }

  if (key) {
    const x = columnX[keyColumnIndex];
    keyColumnIndex = (keyColumnIndex + 1) % 3;
    const text = drawing.spare('key') || {};
    text.x = x - 40;
    text.y = 190;
    text.life = 1.0;
    text.text = String(key).toLowerCase();
    text.bigTextSwitch = false;
    text.isKeyText = true;
    floatingTexts.push(text);
  } else if (!hidden) {
    const big = comboCount > 8 && Math.random() > 0.8;
    let text = '财运 +100！';
    if (!big) text = Math.random() > 0.8 ? '财运 +1' : '功德 +1';
    const floating = drawing.spare('click') || {};
    floating.x = 75;
    floating.y = 110 - comboCount * 2;
    floating.life = big ? 1.8 : 1.0;
    floating.text = text;
    floating.bigTextSwitch = big;
    floatingTexts.push(floating);
  }

  if (!rendererStarted) {
    if (particles.length > BACKLOG_PARTICLES) particles.splice(0, particles.length - BACKLOG_PARTICLES);
    if (floatingTexts.length > BACKLOG_TEXTS) floatingTexts.splice(0, floatingTexts.length - BACKLOG_TEXTS);
  }

  // Never cancelled: the earliest pending release ends whatever press is current.
  releases.add(110);

  wakeRenderer();
}

// ---------------------------------------------------------------------------
// Frame renderer
// ---------------------------------------------------------------------------

// The pose to draw: its name and its canvas.
function catPose() {
  if (powered) return isPressed ? poses.downPowered : poses.upPowered;
  return isPressed ? poses.down : poses.up;
}

// The texts' font follows the combo; its text is made again only when the
// size changes, not on every frame.
let fontSize = -1;
let fontText = '';
function textFont() {
  const px = 20 + Math.min(comboCount, 10);
  if (px !== fontSize) {
    fontSize = px;
    fontText = 'bold ' + px + 'px Arial';
  }
  return fontText;
}

// Removes, in place and in order, the items that fail keep and hands each to
// spent: the frame loop makes no new list per frame.
function prune(list, keep, spent) {
  let kept = 0;
  for (let i = 0; i < list.length; i++) {
    const item = list[i];
    if (keep(item)) list[kept++] = item;
    else spent(item);
  }
  list.length = kept;
}
const sparkLives = (particle) => particle.opacity > 0;
const textLives = (text) => text.life > 0.05;

const BIG_STYLE = { name: 'big', color: '#ffdf00', blur: 12 };
const KEY_STYLE = { name: 'key', color: '#4fc3f7', blur: 8 };
const CLICK_STYLE = { name: 'click', color: '#ff758c', blur: 0 };
function textStyle(text) {
  if (text.bigTextSwitch) return BIG_STYLE;
  return text.isKeyText ? KEY_STYLE : CLICK_STYLE;
}

// Draws one text in the font the frame has set, with its halo drawn by the
// context's shadow.
function drawText(text) {
  // Above 1 the text is fully opaque.
  const opacity = Math.pow(text.life, 1.5);
  const style = textStyle(text);
  ctx.save();
  ctx.globalAlpha = Math.min(opacity, 1);
  ctx.fillStyle = style.color;
  if (style.blur) {
    ctx.shadowBlur = style.blur;
    ctx.shadowColor = style.color;
  }
  ctx.fillText(text.text, text.x, text.y);
  ctx.restore();
}

// Once per display frame: decay, power, the sparks' and texts' motion, then
// the picture.
function render() {
  if (frameRequest) cancelAnimationFrame(frameRequest);
  frameRequest = 0;

  // After more than 900 ms of quiet the combo sinks by 0.2 per frame.
  if (Date.now() - lastClickTime > 900 && comboCount > 0) comboCount -= 0.2;

  if (comboCount > COMBO_THRESHOLD) {
    powered = true;
    powerEnds.add(100);
  }

  // Pruning tests the value before this frame's update, so an item is still
  // moved and drawn on the frame its value crosses the limit. No item's
  // motion depends on another's or on the drawing, so all move first and
  // are drawn after.
  prune(particles, sparkLives, drawing.retire);
  for (const particle of particles) particle.update();
  prune(floatingTexts, textLives, drawing.retire);
  for (const text of floatingTexts) {
    text.y -= 1.8;
    text.life -= 0.012;
  }

  frameCount++;
  drawFrame();

  if (!canRest()) frameRequest = requestAnimationFrame(render);
}

// Paints the current state: the cat, then the sparks and the texts, each
// oldest first. Changes nothing but the canvas (and the drawing machinery's
// pictures and its record of what the canvas shows), so it may run again on
// the same state.
function drawFrame() {
  // The texts' font stays on the context from frame to frame: the context
  // parses a font whenever its text changes, and setting the same text again
  // costs nothing. (Set inside a save, it would be parsed anew every frame.)
  ctx.font = textFont();

  if (drawing.fast) {
    drawing.paint();
    return;
  }
  drawing.forget();
  ctx.clearRect(0, 0, size, size);
  ctx.save();
  ctx.translate(size / 2, size / 2 + bodyShakeY);
  ctx.drawImage(catPose().canvas, -100, -30, CAT_SIDE, CAT_SIDE);
  ctx.restore();
  for (const particle of particles) particle.draw();
  for (const text of floatingTexts) drawText(text);
}

// True when the frame just drawn already shows the resting kitten and no
// later frame could differ from it: no combo to decay, nothing in flight,
// paws up and not powered. The loop then stops asking for display frames
// until an action or a timer changes the state.
function canRest() {
  return !(comboCount > 0) && particles.length === 0 && floatingTexts.length === 0 &&
    !isPressed && !powered;
}

function wakeRenderer() {
  if (rendererStarted && !frameRequest) frameRequest = requestAnimationFrame(render);
}

// ---------------------------------------------------------------------------
// Drawing machinery
// ---------------------------------------------------------------------------

// Paints the picture drawFrame's own drawing paints, with less work, and
// keeps spent sparks and texts to be used again. Shadows are what costs:
// the straightforward drawing blurs one for every glowing spark and every
// key or big text on every frame, which leaves the web process no time for
// 60 frames a second. Here each thing that is drawn the same way again and
// again (the cat at a pose and position, a spark of the largest size, a
// text's halo and its glyphs) is made into a small picture once, and the
// glowing sparks of a colour are painted into a layer that casts one halo.
// The browser tests compare both drawings pixel by pixel;
// docs/performance.md tells what each part costs and saves.
//
//   drawing.fast          true: drawFrame has paint() draw each frame;
//                         false: every item is drawn by itself, on the
//                         whole canvas
//   drawing.paint()       paints the current state where it differs from
//                         the frame before (see "what changed"), the
//                         texts' font set on the context
//   drawing.forget()      the canvas no longer shows the last frame: the
//                         next paint redraws all of it
//   drawing.partial       true: each paint redraws only what changed;
//                         false, the default: the whole canvas
//   drawing.spare(kind)   a spent 'spark', or a 'key' or 'click' text, to
//                         be made anew, or undefined
//   drawing.retire(item)  takes a spark or text that has left its list
//   drawing.filterBlurs   whether the context's filter blurs (null until
//                         first needed, then tested once; a test may set it)
//   drawing.inspect()     what it holds, for tests and benchmarks: each
//                         picture cache's pictures, bytes and bounds, the
//                         layer's margin, the spark pictures' phases and
//                         the last paint's rectangle and its pixels
const drawing = (() => {
  // --- pictures -------------------------------------------------------------

  // Pictures kept under a key, oldest first, within a count and a budget of
  // bytes (width x height x 4 for each); at either bound the oldest go
  // first, and a picture larger than the whole budget is kept alone. A
  // picture let go is emptied at once, so that its pixels are freed
  // now rather than at the next garbage collection. Callers look a picture
  // up first and make it only when it is missing, so that a frame allocates
  // nothing for the pictures it finds.
  class PictureCache {
    constructor(limit, budget) {
      this.limit = limit;
      this.budget = budget;
      this.bytes = 0;
      this.pictures = new Map();
    }

    get(key) {
      return this.pictures.get(key);
    }

    // `picture` is a record with the picture's canvas as `canvas`.
    keep(key, picture) {
      const bytes = picture.canvas.width * picture.canvas.height * 4;
      while (this.pictures.size && (this.pictures.size >= this.limit || this.bytes + bytes > this.budget)) {
        const [oldest, old] = this.pictures.entries().next().value;
        this.pictures.delete(oldest);
        this.letGo(old);
      }
      this.pictures.set(key, picture);
      this.bytes += bytes;
      return picture;
    }

    clear() {
      for (const picture of this.pictures.values()) this.letGo(picture);
      this.pictures.clear();
    }

    letGo(picture) {
      this.bytes -= picture.canvas.width * picture.canvas.height * 4;
      picture.canvas.width = 0;
      picture.canvas.height = 0;
    }

    facts() {
      return { count: this.pictures.size, bytes: this.bytes, limit: this.limit, budget: this.budget };
    }
  }

  // Each cache's budget: a mebibyte of pixels at a pixel ratio of 1 or
  // less, and the square of the ratio times that above (a picture of the
  // same thing has that many more pixels). Typing a real text uses part of
  // each; long key names and big texts meet it before the count.
  const BUDGET = 1024 * 1024 * Math.max(dpr, 1) ** 2;

  // A canvas of its own, `width` x `height` device pixels.
  function newPicture(width, height) {
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    return picture;
  }

  // --- the cat ----------------------------------------------------------------

  // Scaling the pose's canvas down to the drawn size on every frame costs
  // several times what drawing a picture of that size at a whole device
  // pixel costs; so the scaled pose is made into a picture once for each
  // pose and position within a device pixel (the shake moves it by half
  // pixels), and drawn where the box lies. The cat is drawn first on a
  // cleared canvas, so the picture's pixels are the canvas's. A streak
  // passes through a few positions: six at a pixel ratio of 1.
  const catPictures = new PictureCache(8, BUDGET);
  // The cat as this frame draws it: its picture and the device pixel of the
  // picture's corner.
  const cat = { picture: null, x: 0, y: 0 };

  function planCat() {
    const pose = catPose();
    // The box's corner in device pixels: a whole part and a phase.
    const x = (size / 2 - 100) * dpr;
    const y = (size / 2 + bodyShakeY - 30) * dpr;
    const wholeX = Math.floor(x);
    const wholeY = Math.floor(y);
    const key = pose.name + ' ' + (x - wholeX) + ' ' + (y - wholeY);
    let picture = catPictures.get(key);
    if (!picture) {
      const canvas = newPicture(Math.ceil(x - wholeX + CAT_SIDE * dpr) + 1, Math.ceil(y - wholeY + CAT_SIDE * dpr) + 1);
      const context = canvas.getContext('2d');
      context.setTransform(dpr, 0, 0, dpr, size / 2 * dpr - wholeX, (size / 2 + bodyShakeY) * dpr - wholeY);
      context.drawImage(pose.canvas, -100, -30, CAT_SIDE, CAT_SIDE);
      picture = catPictures.keep(key, { canvas });
    }
    cat.picture = picture;
    cat.x = wholeX;
    cat.y = wholeY;
  }

  function drawCat() {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(cat.picture.canvas, cat.x, cat.y);
    ctx.restore();
  }

  // --- sparks -------------------------------------------------------------------

  // Each spark is drawn with its colour and alpha as Particle.draw() would,
  // with one fill colour per run of sparks of the same colour and no saved
  // state per spark. Glowing sparks of one colour are first painted into a
  // layer, and the layer is drawn with their halo: one blur per layer
  // instead of one per spark. A shadow's blur of 10 is a blur with a
  // deviation of 5 device pixels, and a shadow has the shadow colour's alpha
  // times that of what casts it, so the halo is the layer's shadow, or the
  // layer drawn blurred by a filter at the colour's alpha (where the
  // context's filter blurs: WebKitGTK 2.50 has the property but ignores
  // it). Painting in one colour in any order gives the same result, so only
  // the runs of a colour need keeping apart.
  let sparkLayer = null;
  // How far a halo reaches past its circle, in device pixels: a shadow's
  // blur ignores the transform, and the blur of 10 ends 11.4 device pixels
  // past a spark's circle in WebKitGTK and 10.3 in Chromium (the last
  // pixels with any alpha), a blur filter of 5 px within three deviations
  // (15). Sparks farther than that beyond the canvas change none of its
  // pixels and are not drawn (about half of all sparks fly off the top);
  // the layer reaches as far past the canvas on every side, so that a spark
  // just beyond an edge still casts its halo onto it.
  const GLOW_PAD = 16;
  const HALO_REACH = GLOW_PAD / dpr; // CSS px
  const LAYER_MARGIN = GLOW_PAD;

  function sparkLayerContext() {
    if (!sparkLayer) {
      sparkLayer = newPicture(canvas.width + 2 * LAYER_MARGIN, canvas.height + 2 * LAYER_MARGIN).getContext('2d');
      // Whole device pixels away from the canvas's own, so each circle
      // covers the same pixels as on the canvas.
      sparkLayer.setTransform(dpr, 0, 0, dpr, LAYER_MARGIN, LAYER_MARGIN);
    }
    return sparkLayer;
  }

  // A glowing spark's box reaches GLOW_PAD past its circle; a spark without
  // a halo covers its circle and the partly covered pixels at its edge.
  // For each spark by its place in the list, four numbers: its box in
  // device pixels (left, top, right and bottom, the last two exclusive) if
  // this frame draws it (alive, and near enough to the canvas to change
  // it), or NaN.
  const sparkBoxes = [];

  function planSparks() {
    const glowing = comboCount > 8;
    const reach = glowing ? HALO_REACH : 0;
    const pad = glowing ? GLOW_PAD : 1;
    sparkBoxes.length = 4 * particles.length;
    for (let i = 0; i < particles.length; i++) {
      const spark = particles[i];
      const out = spark.size + reach;
      const shown = spark.opacity > 0 &&
        !(spark.x + out <= 0 || spark.x - out >= size || spark.y + out <= 0 || spark.y - out >= size);
      sparkBoxes[4 * i] = shown ? Math.floor((spark.x - spark.size) * dpr) - pad : NaN;
      sparkBoxes[4 * i + 1] = Math.floor((spark.y - spark.size) * dpr) - pad;
      sparkBoxes[4 * i + 2] = Math.ceil((spark.x + spark.size) * dpr) + pad;
      sparkBoxes[4 * i + 3] = Math.ceil((spark.y + spark.size) * dpr) + pad;
    }
  }

  // Draws the sparks that reach into `rect` ([left, top, right, bottom] in
  // device pixels; null: all of them).
  function drawSparks(rect) {
    const glowing = comboCount > 8;
    let start = 0;
    while (start < particles.length) {
      const color = particles[start].color;
      let end = start + 1;
      while (end < particles.length && particles[end].color === color) end++;
      if (glowing) drawGlowingRun(start, end, color, rect);
      else fillSparks(ctx, 0, start, end, color, 1, rect);
      start = end;
    }
  }

  // Fills every `step`-th spark from `start` to before `end`, all of
  // `color`, of those shown whose box reaches into `rect` (null: all), on a
  // context whose device pixels lie `offset` whole pixels from the canvas's
  // own; returns the bounding box of those filled in CSS pixels as [left,
  // top, right, bottom]. A spark of the largest size is drawn from a
  // picture of its circle (see sparkPicture), at a whole device pixel;
  // others are filled as circles.
  function fillSparks(context, offset, start, end, color, step, rect) {
    const box = [Infinity, Infinity, -Infinity, -Infinity];
    context.save();
    context.fillStyle = color;
    let wholePixels = false;
    for (let i = start; i < end; i += step) {
      const spark = particles[i];
      const left = sparkBoxes[4 * i];
      if (!(left < (rect ? rect[2] : Infinity))) continue; // not shown, or right of the rectangle
      if (rect && !(sparkBoxes[4 * i + 2] > rect[0] && sparkBoxes[4 * i + 1] < rect[3] &&
        sparkBoxes[4 * i + 3] > rect[1])) continue;
      context.globalAlpha = spark.opacity;
      if (spark.size === SPARK_MAX_SIZE) {
        if (!wholePixels) context.setTransform(1, 0, 0, 1, 0, 0);
        wholePixels = true;
        drawSparkPicture(context, spark, color, offset);
      } else {
        if (wholePixels) context.setTransform(dpr, 0, 0, dpr, offset, offset);
        wholePixels = false;
        context.beginPath();
        context.arc(spark.x, spark.y, spark.size, 0, Math.PI * 2);
        context.fill();
      }
      box[0] = Math.min(box[0], spark.x - spark.size);
      box[1] = Math.min(box[1], spark.y - spark.size);
      box[2] = Math.max(box[2], spark.x + spark.size);
      box[3] = Math.max(box[3], spark.y + spark.size);
    }
    context.restore();
    return box;
  }

  // A filled circle costs about twice what a small picture drawn at a whole
  // device pixel costs. A spark of the largest size (every spark from combo
  // 12 on) is therefore drawn from a picture of its circle, made once for
  // each colour and each of 16 x 16 positions within a device pixel, at the
  // position nearest its centre: a 32nd of a pixel away at most, which
  // moves an edge pixel by a few levels (more where the rasteriser's
  // samples fall the other way, as for any moving circle). The pale colour
  // of combo 12 and above is the only one at that size, so at most 256 such
  // pictures are made.
  const SPARK_PHASES = 16;
  const sparkPictures = new PictureCache(2 * SPARK_PHASES ** 2, BUDGET);
  // The colours pictures were made in, in order: a picture's key is a number
  // (this runs for every spark of every frame, and makes no string).
  const sparkPictureColors = [];

  function sparkPicture(color, phaseX, phaseY) {
    let colorIndex = sparkPictureColors.indexOf(color);
    if (colorIndex < 0) colorIndex = sparkPictureColors.push(color) - 1;
    const key = (colorIndex * SPARK_PHASES + phaseX) * SPARK_PHASES + phaseY;
    const known = sparkPictures.get(key);
    if (known) return known;
    const radius = SPARK_MAX_SIZE * dpr;
    const centre = Math.ceil(radius) + 1;
    const canvas = newPicture(2 * centre + 1, 2 * centre + 1);
    const context = canvas.getContext('2d');
    context.fillStyle = color;
    context.beginPath();
    context.arc(centre + phaseX / SPARK_PHASES, centre + phaseY / SPARK_PHASES, radius, 0, Math.PI * 2);
    context.fill();
    return sparkPictures.keep(key, { canvas, centre });
  }

  // Draws the spark's picture on a context set to device pixels.
  function drawSparkPicture(context, spark, color, offset) {
    const x = spark.x * dpr + offset;
    const y = spark.y * dpr + offset;
    let wholeX = Math.floor(x);
    let wholeY = Math.floor(y);
    let phaseX = Math.round((x - wholeX) * SPARK_PHASES);
    let phaseY = Math.round((y - wholeY) * SPARK_PHASES);
    if (phaseX === SPARK_PHASES) { wholeX++; phaseX = 0; }
    if (phaseY === SPARK_PHASES) { wholeY++; phaseY = 0; }
    const picture = sparkPicture(color, phaseX, phaseY);
    context.drawImage(picture.canvas, wholeX - picture.centre, wholeY - picture.centre);
  }

  // Whether the context's filter blurs: a dot drawn blurred reaches its
  // neighbour pixel.
  let filterBlurs = null;
  function canvasFilterBlurs() {
    if (filterBlurs === null) {
      const context = newPicture(5, 1).getContext('2d');
      context.filter = 'blur(1px)';
      context.fillStyle = '#000';
      context.fillRect(2, 0, 1, 1);
      filterBlurs = context.getImageData(3, 0, 1, 1).data[3] > 0;
    }
    return filterBlurs;
  }

  // Where circles overlap in the layer, its halo is fainter than the halos
  // of the circles one by one would be; sparks made by one action overlap
  // most and follow each other in the list, so where a blur costs little
  // each of two layers takes every other spark. (A shadow of the layer
  // costs a blur of every pixel it covers.)
  function drawGlowingRun(start, end, color, rect) {
    const layer = sparkLayerContext();
    const alpha = parseInt(color.slice(7, 9), 16) / 255;
    const filter = canvasFilterBlurs();
    const layers = filter ? 2 : 1;
    for (let first = start; first < Math.min(end, start + layers); first++) {
      const [left, top, right, bottom] = fillSparks(layer, LAYER_MARGIN, first, end, color, layers, rect);
      if (!(right > left)) continue;
      // The box in the canvas's pixels, a pixel wider for the circles'
      // edges, within the layer; all of it is cleared after.
      const x0 = Math.max(-LAYER_MARGIN, Math.floor(left * dpr) - 1);
      const y0 = Math.max(-LAYER_MARGIN, Math.floor(top * dpr) - 1);
      const x1 = Math.min(canvas.width + LAYER_MARGIN, Math.ceil(right * dpr) + 1);
      const y1 = Math.min(canvas.height + LAYER_MARGIN, Math.ceil(bottom * dpr) + 1);
      // Of it, only what casts a halo into the rectangle is drawn: the
      // blur then covers that much and no more.
      const dx0 = rect ? Math.max(x0, rect[0] - GLOW_PAD) : x0;
      const dy0 = rect ? Math.max(y0, rect[1] - GLOW_PAD) : y0;
      const dx1 = rect ? Math.min(x1, rect[2] + GLOW_PAD) : x1;
      const dy1 = rect ? Math.min(y1, rect[3] + GLOW_PAD) : y1;
      if (dx1 > dx0 && dy1 > dy0) {
        const width = dx1 - dx0;
        const height = dy1 - dy0;
        const sx = dx0 + LAYER_MARGIN;
        const sy = dy0 + LAYER_MARGIN;
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        if (filter) {
          ctx.filter = 'blur(5px)';
          ctx.globalAlpha = alpha;
          ctx.drawImage(layer.canvas, sx, sy, width, height, dx0, dy0, width, height);
          ctx.filter = 'none';
          ctx.globalAlpha = 1;
        } else {
          ctx.shadowBlur = 10;
          ctx.shadowColor = color;
        }
        ctx.drawImage(layer.canvas, sx, sy, width, height, dx0, dy0, width, height);
        ctx.restore();
      }
      if (x1 > x0 && y1 > y0) {
        layer.save();
        layer.setTransform(1, 0, 0, 1, 0, 0);
        layer.clearRect(x0 + LAYER_MARGIN, y0 + LAYER_MARGIN, x1 - x0, y1 - y0);
        layer.restore();
      }
    }
  }

  // --- texts ----------------------------------------------------------------------

  // A key or big text's halo is the shadow of its glyphs alone: it is made
  // once for each text, style and font as a small picture, and drawn at the
  // text's alpha at the device pixel nearest to the text's pen (the halo is
  // smooth: half a pixel moves it by a few levels, where drawing a picture
  // between pixels would cost several times as much). The glyphs are made
  // into pictures too, once for each text, style, font and position within
  // a device pixel, and drawn at that alpha over the halo. Pictures are made
  // only for a font size that has held since the frame before (a decaying
  // combo changes it every frame); until then the context's shadow draws the
  // halo. A rising text passes through a few positions within a pixel (five
  // at a pixel ratio of 1, ten at 1.5), so typing keeps a few dozen halos
  // and a hundred or a few hundred glyph pictures in use.
  const halos = new PictureCache(96, BUDGET);
  const glyphPictures = new PictureCache(384, BUDGET);
  let haloFont = '';
  let haloFontFrames = 0;

  // For each text by its place in the list, how this frame draws it: by
  // its pictures (halo and glyphs, each with its corner in device pixels)
  // or, with `halo` null, by drawText; and its box in device pixels.
  const textPlans = [];

  function planTexts() {
    for (let i = 0; i < floatingTexts.length; i++) {
      const text = floatingTexts[i];
      const plan = textPlans[i] || (textPlans[i] = { halo: null, glyphs: null, hx: 0, hy: 0, gx: 0, gy: 0, box: [0, 0, 0, 0] });
      const style = textStyle(text);
      const box = plan.box;
      plan.halo = null;
      if (style.blur && haloFontFrames >= 2) {
        // The pen's position in device pixels: a whole part and a phase.
        const penX = text.x * dpr;
        const penY = text.y * dpr;
        const wholeX = Math.floor(penX);
        const wholeY = Math.floor(penY);
        const halo = plan.halo = haloPicture(text.text, style);
        const glyphs = plan.glyphs = glyphPicture(text.text, style, penX - wholeX, penY - wholeY);
        plan.hx = Math.round(penX) - halo.penX;
        plan.hy = Math.round(penY) - halo.penY;
        plan.gx = wholeX - glyphs.penX;
        plan.gy = wholeY - glyphs.penY;
        box[0] = Math.min(plan.hx, plan.gx);
        box[1] = Math.min(plan.hy, plan.gy);
        box[2] = Math.max(plan.hx + halo.canvas.width, plan.gx + glyphs.canvas.width);
        box[3] = Math.max(plan.hy + halo.canvas.height, plan.gy + glyphs.canvas.height);
      } else {
        // The glyphs' box, and as far as the shadow reaches past it (as
        // for the halo's picture), or a pixel for the glyphs' edges.
        const metrics = ctx.measureText(text.text);
        const pad = style.blur ? haloPad(style) : 2;
        box[0] = Math.floor((text.x - metrics.actualBoundingBoxLeft) * dpr) - pad;
        box[1] = Math.floor((text.y - metrics.actualBoundingBoxAscent) * dpr) - pad;
        box[2] = Math.ceil((text.x + metrics.actualBoundingBoxRight) * dpr) + pad;
        box[3] = Math.ceil((text.y + metrics.actualBoundingBoxDescent) * dpr) + pad;
      }
    }
  }

  function drawTextFast(text, plan) {
    if (!plan.halo) {
      drawText(text);
      return;
    }
    ctx.save();
    ctx.globalAlpha = Math.min(Math.pow(text.life, 1.5), 1);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(plan.halo.canvas, plan.hx, plan.hy);
    ctx.drawImage(plan.glyphs.canvas, plan.gx, plan.gy);
    ctx.restore();
  }

  // Called once a frame with the texts' font: pictures of another font are
  // let go.
  function noteHaloFont(font) {
    if (font === haloFont) {
      if (haloFontFrames < 2) haloFontFrames++;
      return;
    }
    haloFont = font;
    haloFontFrames = 1;
    halos.clear();
    glyphPictures.clear();
  }

  // A picture for the text in the texts' font, `pad` device pixels larger
  // than its glyphs on every side, with the pen's place in it; `draw` fills
  // it given the context, set up in the font and style's colour, and the
  // pen.
  function textPicture(words, style, pad, draw) {
    const metrics = ctx.measureText(words);
    const penX = pad + Math.ceil(metrics.actualBoundingBoxLeft * dpr);
    const penY = pad + Math.ceil(metrics.actualBoundingBoxAscent * dpr);
    const picture = newPicture(penX + Math.ceil(metrics.actualBoundingBoxRight * dpr) + pad,
      penY + Math.ceil(metrics.actualBoundingBoxDescent * dpr) + pad);
    // A canvas outside the document knows nothing of its language, which
    // picks the font of a full-width character: it takes the page's.
    picture.lang = document.documentElement.lang;
    const context = picture.getContext('2d');
    context.font = ctx.font;
    context.textAlign = 'start';
    context.textBaseline = 'alphabetic';
    context.direction = 'ltr';
    context.fillStyle = style.color;
    draw(context, penX, penY);
    return { canvas: picture, penX, penY };
  }

  // How far a text's halo reaches past its glyphs' box, in device pixels
  // (a shadow's blur ignores the transform): the last pixels with any alpha
  // lie 10.6 past a glyph's edge for a blur of 8 and 13.9 for 12 in
  // WebKitGTK, 9.8 and 12.9 in Chromium.
  const haloPad = (style) => Math.ceil(1.25 * style.blur) + 2;

  function haloPicture(words, style) {
    const pad = haloPad(style);
    const key = style.name + ' ' + words;
    return halos.get(key) || halos.keep(key, textPicture(words, style, pad, (context, penX, penY) => {
      // The glyphs go one picture's width to the left, out of the picture,
      // and their shadow the same distance to the right, onto the pen.
      const away = context.canvas.width;
      context.setTransform(dpr, 0, 0, dpr, penX - away, penY);
      context.shadowBlur = style.blur;
      context.shadowColor = style.color;
      context.shadowOffsetX = away;
      context.fillText(words, 0, 0);
    }));
  }

  // The glyphs as fillText would cover the canvas's pixels with the pen at
  // this phase: drawing a picture costs less than shaping and filling the
  // text.
  function glyphPicture(words, style, phaseX, phaseY) {
    const key = style.name + ' ' + Math.round(phaseX * 64) + ' ' + Math.round(phaseY * 64) + ' ' + words;
    return glyphPictures.get(key) || glyphPictures.keep(key, textPicture(words, style, 2, (context, penX, penY) => {
      context.setTransform(dpr, 0, 0, dpr, penX + phaseX, penY + phaseY);
      context.fillText(words, 0, 0);
    }));
  }

  // With no spark or text in flight, the pictures of sparks and texts and the
  // layer are let go: the page rests most of the day, and the next streak
  // makes them again within its first second. The cat's few pictures stay.
  function letGoWhileQuiet() {
    sparkPictures.clear();
    halos.clear();
    glyphPictures.clear();
    if (sparkLayer) {
      sparkLayer.canvas.width = 0;
      sparkLayer.canvas.height = 0;
      sparkLayer = null;
    }
  }

  // --- what changed ------------------------------------------------------------

  // With `partial` set, each frame redraws only where the picture may
  // differ from the frame before: wherever a spark or text was drawn on that frame or is drawn on
  // this one (all of them move or fade on every frame), and where the cat
  // was and is when its pose or place changed. The rectangle bounding all
  // of these is cleared and everything that reaches into it drawn again,
  // clipped to it, in the frame's order; the canvas keeps its pixels
  // elsewhere. (Several rectangles, each cleared and drawn by itself, cost
  // more while the sparks fly: every rectangle draws again each item and
  // layer reaching into it, and the union covers most of the canvas then
  // anyway.) It is off: in WebKitGTK 2.50 on GTK 3 every later stage
  // handles the whole window whatever the page redraws (see
  // markAllChanged), and the clipped drawing cost the engine's main thread
  // more than the smaller redraw saved (docs/performance.md, "Drawing only
  // what changed"); the browser suite keeps it drawing the same pixels.
  let lastBoxes = [];           // the sparks' and texts' boxes of the last frame, four numbers each
  let boxes = [];               // this frame's
  const lastCat = { picture: null, x: 0, y: 0, box: [0, 0, 0, 0] };
  let whole = true;             // the canvas's pixels are not the last frame's: redraw it all
  let partial = false;          // true: each frame redraws only what changed
  let notedFrame = -1;
  const damage = { rectangle: null, pixels: 0 };
  const WHOLE_CANVAS = [0, 0, canvas.width, canvas.height];

  // The rectangle in device pixels, within the canvas, that bounds every
  // box of `lists` (four numbers each) and `more` (boxes); null if none
  // reaches into the canvas.
  function bounds(lists, more) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    const add = (left, top, right, bottom) => {
      if (right <= 0 || bottom <= 0 || left >= canvas.width || top >= canvas.height) return;
      x0 = Math.min(x0, left);
      y0 = Math.min(y0, top);
      x1 = Math.max(x1, right);
      y1 = Math.max(y1, bottom);
    };
    for (const list of lists) {
      for (let i = 0; i < list.length; i += 4) add(list[i], list[i + 1], list[i + 2], list[i + 3]);
    }
    for (const box of more) add(...box);
    if (!(x1 > x0)) return null;
    return [Math.max(0, x0), Math.max(0, y0), Math.min(canvas.width, x1), Math.min(canvas.height, y1)];
  }

  // WebKitGTK 2.50's compositor, which redraws by damage, draws a
  // transparent page into a buffer it has cleared and redraws there only
  // what the page damaged since the last frame: a frame that redraws part
  // of the canvas would show that part alone, on nothing (the e2e suite's
  // trail check saw the resting kitten vanish). So every frame also fills
  // the whole canvas with nothing, which changes no pixel and has the
  // engine take all of the canvas as changed (docs/webkit-gtk.md).
  function markAllChanged() {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = 'rgba(0, 0, 0, 0)';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.restore();
  }

  const overlaps = (box, rect) => box[0] < rect[2] && box[2] > rect[0] && box[1] < rect[3] && box[3] > rect[1];

  // Everything of the frame that reaches into `rect`, on its cleared
  // pixels and clipped to it; null: the whole canvas.
  function paintRectangle(rect) {
    ctx.save();
    if (rect) {
      const [x0, y0, x1, y1] = rect;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      ctx.clip();
      ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    } else {
      ctx.clearRect(0, 0, size, size);
    }
    if (!rect || overlaps(catBox(), rect)) drawCat();
    drawSparks(rect);
    for (let i = 0; i < floatingTexts.length; i++) {
      if (!rect || overlaps(textPlans[i].box, rect)) drawTextFast(floatingTexts[i], textPlans[i]);
    }
    ctx.restore();
  }

  const catBoxNow = [0, 0, 0, 0];
  function catBox() {
    catBoxNow[0] = cat.x;
    catBoxNow[1] = cat.y;
    catBoxNow[2] = cat.x + cat.picture.canvas.width;
    catBoxNow[3] = cat.y + cat.picture.canvas.height;
    return catBoxNow;
  }

  function paint() {
    if (frameCount !== notedFrame) {
      notedFrame = frameCount;
      if (floatingTexts.length) noteHaloFont(ctx.font);
    }
    if (!floatingTexts.length && !particles.length) letGoWhileQuiet();
    planCat();
    planSparks();
    planTexts();

    boxes.length = 0;
    for (let i = 0; i < particles.length; i++) {
      const left = sparkBoxes[4 * i];
      if (left === left) boxes.push(left, sparkBoxes[4 * i + 1], sparkBoxes[4 * i + 2], sparkBoxes[4 * i + 3]);
    }
    for (let i = 0; i < floatingTexts.length; i++) {
      const [x0, y0, x1, y1] = textPlans[i].box;
      boxes.push(x0, y0, x1, y1);
    }
    const box = catBox();

    if (partial && !whole) {
      const catMoved = cat.picture !== lastCat.picture || cat.x !== lastCat.x || cat.y !== lastCat.y;
      const rect = bounds([lastBoxes, boxes], catMoved ? [lastCat.box, box] : []);
      damage.rectangle = rect;
      damage.pixels = rect ? (rect[2] - rect[0]) * (rect[3] - rect[1]) : 0;
      if (rect) paintRectangle(rect);
      markAllChanged();
    } else {
      damage.rectangle = WHOLE_CANVAS;
      damage.pixels = canvas.width * canvas.height;
      paintRectangle(null);
    }

    [lastBoxes, boxes] = [boxes, lastBoxes];
    lastCat.picture = cat.picture;
    lastCat.x = cat.x;
    lastCat.y = cat.y;
    for (let i = 0; i < 4; i++) lastCat.box[i] = box[i];
    whole = false;
  }

  // --- spent sparks and texts ------------------------------------------------

  // Spent sparks and texts wait here to be used again, so that fast typing
  // (hundreds of sparks a second) leaves the garbage collector little to do.
  const SPARE_LIMIT = 512;
  const spares = { spark: [], key: [], click: [] };

  function retire(item) {
    const kind = item instanceof Particle ? 'spark' : item.isKeyText ? 'key' : 'click';
    if (spares[kind].length < SPARE_LIMIT) spares[kind].push(item);
  }

  // --- the interface -------------------------------------------------------------

  return {
    fast: true,
    paint,
    forget() { whole = true; },
    get partial() { return partial; },
    set partial(value) { partial = value; },
    spare: (kind) => spares[kind].pop(),
    retire,
    get filterBlurs() { return filterBlurs; },
    set filterBlurs(value) { filterBlurs = value; },
    inspect: () => ({
      cat: catPictures.facts(),
      spark: sparkPictures.facts(),
      halo: halos.facts(),
      glyphs: glyphPictures.facts(),
      layerMargin: LAYER_MARGIN,
      sparkPhases: SPARK_PHASES,
      damage: { rectangle: damage.rectangle && [...damage.rectangle], pixels: damage.pixels },
    }),
  };
})();

// ---------------------------------------------------------------------------
// Page input
// ---------------------------------------------------------------------------

// Keys typed into the focused page: single characters without Ctrl, Alt or
// Meta (Shift may be held).
document.addEventListener('keydown', (event) => {
  const key = event.key;
  if (typeof key !== 'string' || key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return;
  performAction(key);
});

// Start gate: the first frame comes as soon as all four images have loaded,
// in whatever order, each made into its pose at its load; a failed image
// keeps the canvas empty.
{
  const loaded = new Set();
  for (const [name, image] of Object.entries(assets)) {
    image.addEventListener('load', () => {
      if (!poses[name]) makePose(name);
      loaded.add(image);
      if (loaded.size === 4 && !rendererStarted) {
        rendererStarted = true;
        render();
      }
    });
  }
}

// Under Tauri the page drags its window itself, at once on a primary press.
{
  const tauri = window.__TAURI__;
  const tauriWindow = tauri && tauri.window &&
    (typeof tauri.window.getCurrentWindow === 'function'
      ? tauri.window.getCurrentWindow()
      : tauri.window.appWindow);
  if (tauriWindow && typeof tauriWindow.startDragging === 'function') {
    document.body.addEventListener('mousedown', (event) => {
      if (event.button !== 0) return;
      Promise.resolve(tauriWindow.startDragging()).catch((error) => console.error('Drag error:', error));
    });
  } else {
    console.log('Not running in Tauri: the window is dragged by the host shell.');
  }
}

// Host events: key presses and outside clicks from anywhere on the desktop.
if (window.pocorin && window.pocorin.events && typeof window.pocorin.events.on === 'function') {
  window.pocorin.events.on('key:pressed', (key) => performAction(key));
  window.pocorin.events.on('key:hidden', () => performAction(undefined, true));
  window.pocorin.events.on('mouse:clicked', () => performAction());
  console.log('Global key and mouse listener registered.');
}

// ---------------------------------------------------------------------------
// Context menu and About dialog
// ---------------------------------------------------------------------------

document.addEventListener('contextmenu', (event) => {
  event.preventDefault();
  showCustomContextMenu(event.clientX, event.clientY);
});

function styled(tag, style, text) {
  const element = document.createElement(tag);
  Object.assign(element.style, style);
  if (text !== undefined) element.textContent = text;
  return element;
}

function hoverStyle(element, over, out) {
  element.addEventListener('mouseenter', () => Object.assign(element.style, over));
  element.addEventListener('mouseleave', () => Object.assign(element.style, out));
}

const MENU_FONT = '"Nunito", sans-serif';

function menuItem(text, color, hoverBackground) {
  const item = styled('div', {
    padding: '0px 16px',
    color,
    cursor: 'pointer',
    fontSize: '14px',
    transition: 'background 0.2s',
  }, text);
  hoverStyle(item, { background: hoverBackground }, { background: 'transparent' });
  return item;
}

function showCustomContextMenu(x, y) {
  const existing = document.getElementById('custom-context-menu');
  if (existing) existing.remove();

  // Placed at the pointer and never pulled back into the window.
  const menu = styled('div', {
    position: 'fixed',
    left: x + 'px',
    top: y + 'px',
    background: 'rgba(30, 35, 60, 0.95)',
    border: '1px solid rgba(255, 117, 140, 0.3)',
    borderRadius: '8px',
    padding: '8px 0',
    zIndex: '1000',
    minWidth: '118px',
    boxShadow: '0 4px 12px rgba(0, 0, 0, 0.3)',
    fontFamily: MENU_FONT,
  });
  menu.id = 'custom-context-menu';

  const aboutItem = menuItem('关于作者', '#ffd700', 'rgba(255, 215, 0, 0.1)');
  aboutItem.addEventListener('click', () => {
    menu.remove();
    showAboutDialog();
  });

  const separator = styled('div', {
    height: '1px',
    background: 'rgba(255, 117, 140, 0.2)',
    margin: '4px 0',
  });

  const closeItem = menuItem('关闭', '#ff758c', 'rgba(255, 117, 140, 0.1)');
  closeItem.addEventListener('click', async () => {
    menu.remove();
    // Only the shell's runtime (known by its quit operation) can quit; the
    // quit goes through the host so that it stops its listener first.
    if (!(window.pocorin && typeof window.pocorin.quit === 'function')) return;
    try {
      await window.pocorin.App.QuitApp();
    } catch (error) {
      console.error('Quit error:', error);
    }
  });

  menu.appendChild(aboutItem);
  menu.appendChild(separator);
  menu.appendChild(closeItem);
  document.body.appendChild(menu);

  // The first click at least 100 ms after opening closes this menu. A
  // listener whose menu is already gone still runs once and finds nothing.
  setTimeout(() => {
    document.addEventListener('click', () => menu.remove(), { once: true });
  }, 100);
}

function showAboutDialog() {
  const existing = document.getElementById('about-dialog');
  if (existing) existing.remove();

  const overlay = styled('div', {
    position: 'fixed',
    top: '0',
    left: '0',
    width: '100%',
    height: '100%',
    background: 'rgba(0, 0, 0, 0.5)',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    zIndex: '2000',
  });
  overlay.id = 'about-dialog';

  const dialog = styled('div', {
    background: 'linear-gradient(135deg, #1e233c 0%, #2d3655 100%)',
    border: '1px solid rgba(255, 117, 140, 0.4)',
    borderRadius: '16px',
    padding: '24px',
    maxWidth: '260px',
    textAlign: 'center',
    boxShadow: '0 8px 32px rgba(0, 0, 0, 0.4)',
    animation: 'dialogFadeIn 0.2s ease-out',
  });

  if (!document.getElementById('dialog-animations')) {
    const keyframes = document.createElement('style');
    keyframes.id = 'dialog-animations';
    keyframes.textContent =
      '@keyframes dialogFadeIn {\n' +
      '  from { opacity: 0; transform: scale(0.9); }\n' +
      '  to { opacity: 1; transform: scale(1); }\n' +
      '}';
    document.head.appendChild(keyframes);
  }

  const title = styled('h3', {
    margin: '0 0 8px 0',
    color: 'rgb(184, 167, 38)',
    fontSize: '20px',
    fontFamily: MENU_FONT,
  }, 'Pocorin');

  const rule = styled('div', {
    height: '1px',
    background: 'rgba(255, 117, 140, 0.3)',
    margin: '12px 0',
  });

  const credit = styled('p', {
    margin: '0 0 12px 0',
    color: '#4fc3f7',
    fontSize: '13px',
    fontFamily: MENU_FONT,
  }, 'Made with love by the Pocorin developers');

  const description = styled('p', {
    margin: '0 0 20px 0',
    color: '#a0a8c0',
    fontSize: '12px',
    lineHeight: '1.5',
    fontFamily: MENU_FONT,
  }, '不要彷徨，给你一份轻轻的陪伴。');

  const closeBtn = styled('button', {
    background: 'linear-gradient(135deg, #ff758c 0%, #ff8fa3 100%)',
    color: 'white',
    border: 'none',
    borderRadius: '20px',
    padding: '4px 14px',
    fontSize: '14px',
    cursor: 'pointer',
    transition: 'transform 0.2s, box-shadow 0.2s',
    fontFamily: MENU_FONT,
  }, '知道了');
  hoverStyle(closeBtn,
    { transform: 'scale(1.05)', boxShadow: '0 4px 12px rgba(255, 117, 140, 0.4)' },
    { transform: 'scale(1)', boxShadow: 'none' });
  closeBtn.addEventListener('click', () => overlay.remove());

  dialog.appendChild(title);
  dialog.appendChild(rule);
  dialog.appendChild(credit);
  dialog.appendChild(description);
  dialog.appendChild(closeBtn);
  overlay.appendChild(dialog);
  document.body.appendChild(overlay);

  // Only the dimmed area around the box closes the dialog.
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) overlay.remove();
  });
}
