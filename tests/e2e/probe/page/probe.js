// The probe page: checks what the shell promises and reports the results.
'use strict';
const App = window.pocorin && window.pocorin.App;
const report = (text) => App.Report(text);

const loads = (src) => new Promise((resolve) => {
  const image = new Image();
  image.onload = () => resolve(true);
  image.onerror = () => resolve(false);
  image.src = src;
});
const rejection = async (promise) => {
  try {
    await promise;
    return null;
  } catch (error) {
    return String(error && error.message);
  }
};

async function firstLoad(eventArgs) {
  const results = {};
  results.runtime = typeof App.Greet === 'function' && typeof window.pocorin.events.on === 'function';
  results.event = JSON.stringify(eventArgs) === JSON.stringify(["it's \"a\" \\ </script>\n功德", 42, null]);
  results.greet = (await App.Greet('cat')) === 'Hello cat';
  results.add = (await App.Add(1.5, 2)) === 3.5;
  results.wrongType = /must be a string/.test(await rejection(App.Greet(5)));
  results.wrongCount = /takes 1 argument/.test(await rejection(App.Greet()));
  results.thrown = (await rejection(App.Fail())) === 'it failed';
  results.inlineScriptBlocked = window.inlineScriptRan !== true;
  results.styleSheet = getComputedStyle(document.body).getPropertyValue('--pocorin-drag').trim() === 'drag';
  results.imageServed = await loads('probe.png');
  results.missing404 = !(await loads('missing.png'));
  results.traversal404 = !(await loads('../../../../etc/hostname'));
  results.dataImageBlocked = !(await loads('data:image/png;base64,iVBORw0KGgo='));
  let fetched = false;
  try {
    await fetch('style.css');
    fetched = true;
  } catch (error) { /* connect-src 'none' */ }
  results.fetchBlocked = !fetched;
  results.noWindowOpen = window.open('index.html') === null;
  // A navigation out of the asset set is refused: the page stays.
  location.href = 'file:///etc/hostname';
  await new Promise((resolve) => setTimeout(resolve, 300));
  results.navigationBlocked = location.href.startsWith('app://pocorin/');
  const failed = Object.keys(results).filter((name) => !results[name]);
  await report(failed.length ? 'failed ' + failed.join(' ') : 'all ' + Object.keys(results).length + ' passed');
  location.replace('index.html?second');
}

if (location.search === '?second') {
  window.pocorin.events.on('again', () => report('second load').then(() => window.pocorin.quit()));
} else {
  window.pocorin.events.on('probe', (...args) => { firstLoad(args); });
}
