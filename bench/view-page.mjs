// How a `railsnoop view` page of a long capture fares in headless Chromium:
// the page's size, the time to its first drawn view, and the time a zoom, a
// pan and a scroll of the packet table take to reach the screen.
//
//   node bench/view-page.mjs [BUILD] [DURATION]     (defaults: ./build, 10min)
//
// Makes a simulated 1 MHz capture of DURATION once (kept in
// BUILD/bench-captures/), and a copy of it with every edge moved by -1, 0 or
// +1 µs as a real command station's signal is (the steady signal packs far
// tighter than a real one would), writes a page of each, and loads each page
// a few times.
import { execFileSync } from 'node:child_process';
import { createReadStream, createWriteStream, existsSync, mkdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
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
const steady = join(folder, `dcc-${duration}-1MHz.vcd`);
if (!existsSync(steady)) {
  execFileSync(program, ['simulate', '-o', steady, '--duration', duration], { stdio: 'inherit' });
}
const jittered = join(folder, `dcc-${duration}-1MHz-jitter.vcd`);
if (!existsSync(jittered)) await jitter(steady, jittered);

// Moves each timestamp of a VCD by -1, 0 or +1 (a fixed sequence), keeping
// them in order.
async function jitter(from, to) {
  const out = createWriteStream(to);
  let seed = 12345;
  let last = 0;
  for await (const line of createInterface({ input: createReadStream(from) })) {
    if (line[0] === '#' && line !== '#0') {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const moved = Math.max(last + 1, Number(line.slice(1)) + (seed >> 16) % 3 - 1);
      last = moved;
      if (!out.write('#' + moved + '\n')) await new Promise((done) => out.once('drain', done));
    } else if (!out.write(line + '\n')) {
      await new Promise((done) => out.once('drain', done));
    }
  }
  await new Promise((done) => out.end(done));
}

// The time from a change to the frame after the one that drew it.
const settle = 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))';
const timed = (action) => `(async () => { const started = performance.now(); ${action};
  await ${settle}; return performance.now() - started; })()`;
const ms = (value) => `${value.toFixed(0)} ms`;

const browser = await HeadlessBrowser.launch(chromium);
await browser.setViewport(1400, 900);
for (const capture of [steady, jittered]) {
  const page = capture.replace(/\.vcd$/, '.html');
  const started = Date.now();
  execFileSync(program, ['view', capture, '-o', page, '--no-progress'], { stdio: 'inherit' });
  console.log(`railsnoop view took ${((Date.now() - started) / 1000).toFixed(2)} s; ` +
              `page ${(statSync(page).size / 1e6).toFixed(2)} MB`);
  for (let run = 0; run < 3; run++) {
    await browser.open('file://' + page);
    await browser.waitFor('document.body && (document.body.dataset.ready === "1" || ' +
                          'document.body.dataset.errors !== "0")', 60000);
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
    const filter = await browser.evaluate(timed(
      `const f = document.getElementById('filter-text'); f.value = 'F0';
       f.dispatchEvent(new Event('input'))`));
    const errors = await browser.evaluate('document.body.dataset.errors');
    console.log(`  first draw ${ms(firstDraw)} (aim: under 3000 ms); zoom x2 ${ms(zoom)}, ` +
                `zoom x2^14 ${ms(deepZoom)}, pan ${ms(pan)}, whole again ${ms(whole)}, ` +
                `table scroll ${ms(scroll)}, text filter ${ms(filter)}; script errors ${errors}`);
  }
}
await browser.close();
