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

// Spent sparks and texts wait here to be used again, so that fast typing
// (hundreds of sparks a second) leaves the garbage collector little to do.
const SPARE_LIMIT = 512;
const spareParticles = [];
const spareKeyTexts = [];
const spareClickTexts = [];

function retire(spares, item) {
  if (spares.length < SPARE_LIMIT) spares.push(item);
}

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
    this.size = Math.min(2.5 + Math.random() * 1.5 + combo * 0.8, 12);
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

// The one reaction: a key action with a key name, a click action without.
function performAction(key) {
  const now = Date.now();
  // A gap under 250 ms continues the streak; 250 ms or more starts anew.
  comboCount = now - lastClickTime < 250 ? Math.min(comboCount + 1, 15) : 0;
  lastClickTime = now;

  isPressed = true;
  bodyShakeY = 8 + comboCount * 0.5;

  const burst = 5 + Math.floor(comboCount / 2);
  for (let i = 0; i < burst; i++) {
    const spare = spareParticles.pop();
    particles.push(spare ? spare.reset() : new Particle());
  }

  if (key) {
    const x = columnX[keyColumnIndex];
    keyColumnIndex = (keyColumnIndex + 1) % 3;
    const text = spareKeyTexts.pop() || {};
    text.x = x - 40;
    text.y = 190;
    text.life = 1.0;
    text.text = String(key).toLowerCase();
    text.bigTextSwitch = false;
    text.isKeyText = true;
    floatingTexts.push(text);
  } else {
    const big = comboCount > 8 && Math.random() > 0.8;
    let text = '财运 +100！';
    if (!big) text = Math.random() > 0.8 ? '财运 +1' : '功德 +1';
    const floating = spareClickTexts.pop() || {};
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

function catImage() {
  if (powered) return isPressed ? assets.downPowered : assets.upPowered;
  return isPressed ? assets.down : assets.up;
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
const retireParticle = (particle) => retire(spareParticles, particle);
const retireText = (text) => retire(text.isKeyText ? spareKeyTexts : spareClickTexts, text);
const sparkLives = (particle) => particle.opacity > 0;
const textLives = (text) => text.life > 0.05;

// Draws one text in the font the frame has set.
function drawText(text) {
  // Above 1 the text is fully opaque.
  const opacity = Math.pow(text.life, 1.5);
  ctx.save();
  ctx.globalAlpha = Math.min(opacity, 1);
  if (text.bigTextSwitch) {
    ctx.fillStyle = '#ffdf00';
    ctx.shadowBlur = 12;
    ctx.shadowColor = '#ffdf00';
  } else if (text.isKeyText) {
    ctx.fillStyle = '#4fc3f7';
    ctx.shadowBlur = 8;
    ctx.shadowColor = '#4fc3f7';
  } else {
    ctx.fillStyle = '#ff758c';
  }
  ctx.fillText(text.text, text.x, text.y);
  ctx.restore();
}

// Once per display frame: decay, power, the cat, the sparks, the texts.
function render() {
  if (frameRequest) cancelAnimationFrame(frameRequest);
  frameRequest = 0;

  // After more than 900 ms of quiet the combo sinks by 0.2 per frame.
  if (Date.now() - lastClickTime > 900 && comboCount > 0) comboCount -= 0.2;

  if (comboCount > COMBO_THRESHOLD) {
    powered = true;
    powerEnds.add(100);
  }

  // The texts' font stays on the context from frame to frame: the context
  // parses a font whenever its text changes, and setting the same text again
  // costs nothing. (Set inside a save, it would be parsed anew every frame.)
  ctx.font = textFont();

  ctx.clearRect(0, 0, size, size);

  ctx.save();
  ctx.translate(size / 2, size / 2 + bodyShakeY);
  ctx.drawImage(catImage(), -100, -30, 150, 150);
  ctx.restore();

  // Pruning tests the value before this frame's update, so an item is still
  // moved and drawn on the frame its value crosses the limit.
  prune(particles, sparkLives, retireParticle);
  for (const particle of particles) {
    particle.update();
    particle.draw();
  }

  prune(floatingTexts, textLives, retireText);
  for (const text of floatingTexts) {
    text.y -= 1.8;
    text.life -= 0.012;
    drawText(text);
  }

  if (!canRest()) frameRequest = requestAnimationFrame(render);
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
// in whatever order; a failed image keeps the canvas empty.
{
  const loaded = new Set();
  for (const image of Object.values(assets)) {
    image.addEventListener('load', () => {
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
