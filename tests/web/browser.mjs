// Debian's chromium, headless, driven by puppeteer-core, for the page's tests and benchmark:
// a browser at a real device pixel ratio, pages at a viewport of CSS pixels, screenshots at
// device pixels, and a record of every request the page made and every error it logged.
//
// A real pixel ratio comes from chromium's --force-device-scale-factor: the page then sees
// devicePixelContentBoxSize in device pixels. The viewport's size is set through CDP with
// deviceScaleFactor 0, which keeps the real ratio (puppeteer's setViewport emulates one, and
// then devicePixelContentBoxSize stays in CSS pixels).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);

export const SKIP = 77;

// A program named by the environment variable `variable`, else the first of `names` on PATH
// that can be run; or null.
function findProgram(variable, names) {
  const named = process.env[variable];
  if (named) return fs.existsSync(named) ? named : null;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// The browser: CRTCARD_CHROMIUM, else chromium (or chromium-browser) on PATH.
export function findChromium() {
  return findProgram('CRTCARD_CHROMIUM', ['chromium', 'chromium-browser']);
}

// Firefox where it is installed: CRTCARD_FIREFOX, else firefox-esr (or firefox) on PATH; or null.
export function findFirefox() {
  return findProgram('CRTCARD_FIREFOX', ['firefox-esr', 'firefox']);
}

// puppeteer-core from tests/web/node_modules (npm ci there), or null.
export async function loadPuppeteer() {
  try {
    const found = require.resolve('puppeteer-core');
    const module = await import(found);
    return module.default || module;
  } catch {
    return null;
  }
}

// Everything a test needs before it can run, or the reason it cannot: skip (77) with a message,
// never a false failure or a false pass.
export async function prerequisites(pagePath) {
  const missing = [];
  if (!pagePath || !fs.existsSync(pagePath))
    missing.push(`page ${pagePath || '(none was built)'} (emscripten builds it: make web)`);
  const chromium = findChromium();
  if (!chromium) missing.push('chromium (the Debian package chromium, or CRTCARD_CHROMIUM)');
  const puppeteer = await loadPuppeteer();
  if (!puppeteer) missing.push('puppeteer-core (npm ci in tests/web, which scripts/setup.sh test runs)');
  if (missing.length) {
    console.log(`crtcard: the page's tests are skipped: no ${missing.join(', no ')}`);
    process.exit(SKIP);
  }
  return {chromium, puppeteer};
}

// A browser at device pixel ratio `ratio`. Every page it opens is watched: `problems` gathers
// requests for anything but the page's own file and the data it makes itself, failed requests,
// errors and warnings logged, and uncaught exceptions.
export async function launch({chromium, puppeteer}, {ratio = 1, autoplay = true, extra = []} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'crtcard-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
    `--user-data-dir=${profile}`,
    `--force-device-scale-factor=${ratio}`,
    '--force-color-profile=srgb',
    '--hide-scrollbars',
    `--autoplay-policy=${autoplay ? 'no-user-gesture-required' : 'document-user-activation-required'}`,
    ...extra,
  ];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  args.push('about:blank');
  const browser = await puppeteer.launch({
    executablePath: chromium,
    args,
    ignoreDefaultArgs: true,
    defaultViewport: null,
    headless: true,
    protocolTimeout: 120000,
  });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, ratio, close};
}

// Firefox at device pixel ratio `ratio`, driven through WebDriver BiDi: the ratio is the
// profile's layout.css.devPixelsPerPx, which devicePixelContentBoxSize and screenshots follow.
export async function launchFirefox({puppeteer}, firefox, {ratio = 1} = {}) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefox,
    headless: true,
    defaultViewport: null,
    protocolTimeout: 120000,
    extraPrefsFirefox: {
      'layout.css.devPixelsPerPx': String(ratio),
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
    },
  });
  const close = async () => {
    await browser.close().catch(() => {});
  };
  return {browser, ratio, close, firefox: true};
}

// A new page in a window of its own, so that it is shown (and lays itself out, and runs its
// timers in full) while other pages are, with a viewport of width by height CSS pixels.
// It can be resized (resize) and photographed at device pixels (shoot) in either browser.
export async function openPage(session, url, {width, height, beforeLoad = null}) {
  const page = await session.browser.newPage(session.firefox ? {} : {type: 'window'});
  const problems = [];
  page.on('request', (request) => {
    const address = request.url();
    if (!/^(file|data|blob|about):/.test(address)) problems.push(`request for ${address}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed request for ${request.url()}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn' || message.type() === 'warning')
      problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  if (session.firefox) {
    // WebDriver BiDi sets the viewport in CSS pixels and keeps the profile's ratio.
    const resize = (w, h) => page.setViewport({width: w, height: h});
    await resize(width, height);
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    await page.goto(url, {waitUntil: 'load'});
    return {page, cdp: null, problems, resize, shoot: () => page.screenshot({type: 'png'})};
  }
  const cdp = await page.createCDPSession();
  await setViewport(cdp, width, height);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url, {waitUntil: 'load'});
  return {page, cdp, problems, resize: (w, h) => setViewport(cdp, w, h), shoot: () => screenshot(cdp)};
}

export async function setViewport(cdp, width, height) {
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width,
    height,
    deviceScaleFactor: 0,
    mobile: false,
    screenOrientation:
      width >= height ? {type: 'landscapePrimary', angle: 0} : {type: 'portraitPrimary', angle: 90},
  });
}

// The viewport as the screen shows it, at device pixels.
export async function screenshot(cdp) {
  const shot = await cdp.send('Page.captureScreenshot', {format: 'png', captureBeyondViewport: false});
  return Buffer.from(shot.data, 'base64');
}

// The value of expression (a function without arguments) in the page. Unlike puppeteer's
// evaluate, which runs as if the user had touched the page, this leaves the page untouched:
// a browser holds sound back until the user did. Firefox has no DevTools protocol: there it is
// puppeteer's evaluate, and its profile lets sound play untouched.
export async function peek(page, expression) {
  if (page.browser().protocol === 'webDriverBiDi') return page.evaluate(expression);
  const cdp = page.crtcardCdp || (page.crtcardCdp = await page.createCDPSession());
  const result = await cdp.send('Runtime.evaluate', {
    expression: `(${expression})()`,
    returnByValue: true,
    awaitPromise: true,
    userGesture: false,
  });
  if (result.exceptionDetails)
    throw new Error(`in the page: ${result.exceptionDetails.exception?.description || result.exceptionDetails.text}`);
  return result.result.value;
}

// Waits until test(value of expression) holds, looking every 50 ms, up to timeout_ms.
export async function waitFor(page, expression, test, timeoutMs, what) {
  const start = Date.now();
  for (;;) {
    const value = await peek(page, expression);
    if (test(value)) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
