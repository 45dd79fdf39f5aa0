// The page's speed in headless chromium (see page_bench.sh):
//   - open to the complete card at 1920x1080 and 3840x2160 (ratio 1): from the navigation's
//     start to the card put whole on the canvas, beside a floor page that only puts one
//     ImageData of the same size on a canvas (page_floor.html), in alternate rounds; the
//     median of each and the median of the rounds' ratios (goal: at most 2);
//   - between seconds: the browser's own task time (CDP Performance.getMetrics, TaskDuration)
//     over 30 s of the clock after the melody, as a share of the 30 s (goal: at most 0.1 %),
//     with the page's script time among it, beside three floors: a page that does nothing
//     after its first picture, one with a timer each second that does nothing, and one whose
//     timer puts a field of the clock's size each second;
//   - a rescale after a resize to 3840x2160: the page's own performance.now() around the
//     work (the new backing store, the scaling, putting the picture), the median of the
//     resizes (goal: 16 ms), beside the floor's new backing store and put of one ImageData.
//
// usage: node bench/page_bench.mjs PAGE [ROUNDS]
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

import {launch, openPage, peek, prerequisites, setViewport, waitFor} from '../tests/web/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pagePath = process.argv[2];
const rounds = Number(process.argv[3] || 9);
const tools = await prerequisites(pagePath);
const page = pathToFileURL(path.resolve(pagePath)).href;
const floor = pathToFileURL(path.join(here, 'page_floor.html')).href;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const session = await launch(tools, {ratio: 1});

async function cardTime(width, height) {
  const opened = await openPage(session, `${page}?--mute+--clock+12:00:00+VGA+VGAHI`, {width, height});
  const puts = await waitFor(opened.page, () => window.crtcardPage.puts, (p) => p.length > 0, 30000, 'the card');
  await opened.page.close();
  return puts[0].at;
}

async function floorTime(width, height) {
  const opened = await openPage(session, floor, {width, height});
  const at = await waitFor(opened.page, () => window.floorPutAt, (v) => v !== undefined, 30000, 'the floor');
  await opened.page.close();
  return at;
}

try {
  for (const [width, height] of [[1920, 1080], [3840, 2160]]) {
    const cards = [];
    const floors = [];
    const ratios = [];
    await cardTime(width, height); // a first run warms the browser's caches
    for (let round = 0; round < rounds; round++) {
      const f = await floorTime(width, height);
      const c = await cardTime(width, height);
      floors.push(f);
      cards.push(c);
      ratios.push(c / f);
    }
    console.log(`open to complete card at ${width}x${height}: page ${median(cards).toFixed(1)} ms, ` +
      `floor ${median(floors).toFixed(1)} ms, ratio ${median(ratios).toFixed(2)} (median of ${rounds} rounds)`);
  }

  // Between seconds: the clock's page, the floor that puts a field each second, and the
  // page's own script time among its tasks.
  const idle = async (url, ready) => {
    const opened = await openPage(session, url, {width: 1920, height: 1080});
    await waitFor(opened.page, ready, (v) => v, 30000, 'the clock');
    await opened.cdp.send('Performance.enable');
    const metrics = async () => Object.fromEntries(
      (await opened.cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    const start = Date.now();
    await new Promise((resolve) => setTimeout(resolve, 30000));
    const after = await metrics();
    await opened.page.close();
    const wall = (Date.now() - start) / 1000;
    const share = (name) => ((100 * (after[name] - before[name])) / wall).toFixed(3);
    return {task: share('TaskDuration'), script: share('ScriptDuration')};
  };
  const clock = await idle(`${page}?--mute+VGA+VGAHI`, () => window.crtcardPage.puts.length >= 3);
  const idleFloors = [];
  for (const [hash, what] of [['', 'nothing'], ['#timer', 'a timer'], ['#tick', 'a timer and a put']]) {
    const {task, script} = await idle(`${floor}${hash}`, () => window.floorPutAt !== undefined);
    idleFloors.push(`${what} ${task} % (script ${script} %)`);
  }
  console.log(`between seconds, over 30 s: the page's tasks ${clock.task} % of the time ` +
    `(its script ${clock.script} %), the floors' each second: ${idleFloors.join(', ')} ` +
    '(goal at most 0.1 %)');

  // Rescales at 3840x2160, the page's and the floor's, in the page's own time.
  const rescales = async (url, ready, times) => {
    const opened = await openPage(session, url, {width: 1920, height: 1080});
    await waitFor(opened.page, ready, (v) => v, 30000, 'the picture');
    const before = (await peek(opened.page, times)).length;
    for (let round = 0; round < rounds; round++) {
      await setViewport(opened.cdp, 3840 - (round % 2) * 40, 2160);
      await waitFor(opened.page, times, (t) => t.length > before + round, 10000, 'a rescale');
    }
    const all = (await peek(opened.page, times)).slice(before);
    await opened.page.close();
    return all;
  };
  const ours = await rescales(`${page}?--mute+EGA+EGAHI`, () => window.crtcardPage.puts.length > 0,
    () => window.crtcardPage.rescaleMs);
  const floors = await rescales(floor, () => window.floorPutAt !== undefined, () => window.floorResizeMs);
  console.log(`rescale at 3840x2160: median ${median(ours).toFixed(1)} ms ` +
    `(${Math.min(...ours).toFixed(1)} to ${Math.max(...ours).toFixed(1)}), the floor's ` +
    `${median(floors).toFixed(1)} ms, over ${ours.length} resizes (goal 16 ms)`);
} finally {
  await session.close();
}
