// Pages written by `railsnoop view`, loaded in headless Chromium: what they
// hold against the decode of the same capture, zoom, pan, the cursor readout,
// the packet table, and that nothing on a page asks the network for anything.
//
// Run by CTest with RAILSNOOP_PROGRAM, EXAMPLE_CAPTURES_DIR and
// RAILSNOOP_SCREENSHOTS set; exits 77 (skipped) with the reason when there is
// no Chromium to run.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { inflateRawSync } from 'node:zlib';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { HeadlessBrowser, findChromium } from './HeadlessBrowser.mjs';

const chromium = findChromium();
if (!chromium) {
  console.log('SKIPPED: no chromium on PATH and RAILSNOOP_CHROMIUM not set; ' +
              'scripts/setup installs it (apt-get install chromium) where it runs as root');
  process.exit(77);
}

const program = process.env.RAILSNOOP_PROGRAM;
const captures = process.env.EXAMPLE_CAPTURES_DIR || '';
const screenshots = process.env.RAILSNOOP_SCREENSHOTS;
const scratch = mkdtempSync(join(tmpdir(), 'railsnoop-view-'));
const Width = 1400;
const Height = 900;

function run(args) {
  return execFileSync(program, args, { encoding: 'utf8', maxBuffer: 1 << 30, timeout: 120000 });
}

// What `railsnoop decode --json` says of the same input.
function decode(input) {
  const frames = [];
  const markers = [];
  const json = [];  // the packet objects
  let summary = null;
  for (const line of run(['decode', ...input, '--json']).split('\n')) {
    if (!line) continue;
    const item = JSON.parse(line);
    if (item.frame !== undefined) frames.push(item);
    else if (item.marker !== undefined) markers.push(item);
    else if (item.packet !== undefined) json.push(item);
    else if (item.summary) summary = item.summary;
  }
  // One line a packet, broken ones too, then a blank line and the summary.
  const listed = run(['decode', ...input, '--packets']).split('\n\n')[0];
  const packets = listed.split('\n').filter((line) => line.trim() !== '');
  return { frames, markers, summary, packets, json };
}

function makePage(name, input) {
  const page = join(scratch, name + '.html');
  run(['view', ...input, '-o', page, '--no-progress']);
  return page;
}

// A CSV capture of known half-bits: one packet (preamble of 14, bytes 0x37
// 0x74 0x43), one zero half-bit of it stretched to 120 µs; with a glitch, a
// 4 µs pulse 300 µs after the ones that follow the packet; with a cutout, the
// level held 460 µs after the end bit, then the packet again.
function knownCsv({ glitch = false, cutout = false } = {}) {
  const halves = [];
  const bit = (one) => halves.push(one ? 58 : 100, one ? 58 : 100);
  const packet = () => {
    for (let i = 0; i < 14; i++) bit(true);
    for (const byte of [0x37, 0x74, 0x43]) {
      bit(false);
      for (let b = 7; b >= 0; b--) bit(((byte >> b) & 1) === 1);
    }
    bit(true);
  };
  packet();
  const cutoutStartUs = halves.reduce((a, b) => a + b, 0);
  if (cutout) {
    halves.push(460);
    packet();
  }
  for (let i = 0; i < 14; i++) bit(true);
  halves[14 * 2] = 120;  // the first half of the packet start bit
  const glitchStartUs = halves.reduce((a, b) => a + b, 0) + 300;
  if (glitch) halves.push(300, 4, 300);
  let time = 0;
  let level = 1;
  const lines = ['Time [s],DCC', '0,1'];
  for (const half of halves) {
    time += half;
    level ^= 1;
    lines.push((time / 1e6).toFixed(6) + ',' + level);
  }
  const path = join(scratch, (glitch ? 'glitch' : '') + (cutout ? 'cutout' : '') + 'known.csv');
  writeFileSync(path, lines.join('\n') + '\n');
  return { path, stretchedStartUs: 14 * 2 * 58, stretchedUs: 120, glitchStartUs,
           cutoutStartUs: cutoutStartUs + 62 };  // the end bit's closing edge, after the start bit's stretch
}

let browser;
const requested = [];

before(async () => {
  browser = await HeadlessBrowser.launch(chromium);
  await browser.setViewport(Width, Height);
});

after(async () => {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function load(page) {
  const url = 'file://' + page;
  await browser.open(url);
  await browser.waitFor('document.body && (document.body.dataset.ready === "1" || ' +
                        'document.body.dataset.errors !== "0")');
  await browser.settled();
  // The lists go on filling until the next page is opened.
  requested.push({ url, requests: browser.requests, console: browser.console });
  return url;
}

async function state() {
  const data = await browser.evaluate('JSON.stringify({...document.body.dataset})');
  const parsed = JSON.parse(data);
  for (const key of ['frames', 'markers', 'packets', 'drawn', 'errors', 'edges', 'shown', 'cutouts',
                     'glitches']) {
    if (parsed[key] !== undefined) parsed[key] = Number(parsed[key]);
  }
  parsed.viewStart = Number(parsed.viewStart);
  parsed.viewEnd = Number(parsed.viewEnd);
  return parsed;
}

async function rectOf(selector) {
  return browser.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
    .getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
}

// One row of the trace's canvas, read back once: [r, g, b, a] a CSS pixel.
async function canvasRow(y) {
  return browser.evaluate(`(() => {
    const c = document.getElementById('trace'); const r = c.width / c.clientWidth;
    const p = c.getContext('2d').getImageData(0, Math.round(${y} * r), c.width, 1).data;
    const row = [];
    for (let x = 0; x < c.clientWidth; x++) {
      const i = Math.round(x * r) * 4;
      row.push([p[i], p[i + 1], p[i + 2], p[i + 3]]);
    }
    return row; })()`);
}
// Several rows of it in one read back (a second read of one canvas draws a
// warning from chromium): one row a y, in the order given.
async function canvasRows(ys) {
  return browser.evaluate(`(() => {
    const ys = ${JSON.stringify(ys)};
    const c = document.getElementById('trace'); const r = c.width / c.clientWidth;
    const top = Math.round(Math.min(...ys) * r);
    const height = Math.round(Math.max(...ys) * r) - top + 1;
    const p = c.getContext('2d').getImageData(0, top, c.width, height).data;
    return ys.map((y) => {
      const row = [];
      const line = (Math.round(y * r) - top) * c.width * 4;
      for (let x = 0; x < c.clientWidth; x++) {
        const i = line + Math.round(x * r) * 4;
        row.push([p[i], p[i + 1], p[i + 2], p[i + 3]]);
      }
      return row;
    }); })()`);
}
const MarkerLaneY = 124;
const isColour = ([r, g, b, a], [R, G, B]) =>
  a > 200 && Math.abs(r - R) < 40 && Math.abs(g - G) < 40 && Math.abs(b - B) < 40;
const PacketEndBlue = [0x2f, 0x6f, 0xd0];
const ErrorRed = [0xd6, 0x28, 0x28];

// Frames of the decode that overlap [start, end): the ones the view draws.
function framesIn(frames, start, end) {
  return frames.filter((f) => f.end > start && f.start < end).length;
}

async function snap(name) {
  if (!screenshots) return;
  mkdirSync(screenshots, { recursive: true });
  writeFileSync(join(screenshots, name + '.png'), await browser.screenshot());
}

function assertHolds(page, decoded) {
  assert.equal(page.errors, 0, 'script errors on the page');
  assert.equal(page.frames, decoded.frames.length);
  assert.equal(page.markers, decoded.markers.length);
  assert.equal(page.packets, decoded.packets.length);
  assert.equal(page.edges, decoded.summary.edges);
  assert.equal(page.drawn, decoded.frames.length, 'the whole capture is in the first view');
  assert.equal(page.answers, undefined, 'a run that read no answers has no RailCom lane');
}

describe('pages of real captures', () => {
  for (const name of ['decoder_2_light', 'decoder_133']) {
    const capture = join(captures, name + '.sr');
    test(name + ': the page holds what the decode found', { skip: existsSync(capture) ? false :
      'no ' + capture + ' (the shared captures are not beside this checkout)' }, async () => {
      const decoded = decode([capture]);
      await load(makePage(name, [capture]));
      assertHolds(await state(), decoded);
      // The rows in decode's words: the lead-in of decoder_133 is "before the first preamble".
      const rows = JSON.parse(await browser.evaluate(`JSON.stringify([...document.querySelectorAll(
        '#table .row')].map((row) => [...row.children].map((cell) => cell.textContent)))`));
      assert.ok(rows.length > 0);
      for (const row of rows) {
        if (row[6]) assert.ok(decoded.packets[Number(row[0])].includes(row[6]), row[6]);
      }
      await snap(name + '-whole');
    });
  }

  const mixed = join(captures, 'decoder_133.sr');
  test('the table filters by address and kind as decode does, and by text', {
    skip: existsSync(mixed) ? false : 'no shared captures' }, async () => {
    await load(makePage('decoder_133', [mixed]));
    // The packets `railsnoop decode --packets` lists with these options.
    const lines = (args) => run(['decode', mixed, '--packets', '--no-progress', ...args])
      .split('\n\n')[0].split('\n').filter((line) => line.trim() !== '');
    const listed = (args) => lines(args).length;
    const cases = [
      { address: 'loco 16', kind: '', args: ['--address', '16'] },
      { address: '', kind: 'functions', args: ['--kind', 'functions'] },
      { address: '22', kind: 'speed', args: ['--address', '22', '--kind', 'speed'] },
      { address: '133', kind: '', args: ['--accessory', '133'] },
      { address: '', kind: 'accessory', args: ['--kind', 'accessory'] },
    ];
    for (const c of cases) {
      await browser.evaluate(`(() => {
        const address = document.getElementById('filter-address');
        address.value = ${JSON.stringify(c.address)};
        address.dispatchEvent(new Event('input'));
        const kind = document.getElementById('filter-kind');
        kind.value = ${JSON.stringify(c.kind)};
        kind.dispatchEvent(new Event('change')); })()`);
      const shown = (await state()).shown;
      const expected = listed(c.args);
      assert.ok(expected > 0 && expected < (await state()).packets, c.args.join(' '));
      assert.equal(shown, expected, JSON.stringify(c));
      const rows = await browser.evaluate(`[...document.querySelectorAll('#table .row')]
        .map((row) => row.children[2].textContent + '|' + row.children[3].textContent)`);
      assert.ok(rows.length > 0);
      for (const row of rows) {
        const [who, kind] = row.split('|');
        if (c.address) assert.ok(who === c.address || who.endsWith(' ' + c.address), row);
        if (c.kind) assert.equal(kind, c.kind, row);
      }
    }
    // Text finds a meaning: every F0-F4 packet of loco 22 ('on' and 'off' alike).
    await browser.evaluate(`(() => {
      for (const id of ['filter-address', 'filter-kind']) {
        const input = document.getElementById(id); input.value = '';
        input.dispatchEvent(new Event(id === 'filter-kind' ? 'change' : 'input')); } })()`);
    await browser.evaluate(`document.querySelector('#filter-text').focus()`);
    await browser.type('loco 22: f0');
    await browser.settled();
    const f0 = lines(['--address', '22']).filter((line) => / F0/.test(line)).length;
    assert.ok(f0 > 0);
    assert.equal((await state()).shown, f0);
  });

  const capture = join(captures, 'decoder_2_light.sr');
  test('a window cut out with --from/--to holds what overlaps it, drawn whole', {
    skip: existsSync(capture) ? false : 'no shared captures' }, async () => {
    const decoded = decode([capture]);
    const rate = decoded.summary.sampleRate;
    const [from, to] = [1.0, 1.5];
    await load(makePage('window', [capture, '--from', String(from), '--to', String(to)]));
    const page = await state();
    assert.equal(page.errors, 0);
    const overlapping = framesIn(decoded.frames, from * rate, to * rate);
    assert.ok(overlapping > 0 && overlapping < decoded.frames.length);
    assert.equal(page.frames, overlapping);
    // A frame begun before the window is kept whole; the view still starts
    // at the window and draws every frame, the first one too.
    assert.ok(decoded.frames.some((f) => f.start < from * rate && f.end > from * rate));
    assert.equal(page.viewStart, from * rate);
    assert.equal(page.drawn, overlapping);
  });

  test('zoom to one packet and one half-bit, by wheel, keys and buttons', {
    skip: existsSync(capture) ? false : 'no shared captures' }, async () => {
    const decoded = decode([capture]);
    await load(makePage('decoder_2_light', [capture]));
    const canvas = await rectOf('#trace');
    const whole = await state();

    // The wheel zooms around the pointer.
    await browser.wheel(canvas.x + canvas.width / 2, canvas.y + 80, -2000);
    await browser.settled();
    const wheeled = await state();
    assert.ok(wheeled.viewEnd - wheeled.viewStart < (whole.viewEnd - whole.viewStart) / 10);
    assert.equal(wheeled.drawn, framesIn(decoded.frames, wheeled.viewStart, wheeled.viewEnd));
    assert.ok(wheeled.drawn < whole.drawn);

    // '+' halves the span shown, '-' doubles it, an arrow moves it on.
    await browser.evaluate('document.getElementById("trace").focus()');
    await browser.key('+');
    await browser.settled();
    const plus = await state();
    assert.ok(Math.abs((plus.viewEnd - plus.viewStart) * 2 - (wheeled.viewEnd - wheeled.viewStart)) < 1);
    await browser.key('-');
    await browser.key('ArrowRight');
    await browser.settled();
    const moved = await state();
    assert.ok(Math.abs((moved.viewEnd - moved.viewStart) - (wheeled.viewEnd - wheeled.viewStart)) < 1);
    assert.ok(moved.viewStart > wheeled.viewStart);
    assert.equal(moved.drawn, framesIn(decoded.frames, moved.viewStart, moved.viewEnd));

    // Dragging to the left shows later samples.
    await browser.drag(canvas.x + 900, canvas.x + 500, canvas.y + 80);
    await browser.settled();
    const dragged = await state();
    assert.ok(dragged.viewStart > moved.viewStart);

    // One packet: its preamble to its checksum fills most of the view.
    const preamble = decoded.frames.findIndex((f) => f.kind === 'Preamble' && f.start > 1000000);
    const checksum = decoded.frames[preamble + 3];
    assert.equal(checksum.kind, 'Checksum');
    await browser.evaluate(`document.querySelector('#filter-text').focus()`);
    const packetSpan = checksum.end - decoded.frames[preamble].start;
    await zoomTo(decoded.frames[preamble].start - packetSpan * 0.05, checksum.end + packetSpan * 0.05);
    const packet = await state();
    assert.equal(packet.drawn, framesIn(decoded.frames, packet.viewStart, packet.viewEnd));
    assert.ok(packet.drawn >= 4 && packet.drawn <= 6, 'one packet and a bit of its neighbours');
    await snap('decoder_2_light-packet');

    // One half-bit: the start bit's first half.
    const data = decoded.frames[preamble + 1];
    await zoomTo(decoded.frames[preamble].end - 20, decoded.frames[preamble].end + 130);
    const half = await state();
    assert.ok(half.viewEnd - half.viewStart < 200);
    assert.ok(half.drawn <= 2);
    assert.ok(data.start > half.viewStart - 400);
    await snap('decoder_2_light-half-bit');

    // The button brings the whole capture back.
    const fit = await rectOf('#zoom-fit');
    await browser.click(fit.x + fit.width / 2, fit.y + fit.height / 2);
    await browser.settled();
    const back = await state();
    assert.equal(back.viewStart, whole.viewStart);
    assert.equal(back.viewEnd, whole.viewEnd);
    assert.equal(back.drawn, decoded.frames.length);
  });
});

// Zooms with the wheel and pans by dragging until [start, end) fills the view
// (as a user would, a few turns of the wheel and a drag).
async function zoomTo(start, end) {
  const canvas = await rectOf('#trace');
  for (let attempt = 0; attempt < 40; attempt++) {
    const now = await state();
    const span = now.viewEnd - now.viewStart;
    const wanted = end - start;
    const centre = (start + end) / 2;
    const x = (centre - now.viewStart) / span * canvas.width;
    if (x < 20 || x > canvas.width - 20) {
      // Bring the centre into the middle by dragging.
      const pixels = (centre - (now.viewStart + span / 2)) / span * canvas.width;
      const step = Math.max(-600, Math.min(600, pixels));
      await browser.drag(canvas.x + 700, canvas.x + 700 - step, canvas.y + 80);
    } else if (span > wanted * 1.3) {
      const factor = Math.min(span / wanted, 30);
      await browser.wheel(canvas.x + x, canvas.y + 80, -Math.log(factor) / Math.log(1.0015));
    } else {
      const pixels = (centre - (now.viewStart + span / 2)) / span * canvas.width;
      if (Math.abs(pixels) > 2) await browser.drag(canvas.x + 700, canvas.x + 700 - pixels, canvas.y + 80);
      await browser.settled();
      return;
    }
    await browser.settled();
  }
  throw new Error('could not zoom to ' + start + '..' + end);
}

// One entry of a zip (a sigrok session), found by its central directory.
function unzipEntry(path, name) {
  const zip = readFileSync(path);
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  let at = zip.readUInt32LE(end + 16);
  for (let i = 0; i < zip.readUInt16LE(end + 10); i++) {
    const size = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const local = zip.readUInt32LE(at + 42);
    if (zip.toString('latin1', at + 46, at + 46 + nameLength) === name) {
      const data = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
      const stored = zip.subarray(data, data + size);
      return zip.readUInt16LE(at + 10) === 8 ? inflateRawSync(stored) : stored;
    }
    at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  }
  throw new Error(name + ' is not in ' + path);
}

// A 1 MHz capture kept to every step-th sample, as a slower analyzer records it.
function thinned(capture, step) {
  const samples = unzipEntry(capture, 'logic-1-1');
  const kept = Buffer.alloc(Math.ceil(samples.length / step));
  for (let i = 0; i < kept.length; i++) kept[i] = samples[i * step];
  const path = join(scratch, 'thinned-' + step + '.raw');
  writeFileSync(path, kept);
  return path;
}

// Ten packets, each followed by a RailCom cutout of 460 µs, in exact times.
function cutoutsCsv() {
  const halves = [];
  const bit = (one) => halves.push(one ? 58 : 100, one ? 58 : 100);
  for (let p = 0; p < 10; p++) {
    for (let i = 0; i < 16; i++) bit(true);
    for (const byte of p % 2 ? [0x37, 0x74, 0x43] : [0xFF, 0x00, 0xFF]) {
      bit(false);
      for (let b = 7; b >= 0; b--) bit(((byte >> b) & 1) === 1);
    }
    bit(true);
    halves.push(460);
  }
  let time = 0;
  let level = 1;
  const lines = ['Time [s],DCC', '0,1'];
  for (const half of halves) {
    time += half;
    level ^= 1;
    lines.push((time / 1e6).toFixed(6) + ',' + level);
  }
  const path = join(scratch, 'cutouts.csv');
  writeFileSync(path, lines.join('\n') + '\n');
  return path;
}

describe('below the plug-in\'s rate', () => {
  const light = join(captures, 'decoder_2_light.sr');
  const cases = [
    { name: '50 kHz', input: () => [thinned(light, 20), '--samplerate', '50k', '--channel', '0'] },
    { name: '100 kHz', input: () => [thinned(light, 10), '--samplerate', '100k', '--channel', '0'] },
    { name: 'cutouts at 50 kHz', input: () => [cutoutsCsv(), '--samplerate', '50k'], cutouts: 9 },
  ];
  for (const c of cases) {
    test(c.name + ': the coarse reader\'s packets in the words of decode, the cutouts, and why ' +
         'there are no bubbles', async () => {
      const input = c.input();
      const decoded = decode(input);
      assert.ok(decoded.json.length > 0);
      await load(makePage('coarse', input));
      const page = await state();
      assert.equal(page.errors, 0, 'script errors on the page');
      assert.equal(page.frames, 0);
      assert.equal(page.markers, 0);
      assert.equal(page.packets, decoded.json.length);
      assert.equal(page.edges, decoded.summary.edges);
      const timing = JSON.parse(run(['timing', ...input, '--json', '--no-progress'])).timing;
      assert.equal(page.cutouts, timing.cutouts.count);
      if (c.cutouts !== undefined) assert.equal(page.cutouts, c.cutouts);
      const note = await browser.evaluate(`document.getElementById('reader-note').textContent`);
      assert.match(note, /below the plug-in's 1 MHz: packets read by the coarse reader/);
      assert.match(note, /No plug-in bubbles or markers are drawn/);
      // Every row says what decode --json says of the same packet.
      const rows = JSON.parse(await browser.evaluate(`JSON.stringify([...document.querySelectorAll(
        '#table .row')].map((row) => [...row.children].map((cell) => cell.textContent)))`));
      assert.ok(rows.length > 0);
      for (const row of rows) {
        const packet = decoded.json[Number(row[0])];
        assert.equal(row[4], packet.text, 'meaning of packet ' + row[0]);
        // Its faults in decode's words and characters ("µs" too), as its line ends.
        if (row[6]) assert.ok(decoded.packets[Number(row[0])].endsWith(row[6]), row[6]);
      }
      await snap('coarse-' + c.name.replace(/ /g, '-'));
    });
  }
});

describe('the simulated signal', () => {
  test('the page holds what the decode found; flagged packets filter by text', async () => {
    const decoded = decode([]);
    await load(makePage('simulated', []));
    const page = await state();
    assertHolds(page, decoded);
    assert.equal(page.shown, decoded.packets.length);
    // The whole second: the faults' markers, not the start bits and packet
    // ends of every packet, which would cover the lane.
    const markers = await canvasRow(MarkerLaneY);
    assert.ok(markers.some((p) => isColour(p, ErrorRed)), 'error markers in the lane');
    assert.ok(!markers.some((p) => isColour(p, PacketEndBlue)), 'no packet-end markers');
    const timing = JSON.parse(run(['timing', '--json', '--no-progress'])).timing;
    // Its 800 µs gaps after end bits are too long for cutouts: as many as timing finds.
    assert.equal(page.cutouts, timing.cutouts.count);
    assert.equal(page.glitches, timing.glitches.count);
    const bad = decoded.frames.filter((f) => f.kind === 'Checksum' && (f.flags & 128)).length;
    assert.ok(bad > 0, 'the simulated signal has a wrong checksum on purpose');
    await browser.evaluate(`document.querySelector('#filter-text').focus()`);
    await browser.type('checksum bad');
    await browser.settled();
    assert.equal((await state()).shown, decoded.packets.filter((line) => /checksum BAD/.test(line)).length);
    assert.equal((await state()).shown, bad);

    // With faults: every packet broken, with a bad checksum or with a fault marked.
    await browser.evaluate(`(() => { const f = document.getElementById('filter-text'); f.value = '';
      f.dispatchEvent(new Event('input')); document.getElementById('filter-faults').click(); })()`);
    const faulty = decoded.json.filter((p) => p.broken || p.faults.length > 0 ||
                                              (p.checksum && p.checksum !== 'ok')).length;
    assert.ok(faulty > bad && faulty < decoded.packets.length, 'faults of more than one kind');
    assert.equal((await state()).shown, faulty);
    const rows = await browser.evaluate(`[...document.querySelectorAll('#table .row')]
      .map((row) => row.lastChild.textContent)`);
    assert.ok(rows.length > 0 && rows.every((faults) => faults !== ''), rows.join('|'));
  });

  test('a click on a table row brings the trace to that packet', async () => {
    const decoded = decode([]);
    await load(makePage('simulated', []));
    const checksums = decoded.frames.filter((f) => f.kind === 'Checksum');
    const row = await rectOf('#table .row[data-packet="5"]');
    await browser.click(row.x + 40, row.y + row.height / 2);
    await browser.settled();
    const page = await state();
    assert.equal(page.picked, '5');
    const end = checksums[5].end;
    const start = checksums[4].end;  // the packet begins after the one before it
    assert.ok(page.viewStart < end && page.viewEnd > end, 'the packet end is in view');
    assert.ok(page.viewStart > start - (end - start), 'the view is about the packet, not the capture');
    assert.equal(page.drawn, framesIn(decoded.frames, page.viewStart, page.viewEnd));
    assert.equal(await browser.evaluate(`document.querySelectorAll('#table .row.picked').length`), 1);
    assert.ok((await canvasRow(MarkerLaneY)).some((p) => isColour(p, PacketEndBlue)),
              'at one packet its end is marked');

    // The down arrow in the table goes on to the next packet, the trace with it.
    await browser.key('ArrowDown');
    await browser.settled();
    const next = await state();
    assert.equal(next.picked, '6');
    assert.ok(next.viewStart < checksums[6].end && next.viewEnd > checksums[6].end);
    assert.ok(next.viewStart > checksums[5].end - (checksums[6].end - checksums[5].end));

    // A click on a packet's box in the trace picks its row and scrolls the table to it.
    await browser.evaluate('document.getElementById("trace").focus()');
    await browser.key('-');
    await browser.key('-');
    await browser.settled();
    const wide = await state();
    const canvas = await rectOf('#trace');
    const middle = (checksums[6].end + checksums[7].end) / 2;  // inside packet 7
    const x = canvas.x + (middle - wide.viewStart) / (wide.viewEnd - wide.viewStart) * canvas.width;
    await browser.click(x, canvas.y + 150);
    await browser.settled();
    const clicked = await state();
    assert.equal(clicked.picked, '7');
    assert.equal(clicked.viewStart, wide.viewStart, 'a click is not a drag');
    const picked = await rectOf('#table .row.picked');
    const box = await rectOf('#table');
    assert.ok(picked.y >= box.y && picked.y + picked.height <= box.y + box.height, 'row 7 in sight');
    assert.equal(await browser.evaluate(`document.querySelector('#table .row.picked').dataset.packet`), '7');
  });
});

describe('a capture of known half-bits', () => {
  test('the cursor reads the time, the half-bit width and the frame, in the base chosen', async () => {
    const known = knownCsv();
    await load(makePage('known', [known.path, '--samplerate', '1M']));
    const whole = await state();
    assert.equal(whole.frames, 4);
    assert.equal(whole.packets, 1);
    const canvas = await rectOf('#trace');
    const middle = known.stretchedStartUs + known.stretchedUs / 2;  // 1 sample a µs
    const x = canvas.x + (middle - whole.viewStart) / (whole.viewEnd - whole.viewStart) * canvas.width;
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y: canvas.y + 80 });
    const readout = await browser.evaluate(`document.getElementById('readout').textContent`);
    assert.match(readout, /half-bit 120 µs/);
    assert.match(readout, /t = 0\.00168\d s/);

    // Over the first data byte: its bubble in hex, then in decimal.
    const firstByteUs = 14 * 2 * 58 + 120 + 100 + 4 * 58 + 4 * 100;
    const overByte = canvas.x + (firstByteUs - whole.viewStart) / (whole.viewEnd - whole.viewStart) * canvas.width;
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: overByte, y: canvas.y + 80 });
    assert.match(await browser.evaluate(`document.getElementById('readout').textContent`), /frame 1: 0x37/);
    await browser.evaluate(`(() => { const s = document.getElementById('base'); s.value = '1';
                             s.dispatchEvent(new Event('change')); })()`);
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: overByte + 1, y: canvas.y + 80 });
    assert.match(await browser.evaluate(`document.getElementById('readout').textContent`), /frame 1: 55\b/);

    // --base chooses the base the page opens in.
    await load(makePage('known-binary', [known.path, '--samplerate', '1M', '--base', 'bin']));
    assert.equal(await browser.evaluate(`document.getElementById('base').value`), '0');
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: overByte, y: canvas.y + 80 });
    assert.match(await browser.evaluate(`document.getElementById('readout').textContent`),
                 /frame 1: 0b0*110111\b/);
  });
});

describe('wheels', () => {
  test('a wheel that counts in lines zooms as far as one that counts in pixels', async () => {
    await load(makePage('known', [knownCsv().path, '--samplerate', '1M']));
    const spans = [];
    for (const [deltaY, deltaMode] of [[-160, 0], [-10, 1]]) {
      await browser.evaluate(`document.getElementById('zoom-fit').click()`);
      await browser.settled();
      const whole = await state();
      await browser.evaluate(`(() => { const c = document.getElementById('trace');
        const r = c.getBoundingClientRect();
        c.dispatchEvent(new WheelEvent('wheel', { deltaY: ${deltaY}, deltaMode: ${deltaMode},
          clientX: r.x + r.width / 2, clientY: r.y + 80, bubbles: true, cancelable: true })); })()`);
      await browser.settled();
      const zoomed = await state();
      spans.push((whole.viewEnd - whole.viewStart) / (zoomed.viewEnd - zoomed.viewStart));
    }
    assert.ok(spans[0] > 1.2, 'the pixel wheel zooms in: ' + spans);
    assert.ok(Math.abs(spans[1] - spans[0]) < 0.01, 'lines count as 16 pixels: ' + spans);
  });
});

describe('older browsers', () => {
  const cases = [
    { lacks: 'CanvasRenderingContext2D.prototype.roundRect', errors: 0, says: '' },
    { lacks: 'window.DecompressionStream', errors: 1, says: 'open the page in a current browser' },
  ];
  for (const c of cases) {
    test('without ' + c.lacks + ': ' + (c.errors ? 'says what to do' : 'draws all the same'), async () => {
      const { identifier } = await browser.send('Page.addScriptToEvaluateOnNewDocument',
                                                { source: 'delete ' + c.lacks + ';' });
      try {
        await load(makePage('known', [knownCsv().path, '--samplerate', '1M']));
      } finally {
        await browser.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
      }
      const page = await state();
      assert.equal(page.errors, c.errors);
      const problem = await browser.evaluate(`(() => { const p = document.getElementById('problem');
        return p.hidden ? '' : p.textContent; })()`);
      if (c.says) assert.match(problem, new RegExp(c.says));
      else assert.equal(problem, '');
      if (!c.errors) assert.equal(page.drawn, page.frames);
    });
  }
});

describe('timing marks', () => {
  test('a glitch is drawn in the timing lane and named by the cursor', async () => {
    const known = knownCsv({ glitch: true });
    const timing = JSON.parse(run(['timing', known.path, '--samplerate', '1M', '--json',
                                   '--no-progress'])).timing;
    assert.equal(timing.glitches.count, 1);
    await load(makePage('glitch', [known.path, '--samplerate', '1M']));
    const whole = await state();
    assert.equal(whole.errors, 0);
    assert.equal(whole.glitches, 1);
    assert.equal(whole.cutouts, 0);

    // At the whole capture the 4 µs glitch is under a pixel: it still gets a
    // column in the glitch colour, and the lane is empty elsewhere.
    const canvas = await rectOf('#trace');
    const column = (sample) => Math.floor((sample - whole.viewStart) /
                                          (whole.viewEnd - whole.viewStart) * canvas.width);
    const row = await canvasRow(179);  // the timing lane
    const at = column(known.glitchStartUs);
    const near = row.slice(at - 1, at + 3);
    assert.ok(near.some(([r, g, b, a]) => a > 200 && r > 200 && g > 80 && g < 130 && b < 60),
              'a glitch-coloured column near x ' + at + ': ' + JSON.stringify(near));
    assert.equal(row[column(known.glitchStartUs / 2)][3], 0, 'nothing drawn there');

    await zoomTo(known.glitchStartUs - 40, known.glitchStartUs + 44);
    const zoomed = await state();
    const x = canvas.x + (known.glitchStartUs + 2 - zoomed.viewStart) /
              (zoomed.viewEnd - zoomed.viewStart) * canvas.width;
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y: canvas.y + 80 });
    assert.match(await browser.evaluate(`document.getElementById('readout').textContent`),
                 /glitch 4 µs/);
    await snap('glitch-zoomed');
  });

  test('a RailCom cutout shades the trace, is named in its lane and read by the cursor', async () => {
    const known = knownCsv({ cutout: true });
    const timing = JSON.parse(run(['timing', known.path, '--samplerate', '1M', '--json',
                                   '--no-progress'])).timing;
    assert.equal(timing.cutouts.count, 1);
    await load(makePage('cutout', [known.path, '--samplerate', '1M']));
    const whole = await state();
    assert.equal(whole.errors, 0);
    assert.equal(whole.cutouts, 1);
    assert.equal(whole.packets, 2);
    await zoomTo(known.cutoutStartUs - 200, known.cutoutStartUs + 660);
    const zoomed = await state();
    const canvas = await rectOf('#trace');
    const x = canvas.x + (known.cutoutStartUs + 230 - zoomed.viewStart) /
              (zoomed.viewEnd - zoomed.viewStart) * canvas.width;
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y: canvas.y + 80 });
    assert.match(await browser.evaluate(`document.getElementById('readout').textContent`),
                 /RailCom cutout 460 µs/);
    await snap('cutout-zoomed');
  });
});

describe('the RailCom lane', () => {
  // Loco 3 answers its address and speed, a POM read, an accessory's service
  // request; an invalid byte, a read that got no reply, a late, short cutout
  // whose one byte has a framing error.
  const list = ['03 3F 9D answer ch1 adr_high=0 ch2 dyn=56:0',
                '03 3F 9D answer ch1 adr_low=3 ch2 code=FF dyn=56:0',
                '03 E4 07 00 answer ch1 adr_high=0 ch2 pom=145',
                '03 E4 07 00 answer ch1 adr_low=3',
                '81 F8 answer ch1 srq=12 ch2 stat1=5',
                '03 3F 9D answer cutout=40:440 ch2 framing ack'];
  const RailComByteY = 211;  // the bytes' row of the lane below the timing lane
  const readout = () => browser.evaluate(`document.getElementById('readout').textContent`);
  const pointAt = async (page, canvas, sample, y) => {
    const x = canvas.x + (sample - page.viewStart) / (page.viewEnd - page.viewStart) * canvas.width;
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    return x - canvas.x;
  };

  test('each cutout shows the bytes, symbols, datagrams and faults decode reads in it', async () => {
    const listPath = join(scratch, 'answers.txt');
    writeFileSync(listPath, list.join('\n') + '\n');
    const capture = join(scratch, 'answers.sr');
    run(['simulate', '-o', capture, '--packets', listPath, '--answers']);
    const cutouts = run(['decode', capture, '--json'])
      .split('\n').filter((line) => line.startsWith('{"railcom"')).map((line) => JSON.parse(line));
    assert.equal(cutouts.length, list.length);
    await load(makePage('answers', [capture]));
    const whole = await state();
    assert.equal(whole.errors, 0, 'script errors on the page');
    assert.equal(Number(whole.answers), cutouts.length);
    const canvas = await rectOf('#trace');
    for (const cutout of cutouts) {
      const { start, end } = cutout.cutout;
      await pointAt(whole, canvas, (start + end) / 2, canvas.y + 230);
      const said = await readout();
      for (const channel of [cutout.channel1, cutout.channel2]) {
        for (const datagram of channel.datagrams) assert.ok(said.includes(datagram.text), said);
      }
      for (const fault of cutout.faults) assert.ok(said.includes(fault.type), said);
      await pointAt(whole, canvas, start - 40, canvas.y + 230);
      assert.doesNotMatch(await readout(), /RailCom/, 'nothing said before the cutout');
    }
    await snap('answers-whole');

    // Zoomed into the cutout with the invalid byte: each byte at its time,
    // with what its code stands for; the invalid one red, the others not.
    const faulty = cutouts[1];
    await zoomTo(faulty.cutout.start - 20, faulty.cutout.end + 20);
    const zoomed = await state();
    const row = await canvasRow(RailComByteY);
    for (const [number, channel] of [[1, faulty.channel1], [2, faulty.channel2]]) {
      for (let k = 0; k < channel.codes.length; k++) {
        const middle = channel.starts[k] + 20;  // a byte is 40 µs at 250 kbaud
        const x = await pointAt(zoomed, canvas, middle, canvas.y + RailComByteY);
        const hex = channel.codes[k].toString(16).toUpperCase().padStart(2, '0');
        const symbol = channel.symbols[k];
        assert.match(await readout(), new RegExp(`ch${number} byte ${hex} \\(${symbol}\\)`));
        const red = row.slice(Math.round(x) - 8, Math.round(x) + 8).some((p) => isColour(p, ErrorRed));
        assert.equal(red, symbol === 'invalid', `byte ${hex} red only when invalid`);
      }
    }
    await snap('answers-zoomed');
  });

  test('the rails lane: P and N opposite while the booster drives, both at one level in each cutout', async () => {
    const capture = join(scratch, 'answers.sr');  // the test above made it
    const cutouts = run(['decode', capture, '--json'])
      .split('\n').filter((line) => line.startsWith('{"railcom"')).map((line) => JSON.parse(line));
    await load(makePage('answers-rails', [capture]));
    const whole = await state();
    assert.equal(whole.errors, 0, 'script errors on the page');
    const [pEdges, nEdges] = whole.rails.split(',').map(Number);
    assert.ok(pEdges > 0 && nEdges > 0, whole.rails);
    const canvas = await rectOf('#trace');
    const rails = async (sample) => {
      await pointAt(whole, canvas, sample, canvas.y + 260);
      return (await readout()).match(/P (high|low), N (high|low)/).slice(1);
    };
    for (const cutout of cutouts) {
      const [p, n] = await rails((cutout.cutout.start + cutout.cutout.end) / 2);
      assert.equal(p, n, 'both rails at one level in the cutout at ' + cutout.cutout.start);
    }
    // Inside each packet's first preamble half-bit the rails are opposite.
    const packets = decode([capture]).json.filter((item) => item.railcom === undefined);
    for (const packet of packets) {
      const [p, n] = await rails(packet.start + 20);
      assert.notEqual(p, n, 'the rails opposite at ' + packet.start);
    }
    await zoomTo(cutouts[0].cutout.start - 120, cutouts[0].cutout.end + 120);
    await snap('answers-rails-zoomed');
  });
  test('a capture read from one probe has a RailCom lane and no rails lane', async () => {
    const capture = join(scratch, 'answers.sr');
    await load(makePage('answers-probe', [capture, '--channel', '0', '--railcom', '3']));
    const page = await state();
    assert.equal(page.errors, 0, 'script errors on the page');
    assert.equal(Number(page.answers), list.length);
    assert.equal(page.rails, undefined);
  });

  // The legend's items for the lanes: label, the colour at the swatch's
  // middle, and at a point of its rising edge (where a rail's trace rises).
  // The swatches are read through one canvas kept for reading.
  const laneLegend = async () => JSON.parse(await browser.evaluate(`(() => {
    const reader = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    return JSON.stringify([...document.querySelectorAll('#legend [data-lane]')].map((item) => {
      const canvas = item.querySelector('canvas');
      reader.canvas.width = canvas.width;
      reader.canvas.height = canvas.height;
      reader.clearRect(0, 0, canvas.width, canvas.height);
      reader.drawImage(canvas, 0, 0);
      const ratio = canvas.width / 14;
      const at = (x, y) => [...reader.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data];
      return [item.dataset.lane, item.textContent, at(7, 7), at(4, 7)];
    }));
  })()`));
  // The lanes' colours: channel 1 and 2 bytes, a bad byte, rails P and N.
  const Channel1Fill = [0xe5, 0xdc, 0xf2], Channel2Fill = [0xd9, 0xec, 0xf5];
  const ErrorFill = [0xf9, 0xd0, 0xd0], Rails = [[0xb5, 0x36, 0x1c], [0x1c, 0x5f, 0xb5]];
  test('the legend names the RailCom lane and the rails lane in the colours they are drawn in', async () => {
    const capture = join(scratch, 'answers.sr');
    await load(makePage('answers-legend', [capture]));
    const items = await laneLegend();
    assert.deepEqual(items.map(([lane, label]) => [lane, label]),
                     [['railcom', 'RailCom ch1 byte'], ['railcom', 'ch2 byte'],
                      ['railcom', 'bad byte, faulty cutout'], ['rails', 'rail P'], ['rails', 'rail N'],
                      ['rails', 'both rails at one level']]);
    assert.ok(isColour(items[0][2], Channel1Fill), String(items[0][2]));
    assert.ok(isColour(items[1][2], Channel2Fill), String(items[1][2]));
    assert.ok(isColour(items[2][2], ErrorFill), String(items[2][2]));
    // A rail's swatch is its trace, in its colour.
    for (const k of [0, 1]) assert.ok(isColour(items[3 + k][3], Rails[k]), `rail ${k}: ${items[3 + k][3]}`);
    await snap('answers-legend');

    // Read from one probe: the RailCom lane's items only; no answers, none.
    await load(makePage('answers-legend-probe', [capture, '--channel', '0', '--railcom', '3']));
    assert.deepEqual((await laneLegend()).map(([lane]) => lane), ['railcom', 'railcom', 'railcom']);
    if (captures) {
      await load(makePage('answers-legend-plain', [join(captures, 'decoder_2_light.sr')]));
      assert.deepEqual(await laneLegend(), []);
    }
  });
});

describe('a signal too dense to keep each edge', () => {
  test('its stretches are drawn solid with their edge counts, and the level after them is kept', async () => {
    // 3 M samples at 1 MHz toggling every sample, then 100 µs high: more
    // edges than a page keeps one by one.
    const samples = Buffer.alloc(3000100, 1);
    for (let i = 0; i < 3000000; i += 2) samples[i] = 0;
    const path = join(scratch, 'toggling.raw');
    writeFileSync(path, samples);
    const input = [path, '--samplerate', '1M', '--channel', '0'];
    const decoded = JSON.parse(run(['decode', ...input, '--json']).trim().split('\n').pop()).summary;
    await load(makePage('toggling', input));
    const page = await state();
    assert.equal(page.errors, 0);
    assert.ok(Number(page.dense) >= 1, 'dense stretches: ' + page.dense);
    assert.equal(page.edges, decoded.edges, 'the page counts every edge, kept or summed');
    const kept = await browser.evaluate('Number(JSON.parse(document.getElementById("rs-header").textContent).edges)');
    assert.ok(kept < 3000000 / 2, 'the page keeps ' + kept + ' edges');
    const summary = await browser.evaluate(`document.getElementById('summary').textContent`);
    assert.match(summary, /dense stretch/);
    assert.match(summary, /\d+ glitches \(the first 65536 marked, the others counted where they lie\)/);

    // Zoomed in to a few samples in the middle: still solid, named by the cursor.
    await zoomTo(1500000, 1500040);
    const zoomed = await state();
    const canvas = await rectOf('#trace');
    // The trace above the count written on the block, and the timing lane
    // above the count written on its glitches.
    const [row, lane] = await canvasRows([64, 173]);
    const middle = Math.floor(canvas.width / 2);
    assert.ok(isColour(row[middle], [0x4a, 0x55, 0x61]), 'solid there: ' + JSON.stringify(row[middle]));
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: canvas.x + middle, y: canvas.y + 80 });
    // The stretch's pulses, and the glitches past the first ones, counted
    // where they lie: every glitch of the run is told.
    const readout = await browser.evaluate(`document.getElementById('readout').textContent`);
    assert.match(readout, /dense: \d+ edges in [^,]+, pulses 1 \u00b5s/);
    assert.match(readout, /\d+ glitches in [^,]+, 1 \u00b5s wide/);
    const timing = JSON.parse(run(['timing', ...input, '--json', '--no-progress'])).timing;
    assert.ok(timing.glitches.count > 65536, 'more glitches than a page marks one by one');
    assert.equal(Number(page.glitches), timing.glitches.count);
    const header = await browser.evaluate('JSON.parse(document.getElementById("rs-header").textContent)');
    assert.equal(header.glitches, 65536, 'the first ones marked one by one');
    assert.ok(header.glitchBlocks >= 1);
    assert.ok(isColour(lane[middle], [0xe3, 0x64, 0x14]),
              'the counted glitches drawn there: ' + JSON.stringify(lane[middle]));

    await snap('dense-zoomed');
    assert.ok(zoomed.viewEnd - zoomed.viewStart < 1000);
  });
});

describe('offline', () => {
  test('no page asks the network for anything or logs an error, and none names a place to fetch from', async () => {
    // Every page loaded above, and one more from the simulated signal.
    await load(makePage('offline', ['--duration', '200ms']));
    for (const { url, requests, console } of requested) {
      assert.deepEqual(requests, [url], 'requests made by ' + url);
      assert.deepEqual(console, [], 'console errors and warnings of ' + url);
    }
    const html = readFileSync(join(scratch, 'offline.html'), 'latin1');
    const scripts = [...html.matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    const markup = html.replace(/<script[^>]*>[\s\S]*?<\/script>/g, '<script></script>');
    assert.equal(scripts.length, 3, 'the header, the data and the script, inline');
    assert.doesNotMatch(markup, /\s(src|href|action|srcset|poster)\s*=/i);
    // An SVG's namespace name is a name, not a place the page fetches from.
    const names = markup.replace(/\sxmlns(:\w+)?="[^"]*"/g, '');
    assert.doesNotMatch(names, /https?:|\/\/[a-z]/i);
    assert.doesNotMatch(scripts[2], /\bfetch\(|XMLHttpRequest|WebSocket|EventSource|sendBeacon|import\(|https?:/);
    assert.match(markup, /Content-Security-Policy" content="default-src 'none'/);
  });
});
