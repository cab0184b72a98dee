'use strict';
// The right-click menu and the About dialog.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, settle } = require('./harness.js');

const FONT = '"Nunito", sans-serif';
const ITEM = { padding: '0px 16px', cursor: 'pointer', fontSize: '14px', transition: 'background 0.2s' };

const menuOf = (page) => page.byId('custom-context-menu');
const countIds = (page, id) => {
  let n = 0;
  const walk = (node) => { if (node.id === id) n++; node.children.forEach(walk); };
  walk(page.document.documentElement);
  return n;
};

test('a right-click opens the menu at the pointer, built as specified', () => {
  const page = loadPage({ runtime: true });
  const event = page.contextMenu(250, 280, page.canvas);
  assert.equal(event.defaultPrevented, true, 'no native menu');
  const menu = menuOf(page);
  assert.equal(menu.parentNode, page.document.body);
  assert.equal(menu.tagName, 'DIV');
  assert.deepEqual(menu.style, {
    position: 'fixed', left: '250px', top: '280px', // not pulled back into the window
    background: 'rgba(30, 35, 60, 0.95)', border: '1px solid rgba(255, 117, 140, 0.3)', borderRadius: '8px',
    padding: '8px 0', zIndex: '1000', minWidth: '118px', boxShadow: '0 4px 12px rgba(0, 0, 0, 0.3)', fontFamily: FONT,
  });
  const [about, separator, close] = menu.children;
  assert.equal(menu.children.length, 3);
  assert.deepEqual([about.tagName, about.textContent, about.style], ['DIV', '关于作者', { ...ITEM, color: '#ffd700' }]);
  assert.deepEqual([separator.tagName, separator.textContent, separator.style],
    ['DIV', '', { height: '1px', background: 'rgba(255, 117, 140, 0.2)', margin: '4px 0' }]);
  assert.deepEqual([close.tagName, close.textContent, close.style], ['DIV', '关闭', { ...ITEM, color: '#ff758c' }]);
  assert.equal(page.get('lastClickTime'), 0, 'a right-click is no action');
});

test('menu items light up under the pointer', () => {
  const page = loadPage();
  page.contextMenu(10, 10);
  const [about, , close] = menuOf(page).children;
  for (const [item, lit] of [[about, 'rgba(255, 215, 0, 0.1)'], [close, 'rgba(255, 117, 140, 0.1)']]) {
    page.dispatch(item, 'mouseenter', { bubbles: false });
    assert.equal(item.style.background, lit);
    page.dispatch(item, 'mouseleave', { bubbles: false });
    assert.equal(item.style.background, 'transparent');
  }
});

test('menu closing rules', async (t) => {
  await t.test('a second right-click replaces the menu', () => {
    const page = loadPage();
    page.contextMenu(10, 20);
    page.advance(30);
    page.contextMenu(40, 50);
    assert.equal(countIds(page, 'custom-context-menu'), 1);
    assert.deepEqual([menuOf(page).style.left, menuOf(page).style.top], ['40px', '50px']);
  });
  await t.test('a click within 100 ms leaves it open; the first one after closes it', () => {
    const page = loadPage();
    page.contextMenu(10, 20);
    page.advance(99);
    page.click(page.canvas);
    assert.ok(menuOf(page));
    page.advance(1);
    page.click(page.byId('app'));
    assert.equal(menuOf(page), null);
    assert.equal(page.document.listenerCount('click'), 0, 'the listener ran once and is gone');
  });
  await t.test('a listener whose menu was replaced runs once on the next click', () => {
    const page = loadPage();
    page.contextMenu(10, 20);
    page.advance(50);
    page.contextMenu(30, 40);
    page.advance(100);
    assert.equal(page.document.listenerCount('click'), 2);
    page.click(page.document.body);
    assert.equal(menuOf(page), null);
    assert.equal(page.document.listenerCount('click'), 0);
  });
  await t.test('a listener left from a closed menu does not close a later one', () => {
    const page = loadPage();
    page.contextMenu(10, 20);
    page.advance(150);
    page.click(menuOf(page).children[1]); // the separator: no item, still closes
    assert.equal(menuOf(page), null);
    page.contextMenu(60, 70);
    page.advance(20);
    page.click(page.canvas);
    assert.ok(menuOf(page), 'the new menu\'s own listener is not armed yet');
  });
});

test('the About item closes the menu and opens the dialog', () => {
  const page = loadPage();
  page.contextMenu(10, 20);
  page.click(menuOf(page).children[0]);
  assert.equal(menuOf(page), null);
  const overlay = page.byId('about-dialog');
  assert.equal(overlay.parentNode, page.document.body);
  assert.deepEqual(overlay.style, {
    position: 'fixed', top: '0', left: '0', width: '100%', height: '100%', background: 'rgba(0, 0, 0, 0.5)',
    display: 'flex', alignItems: 'center', justifyContent: 'center', zIndex: '2000',
  });
  assert.equal(overlay.children.length, 1);
  const dialog = overlay.children[0];
  assert.deepEqual(dialog.style, {
    background: 'linear-gradient(135deg, #1e233c 0%, #2d3655 100%)', border: '1px solid rgba(255, 117, 140, 0.4)',
    borderRadius: '16px', padding: '24px', maxWidth: '260px', textAlign: 'center',
    boxShadow: '0 8px 32px rgba(0, 0, 0, 0.4)', animation: 'dialogFadeIn 0.2s ease-out',
  });
  const parts = dialog.children.map((el) => [el.tagName, el.textContent, el.style]);
  assert.deepEqual(parts, [
    ['H3', 'Pocorin', { margin: '0 0 8px 0', color: 'rgb(184, 167, 38)', fontSize: '20px', fontFamily: FONT }],
    ['DIV', '', { height: '1px', background: 'rgba(255, 117, 140, 0.3)', margin: '12px 0' }],
    ['P', 'Made with love by the Pocorin developers', { margin: '0 0 12px 0', color: '#4fc3f7', fontSize: '13px', fontFamily: FONT }],
    ['P', '不要彷徨，给你一份轻轻的陪伴。', { margin: '0 0 20px 0', color: '#a0a8c0', fontSize: '12px', lineHeight: '1.5', fontFamily: FONT }],
    ['BUTTON', '知道了', {
      background: 'linear-gradient(135deg, #ff758c 0%, #ff8fa3 100%)', color: 'white', border: 'none', borderRadius: '20px',
      padding: '4px 14px', fontSize: '14px', cursor: 'pointer', transition: 'transform 0.2s, box-shadow 0.2s', fontFamily: FONT,
    }],
  ]);
  const keyframes = page.byId('dialog-animations');
  assert.equal(keyframes.parentNode, page.document.head);
  assert.equal(keyframes.tagName, 'STYLE');
  const css = keyframes.textContent.replace(/\s+/g, ' ');
  assert.match(css, /@keyframes dialogFadeIn \{ from \{ opacity: 0; transform: scale\(0\.9\); \} to \{ opacity: 1; transform: scale\(1\); \} \}/);
});

test('the button grows under the pointer', () => {
  const page = loadPage();
  page.run('showAboutDialog()');
  const button = page.byId('about-dialog').children[0].children[4];
  page.dispatch(button, 'mouseenter', { bubbles: false });
  assert.deepEqual([button.style.transform, button.style.boxShadow], ['scale(1.05)', '0 4px 12px rgba(255, 117, 140, 0.4)']);
  page.dispatch(button, 'mouseleave', { bubbles: false });
  assert.deepEqual([button.style.transform, button.style.boxShadow], ['scale(1)', 'none']);
});

test('dialog closing rules', async (t) => {
  const open = () => {
    const page = loadPage();
    page.run('showAboutDialog()');
    const overlay = page.byId('about-dialog');
    return { page, overlay, dialog: overlay.children[0] };
  };
  const cases = [
    { name: 'the dimmed area closes it', target: ({ overlay }) => overlay, closes: true },
    { name: 'the button closes it', target: ({ dialog }) => dialog.children[4], closes: true },
    { name: 'the box keeps it open', target: ({ dialog }) => dialog, closes: false },
    { name: 'the title keeps it open', target: ({ dialog }) => dialog.children[0], closes: false },
    { name: 'the description keeps it open', target: ({ dialog }) => dialog.children[3], closes: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const opened = open();
      opened.page.click(c.target(opened));
      assert.equal(opened.page.byId('about-dialog') === null, c.closes);
    });
  }
  await t.test('a second opening replaces the dialog and reuses the keyframes', () => {
    const { page } = open();
    page.run('showAboutDialog()');
    assert.equal(countIds(page, 'about-dialog'), 1);
    assert.equal(countIds(page, 'dialog-animations'), 1);
    page.click(page.byId('about-dialog'));
    page.run('showAboutDialog()');
    assert.equal(countIds(page, 'dialog-animations'), 1);
    assert.equal(page.byId('about-dialog').children[0].style.animation, 'dialogFadeIn 0.2s ease-out');
  });
  await t.test('a menu opened under the dialog closes on the next click after 100 ms', () => {
    const { page, overlay } = open();
    page.contextMenu(50, 50, overlay);
    page.advance(100);
    page.click(overlay);
    assert.equal(menuOf(page), null);
    assert.equal(page.byId('about-dialog'), null);
  });
});

test('the Close item quits through the host, only under the shell runtime', async (t) => {
  const choose = async (page) => {
    page.contextMenu(10, 20);
    page.click(menuOf(page).children[2]);
    assert.equal(menuOf(page), null, 'the menu closes first');
    await settle();
  };
  await t.test('success', async () => {
    const page = loadPage({ runtime: true });
    await choose(page);
    assert.equal(page.quitCalls, 1);
    assert.deepEqual(page.quitArgs, []);
    assert.equal(page.runtimeQuitCalls, undefined, 'the runtime\'s own quit is never called');
    assert.deepEqual(page.logs.filter((l) => l.level === 'error'), []);
  });
  await t.test('failure is logged', async () => {
    const page = loadPage({ runtime: true, quitApp: () => Promise.reject(new Error('host gone')) });
    await choose(page);
    assert.equal(page.quitCalls, 1);
    const errors = page.logs.filter((l) => l.line.startsWith('Quit error:'));
    assert.equal(errors.length, 1);
    assert.equal(errors[0].args[0], 'Quit error:');
    assert.equal(errors[0].line, 'Quit error: Error: host gone');
    assert.equal(menuOf(page), null);
  });
  await t.test('without the runtime nothing else happens', async () => {
    const page = loadPage();
    await choose(page);
    assert.equal(page.quitCalls, 0);
    assert.deepEqual(page.logs.filter((l) => l.level === 'error'), []);
  });
  await t.test('a runtime without its quit operation is not asked', async () => {
    let called = 0;
    const page = loadPage({ pocorin: { App: { QuitApp: () => { called++; return Promise.resolve(); } } } });
    await choose(page);
    assert.equal(called, 0);
  });
});
