// crtcard's page in Debian's chromium, against the Linux crtcard beside it. One suite per run:
//
//   node page_test.mjs SUITE --page build/web/crtcard.html --crtcard build/crtcard [--full]
//
//   console   bad words, the start-up's texts and the refusals give the Linux messages and
//             statuses on the console
//   ask       the two menus driven by keys give the Linux console text and outcome
//   sound     the melody rendered offline: ten notes at their frequencies and lengths
//   silent    opened straight from a link, the melody passes in silence and the page says why
//   start     the start page lists every mode from the program's table and starts a run
//   touch     on a touch screen the menus get keys of their own
//   pictures  screenshots at device pixels equal crtcard's pictures, pixel for pixel, before
//             and after a resize and a rotation (--full: every ratio, window and mode)
//   firefox   where firefox-esr is installed, pictures there pixel for pixel before and after
//             a resize (skips, saying so, where it is not)
//
// Every page is also checked for requests beyond its own file and for errors it logged. Exit
// status 0 when all passed, 1 when one failed, 77 when the page, chromium or puppeteer-core is
// missing.
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {findFirefox, launch, launchFirefox, openPage, peek, prerequisites, setViewport, waitFor} from './browser.mjs';
import {decodePng, encodePng} from './png.mjs';
import {asTerminal, pictureOf, runCrtcard, teletypeText} from './run_crtcard.mjs';

// ---- the command line ----

function argument(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}
const suite = process.argv[2];
const pagePath = argument('--page');
const crtcard = argument('--crtcard');
const full = process.argv.includes('--full');
const artifacts = argument('--artifacts') || path.join(path.dirname(pagePath || '.'), 'web-test-failures');

let failures = 0;
function check(ok, what) {
  if (ok) {
    console.log(`ok: ${what}`);
  } else {
    console.log(`FAILED: ${what}`);
    failures++;
  }
  return ok;
}

function pageUrl(query) {
  const url = pathToFileURL(path.resolve(pagePath)).href;
  return query === null ? url : `${url}?${query}`;
}

// The page's console text and the run's end, once it ended.
async function ended(page, timeoutMs = 30000) {
  return waitFor(
    page,
    () => ({
      status: window.crtcardPage.status,
      text: document.getElementById('teletype').textContent,
      line: document.getElementById('status').textContent,
      note: document.getElementById('sound-note').hidden ? '' : document.getElementById('sound-note').textContent,
    }),
    (value) => value.status !== null,
    timeoutMs,
    'the run to end',
  );
}

function noProblems(opened, what) {
  check(opened.problems.length === 0, `${what}: no request beyond the page, no error logged` +
    (opened.problems.length ? ` (${opened.problems.join('; ')})` : ''));
}

// ---- console: words and their messages ----

async function consoleSuite(tools) {
  const cases = [
    // query, the same command line for Linux (null: the page's own case), status
    {query: 'DETECT', linux: ['DETECT']},
    {query: 'VGA+XYZ', linux: ['VGA', 'XYZ']},
    {query: 'VGA+CGAHI', linux: ['VGA', 'CGAHI']},
    {query: '--bogus', linux: ['--bogus']},
    {query: '--clock+25:00:00', linux: ['--clock', '25:00:00']},
    {query: '--help', linux: ['--help']},
    {query: '--version', linux: ['--version']},
    {query: '--list', linux: ['--list']},
    ...['--png+x.png', '--wav=x.wav', '--measure+x.png', '--scale+2', '--display+1', '--fullscreen'].map(
      (query) => ({query, expected: `crtcard: ${query.split(/[+=]/)[0]} is not available in the page\n`, status: 2})),
  ];
  const session = await launch(tools);
  try {
    for (const c of cases) {
      const opened = await openPage(session, pageUrl(c.query), {width: 1024, height: 768});
      const result = await ended(opened.page);
      if (c.linux) {
        const linux = runCrtcard(crtcard, c.linux);
        // The start-up's texts go to standard output on Linux, its messages to standard error;
        // the page shows both on its console, as a terminal would, named "crtcard".
        const text = teletypeText(
          asTerminal((linux.stdout.toString('latin1') + linux.console).replaceAll(crtcard, 'crtcard')),
        );
        check(result.text === text, `?${c.query}: the console shows what Linux shows` +
          (result.text === text ? '' : `\n--- page\n${result.text}\n--- linux\n${text}`));
        check(result.status === linux.status, `?${c.query}: status ${result.status}, Linux ${linux.status}`);
      } else {
        check(result.text === c.expected, `?${c.query}: "${result.text}"`);
        check(result.status === c.status, `?${c.query}: status ${result.status}`);
      }
      check(result.line === `crtcard ended with status ${result.status}`, `?${c.query}: "${result.line}"`);
      noProblems(opened, `?${c.query}`);
      await opened.page.close();
    }
  } finally {
    await session.close();
  }
  // --native on a screen beyond the card's limits: 3840x2160 at a ratio of 2.
  const large = await launch(tools, {ratio: 2});
  try {
    const opened = await openPage(large, pageUrl('--native'), {width: 3840, height: 2160});
    const result = await ended(opened.page);
    const linux = runCrtcard(crtcard, ['--png', '/dev/null', '--size', '7680x4320']);
    const refusal = linux.console.split('\n')[0].replace(/^crtcard: --size /, '');
    const text = teletypeText(`crtcard: --native: this screen: ${refusal}; a MODE word shows a classic mode on it\r\n`);
    check(result.text === text, `--native at 7680x4320 device pixels is refused as --size is: "${result.text}"`);
    check(result.status === 2, `--native at 7680x4320: status ${result.status}`);
    noProblems(opened, '--native at 7680x4320');
  } finally {
    await large.close();
  }
}

// ---- ask: the menus ----

async function askSuite(tools) {
  const cases = [
    // words, keys typed
    {words: ['ASK'], keys: ['8', 'p']},
    {words: ['ask'], keys: ['x', '2', 't', 'c']},
    {words: ['ASK'], keys: ['Enter', 'Escape']},
    {words: ['ASK'], keys: ['Escape']},
    {words: ['ASK x'], keys: ['6', 'Enter']},
    {words: ['ASK', 'VGAHI'], keys: ['0', '1']},
    {words: ['ASK', 'XYZ'], keys: ['3', 'e']},
    // Alt+Enter asks for full screen and is no keystroke.
    {words: ['ASK'], keys: ['Alt+Enter', '9', 'Enter']},
  ];
  const script = {Enter: '<Enter>', Escape: '<Esc>'};
  const session = await launch(tools);
  // Keys go to the page in front: each page is answered in turn, and then all their melodies
  // play out together.
  const typed = async (c) => {
    const query = c.words.map((w) => w.replace(/ /g, '%20')).join('+');
    const opened = await openPage(session, pageUrl(`--clock+12:00:00+${query}`), {width: 1024, height: 768});
    const {page} = opened;
    await page.bringToFront();
    for (const key of c.keys) {
      // Each key once the program waits for it: the console's cursor sits behind a prompt.
      await waitFor(page, () => document.getElementById('teletype').textContent,
        (t) => t.trimEnd().endsWith(':'), 10000, 'a prompt');
      if (key === 'Alt+Enter') {
        await page.keyboard.down('Alt');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Alt');
      } else {
        await page.keyboard.press(key);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    // A run that reached the card ends with a key, as on Linux.
    const state = await waitFor(page, () => ({drawn: window.crtcardPage.puts.length > 0, status: window.crtcardPage.status}),
      (v) => v.drawn || v.status !== null, 10000, 'the card or the end');
    if (state.status === null) await page.keyboard.press('x');
    return {c, opened, state};
  };
  const judged = async ({c, opened, state}) => {
    const {page} = opened;
    const result = await ended(page);
    // Linux draws the card offscreen where the page drew it, and has no display to try
    // where the page never entered graphics mode.
    const keys = c.keys.filter((k) => k !== 'Alt+Enter').map((k) => script[k] || k).join('');
    const offscreen = state.drawn ? ['--png', '/dev/null'] : [];
    const linux = runCrtcard(crtcard, [...offscreen, '--clock', '12:00:00', '--keys', keys, ...c.words]);
    const text = teletypeText(linux.console);
    const name = `${c.words.join(' ')} with ${c.keys.join(',')}`;
    check(result.text === text, `${name}: the console shows what Linux shows` +
      (result.text === text ? '' : `\n--- page\n${result.text}\n--- linux\n${text}`));
    check(result.status === linux.status, `${name}: status ${result.status}, Linux ${linux.status}`);
    noProblems(opened, name);
    await page.close();
  };
  try {
    const runs = [];
    for (const c of cases) runs.push(await typed(c));
    await Promise.all(runs.map(judged));
  } finally {
    await session.close();
  }
}

// ---- sound: the melody offline ----

// Put in place before the page's own script: the page's AudioContext is an OfflineAudioContext
// that says it runs, so that what the page plays can be rendered and read afterwards.
function offlineAudio() {
  const rate = 48000;
  const seconds = 10;
  window.crtcardOffline = null;
  window.AudioContext = function AudioContext() {
    const context = new OfflineAudioContext(1, rate * seconds, rate);
    Object.defineProperty(context, 'state', {get: () => 'running'});
    context.resume = () => Promise.resolve();
    window.crtcardOffline = context;
    return context;
  };
  window.crtcardRender = async () => {
    const buffer = await window.crtcardOffline.startRendering();
    return Array.from(buffer.getChannelData(0), (v) => Math.round(v * 32768));
  };
}

// The notes in a rendering. The square wave holds near its full level in each half-period
// and changes sign at its edges; a run of half-periods of one length is a note, with the
// frequency they give. Where one note gives way to the next, the half-period that holds the
// change is neither's: the notes meet in its middle, within a quarter of a period of the
// truth. The first note begins where the sound does, the last ends where it falls silent.
function notesIn(samples, rate) {
  const level = samples.reduce((top, v) => Math.max(top, Math.abs(v)), 0);
  const loud = (i) => Math.abs(samples[i]) > level / 2;
  let first = 0;
  while (first < samples.length && !loud(first)) first++;
  let last = samples.length - 1;
  while (last > first && !loud(last)) last--;
  const edges = [first];
  for (let i = first + 1; i <= last; i++)
    if (loud(i) && loud(i - 1) && Math.sign(samples[i]) !== Math.sign(samples[i - 1])) edges.push(i);
  edges.push(last + 1);
  // Runs of half-periods of one length (within two samples).
  const runs = [];
  for (let k = 1; k < edges.length; k++) {
    const length = edges[k] - edges[k - 1];
    const run = runs[runs.length - 1];
    if (run && Math.abs(length - run.length) <= 2) {
      run.end = edges[k];
      run.count++;
    } else {
      runs.push({start: edges[k - 1], end: edges[k], length, count: 1});
    }
  }
  const notes = runs.filter((run) => run.count >= 4);
  return notes.map((note, i) => {
    const begin = i === 0 ? first : (notes[i - 1].end + note.start) / 2;
    const finish = i === notes.length - 1 ? last + 1 : (note.end + notes[i + 1].start) / 2;
    return {
      frequency: (rate * (note.count)) / (2 * (note.end - note.start)),
      startMs: (begin * 1000) / rate,
      lengthMs: ((finish - begin) * 1000) / rate,
      endFrame: last + 1,
    };
  });
}

async function soundSuite(tools) {
  const session = await launch(tools);
  try {
    // Chosen on the start page, as a user would: the click lets the page's sound start.
    const opened = await openPage(session, pageUrl(null), {width: 800, height: 600, beforeLoad: offlineAudio});
    const {page} = opened;
    await page.waitForSelector('#adapters button');
    await page.type('#options input[data-option="--keys"]', 'x');
    await page.click('button[data-words="VGA VGAHI"]');
    await ended(page, 20000);
    const samples = await peek(page, () => window.crtcardRender());
    const rate = 48000;
    const notes = notesIn(samples, rate);
    const expected = [
      [330, 419], [392, 419], [494, 419], [392, 419], [440, 838],
      [392, 419], [370, 419], [494, 838], [440, 838], [330, 838],
    ];
    check(notes.length === 10, `ten notes rendered: ${notes.length}`);
    for (let i = 0; i < Math.min(notes.length, 10); i++) {
      const [frequency, lengthMs] = expected[i];
      const note = notes[i];
      check(Math.abs(note.frequency - frequency) <= frequency * 0.01,
        `note ${i + 1}: ${note.frequency.toFixed(1)} Hz, asked ${frequency} Hz`);
      check(Math.abs(note.lengthMs - lengthMs) <= 5,
        `note ${i + 1}: ${note.lengthMs.toFixed(1)} ms, asked ${lengthMs} ms`);
    }
    // No gap: from the first note's start to the last one's end the wave never rests at
    // zero (a square wave goes from full level to full level in one sample).
    const level = samples.reduce((t, x) => Math.max(t, Math.abs(x)), 0);
    let quiet = 0;
    let longestQuiet = 0;
    const from = Math.round((notes.length ? notes[0].startMs : 0) * rate / 1000);
    for (let i = from; i < (notes.length ? notes[notes.length - 1].endFrame : 0); i++) {
      quiet = Math.abs(samples[i]) < level / 2 ? quiet + 1 : 0;
      longestQuiet = Math.max(longestQuiet, quiet);
    }
    check(longestQuiet === 0, `no gap between the notes (longest quiet stretch ${longestQuiet} samples)`);
    if (notes.length) {
      // After the last note the DC blocker's tail dies away within its time constants.
      const end = notes[notes.length - 1].endFrame;
      const after = samples.slice(end + rate / 5);
      check(after.every((v) => v === 0), 'silence after the melody');
      check(samples.slice(end, end + rate / 5).every((v) => Math.abs(v) < samples.reduce((t, x) => Math.max(t, Math.abs(x)), 0) / 8),
        'no tone after the melody, only the tail of its last edge');
    }
    noProblems(opened, 'the melody');
  } finally {
    await session.close();
  }
}

// ---- silent: sound held back ----

async function silentSuite(tools) {
  const session = await launch(tools, {autoplay: false});
  try {
    const opened = await openPage(session, pageUrl('--keys+x+VGA'), {width: 800, height: 600});
    const result = await ended(opened.page, 20000);
    check(/in silence/.test(result.note) && /touched/.test(result.note),
      `opened from a link, the page says why the melody was silent: "${result.note}"`);
    check(result.status === 0, `status ${result.status}`);
    noProblems(opened, 'a silent run');
    await opened.page.close();
    // Chosen on the start page, the run may sound.
    const start = await openPage(session, pageUrl(null), {width: 1024, height: 768});
    await start.page.waitForSelector('#adapters button');
    await start.page.type('#options input[data-option="--keys"]', 'x');
    await start.page.click('button[data-words="VGA VGAHI"]');
    const chosen = await ended(start.page, 20000);
    check(chosen.note === '', `chosen on the start page, no note: "${chosen.note}"`);
    check(chosen.status === 0, `status ${chosen.status}`);
    noProblems(start, 'a run from the start page');
  } finally {
    await session.close();
  }
}

// ---- start: the start page ----

async function startSuite(tools) {
  const session = await launch(tools);
  try {
    const opened = await openPage(session, pageUrl(null), {width: 1280, height: 800});
    const {page} = opened;
    await page.waitForSelector('#adapters button');
    const buttons = await page.$$eval('#adapters button', (all) => all.map((b) => b.dataset.words));
    const listing = runCrtcard(crtcard, ['--list']).stdout.toString().trim().split('\n').slice(1);
    const modes = listing.map((line) => line.split('\t').slice(0, 2).join(' '));
    const adapters = [...new Set(listing.map((line) => line.split('\t')[0]))];
    check(modes.every((m) => buttons.includes(m)), `every mode of --list has its button (${modes.length})`);
    check(adapters.every((a) => buttons.includes(a)), `every adapter has its button (${adapters.length})`);
    check(buttons.length === modes.length + adapters.length, `no other buttons (${buttons.length})`);
    await page.click('button[data-words="EGA EGAHI"]');
    await waitFor(page, () => window.crtcardPage.puts.length, (n) => n > 0, 10000, 'the card');
    check(await peek(page, () => location.search === '?EGA+EGAHI'), 'the choice is the query');
    await page.keyboard.press('Escape');
    const result = await ended(page, 20000);
    check(result.status === 0, `a key ends the run with status 0: ${result.status}`);
    await page.click('#to-start');
    await page.waitForSelector('#start:not([hidden])');
    check(await peek(page, () => location.search === ''), 'back on the start page');
    noProblems(opened, 'the start page');
  } finally {
    await session.close();
  }
}

// ---- touch: keys of the page's own ----

async function touchSuite(tools) {
  const session = await launch(tools, {extra: ['--touch-events=enabled']});
  try {
    const page = await session.browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    await cdp.send('Emulation.setEmitTouchEventsForMouse', {enabled: true, configuration: 'mobile'});
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await setViewport(cdp, 412, 915);
    await page.goto(pageUrl('--clock+12:00:00+ASK'));
    await page.waitForSelector('#touch-keys:not([hidden])');
    const keys = await page.$$eval('#touch-keys button', (all) => all.map((b) => b.textContent));
    check(keys.join(' ') === '0 1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R S Enter Esc',
      `the menus' keys: ${keys.join(' ')}`);
    const press = async (label) => {
      const buttons = await page.$$('#touch-keys button');
      for (const button of buttons)
        if ((await button.evaluate((b) => b.textContent)) === label) return button.tap();
      throw new Error(`no key ${label}`);
    };
    await press('8');
    await waitFor(page, () => document.getElementById('teletype').textContent, (t) => t.includes('graph mode'), 10000, 'the mode menu');
    await press('P');
    await waitFor(page, () => window.crtcardPage.puts.length, (n) => n > 0, 10000, 'the card');
    check(await page.$eval('#touch-keys', (k) => k.hidden), 'no keys over the card');
    await page.touchscreen.tap(200, 400);
    const result = await ended(page, 20000);
    check(/VGAHI/.test(result.text) && result.status === 0, `a tap on the card ends the run: status ${result.status}`);
    check(problems.length === 0, `no errors: ${problems.join('; ')}`);
  } finally {
    await session.close();
  }
}

// ---- pictures ----

// How many pixels of a and b (RGBA, the same size) differ in colour.
function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let differing = 0;
  for (let i = 0; i < a.rgba.length; i += 4)
    if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2])
      differing++;
  return differing;
}

// The screenshot against the reference; on a difference the two and a map of where they
// differ are written beside the page for a look.
function comparePictures(actual, expected, name) {
  if (actual.width !== expected.width || actual.height !== expected.height)
    return check(false, `${name}: ${actual.width}x${actual.height}, expected ${expected.width}x${expected.height}`);
  let differing = 0;
  let first = null;
  const diff = Buffer.alloc(actual.rgba.length);
  for (let p = 0; p < actual.width * actual.height; p++) {
    const i = p * 4;
    diff[i + 3] = 255;
    if (actual.rgba[i] === expected.rgba[i] && actual.rgba[i + 1] === expected.rgba[i + 1] &&
        actual.rgba[i + 2] === expected.rgba[i + 2])
      continue;
    differing++;
    diff[i] = 255;
    if (!first)
      first = `${p % actual.width},${Math.floor(p / actual.width)}: ${actual.rgba.subarray(i, i + 3).join(' ')}` +
        ` against ${expected.rgba.subarray(i, i + 3).join(' ')}`;
  }
  if (differing > 0) {
    fs.mkdirSync(artifacts, {recursive: true});
    const base = path.join(artifacts, name.replace(/[^A-Za-z0-9.-]+/g, '_'));
    fs.writeFileSync(`${base}.actual.png`, encodePng(actual));
    fs.writeFileSync(`${base}.expected.png`, encodePng(expected));
    fs.writeFileSync(`${base}.diff.png`, encodePng({width: actual.width, height: actual.height, rgba: diff}));
  }
  return check(differing === 0, `${name}: pixel for pixel` + (differing ? ` (${differing} differ, first at ${first}; pictures in ${artifacts})` : ''));
}

// The screenshot, cut to the reference's size where the canvas reaches a device pixel past the
// viewport (CSS sizes that are not whole device pixels).
function cropTo(shot, width, height) {
  const w = Math.min(shot.width, width);
  const h = Math.min(shot.height, height);
  const rgba = Buffer.alloc(w * h * 4);
  for (let y = 0; y < h; y++) shot.rgba.copy(rgba, y * w * 4, y * shot.width * 4, y * shot.width * 4 + w * 4);
  return {width: w, height: h, rgba};
}

// A put's rectangle lies on the canvas.
function fitsIn(r, size) {
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= size.width && r.y + r.height <= size.height;
}

// The screen the page draws on: the viewport in device pixels (the canvas's backing store may
// be larger, kept from a larger viewport).
async function canvasSize(page) {
  return peek(page, () => window.crtcardPage.screen);
}

// Waits for the clock's next second after `since` puts, and returns the rectangle of the last
// put (the seconds field).
async function nextSecond(page, since) {
  const puts = await waitFor(page, () => window.crtcardPage.puts, (p) => p.length > since, 15000, 'the clock');
  return puts[puts.length - 1];
}

// One at a time: the page in front is the one that is resized and photographed.
let front = Promise.resolve();
function inFront(page, work) {
  const turn = front.then(async () => {
    await page.bringToFront();
    return work();
  });
  front = turn.catch(() => {});
  return turn;
}

// The time of day `seconds` after 12:00:00, as --clock takes it.
function clockAt(seconds) {
  const total = 12 * 3600 + seconds;
  return [Math.floor(total / 3600), Math.floor(total / 60) % 60, total % 60]
    .map((n) => String(n).padStart(2, '0')).join(':');
}

// The picture now against crtcard's at the canvas's size, the clock included. The page's
// clock runs in real time, crtcard's offscreen run shows one reading: the reference is made
// with its clock moved on by as many seconds as the page's has ticked since its first reading,
// or one or two more (how many whole seconds the first reading came after the start), and
// one of them must match the screenshot pixel for pixel.
async function comparedNow(opened, reference, name, since) {
  const {page} = opened;
  await nextSecond(page, since);
  const size = await canvasSize(page);
  // The clock's puts are all but the whole pictures; the first is its first reading.
  const ticks = async () => (await peek(page, () => window.crtcardPage.puts))
    .filter((r) => !r.whole).length - 1;
  const ticksBefore = await ticks();
  const shot = decodePng(await opened.shoot());
  const ticksAfter = await ticks();
  const actual = cropTo(shot, size.width, size.height);
  let first = null;
  for (let ticks = ticksBefore; ticks <= ticksAfter + 2; ticks++) {
    const expected = cropTo(reference(size.width, size.height, clockAt(ticks)), shot.width, shot.height);
    first = first || expected;
    if (differingPixels(actual, expected) === 0)
      return check(true, `${name}: pixel for pixel, the clock at ${clockAt(ticks + 5)} included`);
  }
  return comparePictures(actual, first, name);
}

// One page at one ratio and viewport: its picture against crtcard's, then after the viewport
// changes (and turns) again. Under --native the page offers a run at the new size, which is
// taken.
async function pictureCase(session, {words, width, height, turnTo}, reference) {
  const name = `${words.join(' ') || 'detection'} at ${session.ratio} in ${width}x${height}`;
  const query = ['--clock', '12:00:00', ...words].join('+');
  const native = words.includes('--native');
  const opened = await openPage(session, pageUrl(query), {width, height});
  const {page} = opened;
  try {
    // The first put is the card, the second the clock's first reading (all three fields); the
    // third and later only the seconds, all inside the clock's rectangle.
    await nextSecond(page, 2);
    await inFront(page, async () => {
      const puts = await peek(page, () => window.crtcardPage.puts);
      const clock = puts[1];
      const size = await canvasSize(page);
      // The clock's first reading draws all three fields; each later second redraws the
      // pixels that changed, in the same rows and across the same fields, give or take the
      // width of a digit that reaches a column further (a fiftieth of the canvas).
      const slack = Math.ceil(size.width / 50);
      const inside = (r) => r.x >= clock.x - slack && r.y >= clock.y - 1 &&
        r.x + r.width <= clock.x + clock.width + slack && r.y + r.height <= clock.y + clock.height + 1;
      check(puts[0].whole && fitsIn(puts[0], size), `${name}: the card is put whole, on ${size.width}x${size.height}`);
      check(puts.slice(2).every(inside) && clock.width * clock.height < (size.width * size.height) / 50,
        `${name}: each second redraws only the clock's fields` +
        (puts.slice(2).every(inside) ? '' : `: ${JSON.stringify(puts.slice(2).find((r) => !inside(r)))} ` +
          `outside ${JSON.stringify(clock)}`));
      await comparedNow(opened, reference, name, puts.length - 1);
    });
    if (turnTo) {
      const turnedName = `${name}, then ${turnTo.width}x${turnTo.height}`;
      await inFront(page, async () => {
        const count = await peek(page, () => window.crtcardPage.puts.length);
        await opened.resize(turnTo.width, turnTo.height);
        const after = await waitFor(page, () => window.crtcardPage.puts, (p) => p.length > count, 10000, 'the rescale');
        const resized = await canvasSize(page);
        const rescaleMs = (await peek(page, () => window.crtcardPage.rescaleMs)).pop();
        check(after[count].whole && fitsIn(after[count], resized),
          `${turnedName}: rescaled whole at ${resized.width}x${resized.height}` +
          ` in ${rescaleMs.toFixed(1)} ms of the page's time`);
        if (native) {
          // The card itself is drawn once; a run at the new size is offered and taken.
          await page.waitForSelector('#native-offer:not([hidden])', {timeout: 5000});
          await Promise.all([page.waitForNavigation(), page.click('#native-again')]);
          await nextSecond(page, 2);
        }
        await comparedNow(opened, reference, turnedName, (await peek(page, () => window.crtcardPage.puts.length)));
      });
    }
    await page.keyboard.press('Enter');
    const result = await ended(page, 15000);
    check(result.status === 0, `${name}: a key ends the run with status 0`);
    noProblems(opened, name);
  } finally {
    await page.close();
  }
}

// Runs work on every item, at most `width` at a time.
async function pool(items, width, work) {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await work(items[next++]);
  };
  await Promise.all(Array.from({length: Math.min(width, items.length)}, worker));
}

// Every mode of --list, by its adapter's and its own name.
function everyMode() {
  return runCrtcard(crtcard, ['--list']).stdout.toString().trim().split('\n').slice(1)
    .map((line) => line.split('\t').slice(0, 2));
}

async function picturesSuite(tools) {
  const referenceOf = (words) => (width, height, clock) =>
    words.includes('--native')
      ? pictureOf(crtcard, ['--clock', clock, '--size', `${width}x${height}`])
      : pictureOf(crtcard, ['--clock', clock, '--screen', `${width}x${height}`, ...words]);
  // Windows in CSS pixels: on a phone-like 412x915 the canvas is 1082x2402 at 2.625. Each run
  // is also resized, and the phone's turned.
  const turned = ([w, h]) => ({width: h, height: w});
  const plan = full
    ? [1, 1.25, 1.5, 2, 2.625, 3].map((ratio) => ({
        ratio,
        runs: [[1920, 1080], [1280, 800], [412, 915]].flatMap((window) =>
          [['--native'], [], ['--aspect', 'off', 'EGA', 'EGAHI'], ['--mono', 'green', 'HGC'],
            ...everyMode()].map((words) => ({words, window, turnTo: turned(window)}))),
      })).concat([{ratio: 1, runs: [['--native'], ...everyMode()].map((words) =>
        ({words, window: [3840, 2160], turnTo: {width: 2160, height: 3840}}))}])
    : [
        {ratio: 1, runs: [
          {words: ['--native'], window: [1280, 800], turnTo: {width: 1000, height: 700}},
          {words: ['EGA', 'EGAHI'], window: [1280, 800], turnTo: {width: 800, height: 1280}},
          {words: ['CGA', 'CGAC1'], window: [1280, 800]},
          {words: ['--mono', 'amber', 'HGC'], window: [1280, 800]},
        ]},
        {ratio: 1.25, runs: [
          {words: ['VGA', 'VGALO'], window: [1536, 864]},
          {words: ['--aspect', 'off', 'ATT400', 'ATT400HI'], window: [1536, 864]},
        ]},
        {ratio: 2.625, runs: [
          {words: ['--native'], window: [412, 915], turnTo: {width: 915, height: 412}},
          {words: ['IBM8514', 'IBM8514HI'], window: [412, 915], turnTo: {width: 915, height: 412}},
        ]},
      ];
  for (const {ratio, runs} of plan) {
    const session = await launch(tools, {ratio});
    try {
      await pool(runs, full ? 6 : 4, ({words, window, turnTo}) =>
        pictureCase(session, {words, width: window[0], height: window[1], turnTo}, referenceOf(words)));
    } finally {
      await session.close();
    }
  }
}

// ---- firefox ----

// Where firefox-esr is installed, the same pictures in it, driven through WebDriver BiDi at a
// few pixel ratios (its profile's devPixelsPerPx): screenshots at device pixels equal crtcard's
// pixel for pixel, before and after a resize, and a key ends the run. Skipped, saying so, where
// it is not installed.
async function firefoxSuite(tools) {
  const firefox = findFirefox();
  if (!firefox) {
    console.log('crtcard: the page is not tried in firefox: firefox-esr is not installed');
    process.exit(77);
  }
  const referenceOf = (words) => (width, height, clock) =>
    words.includes('--native')
      ? pictureOf(crtcard, ['--clock', clock, '--size', `${width}x${height}`])
      : pictureOf(crtcard, ['--clock', clock, '--screen', `${width}x${height}`, ...words]);
  const plan = [
    {ratio: 1, runs: [
      {words: ['VGA', 'VGAHI'], window: [1280, 800], turnTo: {width: 800, height: 1280}},
      {words: ['--mono', 'amber', 'HGC'], window: [1024, 768]},
    ]},
    {ratio: 1.5, runs: [
      {words: ['EGA', 'EGAHI'], window: [1280, 800], turnTo: {width: 1000, height: 700}},
    ]},
    {ratio: 2.625, runs: [
      {words: ['--native'], window: [412, 915]},
      {words: ['CGA', 'CGAC1'], window: [412, 915], turnTo: {width: 915, height: 412}},
    ]},
  ];
  for (const {ratio, runs} of plan) {
    const session = await launchFirefox(tools, firefox, {ratio});
    try {
      for (const {words, window, turnTo} of runs)
        await pictureCase(session, {words, width: window[0], height: window[1], turnTo}, referenceOf(words));
    } finally {
      await session.close();
    }
  }
}

// ---- main ----

const suites = {
  console: consoleSuite,
  ask: askSuite,
  sound: soundSuite,
  silent: silentSuite,
  start: startSuite,
  touch: touchSuite,
  pictures: picturesSuite,
  firefox: firefoxSuite,
};
if (!suites[suite]) {
  console.error(`usage: node page_test.mjs ${Object.keys(suites).join('|')} --page PAGE --crtcard CRTCARD [--full]`);
  process.exit(2);
}
const tools = await prerequisites(pagePath);
if (!crtcard || !fs.existsSync(crtcard)) {
  console.error(`no crtcard binary: ${crtcard}`);
  process.exit(2);
}
try {
  await suites[suite](tools);
} catch (error) {
  check(false, `${suite}: ${error.stack || error}`);
}
console.log(failures ? `${failures} check(s) failed` : `every check of ${suite} passed`);
process.exit(failures ? 1 : 0);
