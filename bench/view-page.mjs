// How a `railsnoop view` page of a long capture fares in headless Chromium:
// the page's size, the time to its first drawn view, and the time a zoom, a
// pan and a scroll of the packet table take to reach the screen.
//
//   node bench/view-page.mjs [BUILD] [DURATION]     (defaults: ./build, 10min)
//
// Makes a simulated 1 MHz capture of DURATION once (kept in
// BUILD/bench-captures/), writes its page, and loads the page a few times.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { HeadlessBrowser, findChromium } from '../tests/view/HeadlessBrowser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] || join(here, '..', 'build'));
const duration = process.argv[3] || '10min';
const program = join(build, 'bin', 'railsnoop');
const chromium = findChromium();
if (!chromium) {
  console.error('bench/view-page: no chromium on PATH (scripts/setup installs it)');
  process.exit(1);
}

const folder = join(build, 'bench-captures');
mkdirSync(folder, { recursive: true });
const capture = join(folder, `dcc-${duration}-1MHz.sr`);
if (!existsSync(capture)) {
  execFileSync(program, ['simulate', '-o', capture, '--duration', duration], { stdio: 'inherit' });
}
const page = join(folder, `dcc-${duration}-1MHz.html`);
const started = Date.now();
execFileSync(program, ['view', capture, '-o', page, '--no-progress'], { stdio: 'inherit' });
console.log(`railsnoop view took ${((Date.now() - started) / 1000).toFixed(2)} s; ` +
            `page ${(statSync(page).size / 1e6).toFixed(2)} MB`);

// The time from a change to the frame after the one that drew it.
const settle = 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))';
const timed = (action) => `(async () => { const started = performance.now(); ${action};
  await ${settle}; return performance.now() - started; })()`;

const browser = await HeadlessBrowser.launch(chromium);
await browser.setViewport(1400, 900);
const rows = [];
for (let run = 0; run < 3; run++) {
  await browser.open('file://' + page);
  await browser.waitFor('document.body && document.body.dataset.ready === "1"', 60000);
  const firstDraw = Number(await browser.evaluate('document.body.dataset.firstDrawMs'));
  const zoom = await browser.evaluate(timed(`document.getElementById('zoom-in').click()`));
  const deepZoom = await browser.evaluate(timed(
    `for (let i = 0; i < 14; i++) document.getElementById('zoom-in').click()`));
  const pan = await browser.evaluate(timed(
    `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' }))`));
  const whole = await browser.evaluate(timed(`document.getElementById('zoom-fit').click()`));
  const scroll = await browser.evaluate(timed(
    `const t = document.getElementById('table'); t.scrollTop = t.scrollHeight / 2;
     t.dispatchEvent(new Event('scroll'))`));
  const errors = await browser.evaluate('document.body.dataset.errors');
  rows.push({ firstDraw, zoom, deepZoom, pan, whole, scroll, errors });
}
await browser.close();
const ms = (value) => `${value.toFixed(0)} ms`;
for (const row of rows) {
  console.log(`first draw ${ms(row.firstDraw)} (aim: under 3000 ms); zoom x2 ${ms(row.zoom)}, ` +
              `zoom x2^14 ${ms(row.deepZoom)}, pan ${ms(row.pan)}, whole again ${ms(row.whole)}, ` +
              `table scroll ${ms(row.scroll)}; script errors ${row.errors}`);
}
