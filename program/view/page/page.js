'use strict';
// The view page's script: unpacks the data the program embedded, draws the
// trace, the plug-in's bubbles and markers, the packets, and the packet
// table. Everything it shows is in this file and the page; it loads nothing.
(() => {
  const body = document.body;
  let scriptErrors = 0;

  function countError(reason) {
    scriptErrors += 1;
    body.dataset.errors = String(scriptErrors);
    const problem = document.getElementById('problem');
    problem.hidden = false;
    problem.textContent = 'The page hit a problem: ' + reason;
  }
  window.addEventListener('error', (event) => countError(event.message));
  window.addEventListener('unhandledrejection', (event) => countError(String(event.reason)));

  // ------------------------------------------------------------------ data

  function base64Bytes(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function gunzip(bytes) {
    if (typeof DecompressionStream !== 'function') {
      throw new Error('this browser cannot unpack the page\'s data (it has no ' +
                      'DecompressionStream); open the page in a current browser');
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Reads the program's variable-length numbers (seven bits a byte, low
  // first) and length-prefixed texts in UTF-8.
  const utf8 = new TextDecoder('utf-8');

  class Reader {
    constructor(bytes, start, end) {
      this.bytes = bytes;
      this.at = start;
      this.end = end;
    }
    number() {
      const bytes = this.bytes;
      let value = 0;
      let scale = 1;
      let byte;
      do {
        if (this.at >= this.end) throw new Error('the page\'s data is cut short');
        byte = bytes[this.at++];
        value += (byte & 127) * scale;
        scale *= 128;
      } while (byte & 128);
      return value;
    }
    text() {
      const length = this.number();
      if (this.at + length > this.end) throw new Error('the page\'s data is cut short');
      const text = utf8.decode(this.bytes.subarray(this.at, this.at + length));
      this.at += length;
      return text;
    }
  }

  function decodeData(header, bytes) {
    let offset = 0;
    const part = (index) => {
      const reader = new Reader(bytes, offset, offset + header.streams[index]);
      offset += header.streams[index];
      return reader;
    };
    const data = { header, first: header.first, end: header.end, rate: header.rate,
                   level: header.level };

    const textReader = part(0);
    data.texts = new Array(header.texts);
    for (let i = 0; i < header.texts; i++) data.texts[i] = textReader.text();
    const text = (reader) => data.texts[reader.number()];

    const typeReader = part(1);
    data.types = [];
    for (let i = 0; i < header.frameTypes; i++) {
      const type = { kind: typeReader.number(), flagged: typeReader.number() === 1,
                     word: text(typeReader), bases: [] };
      for (let b = 0; b < 5; b++) {
        const value = text(typeReader);
        const count = typeReader.number();
        const bubbles = [];
        for (let k = 0; k < count; k++) bubbles.push(text(typeReader));
        type.bases.push({ value, bubbles });
      }
      data.types.push(type);
    }

    const frameReader = part(2);
    const frames = header.frames;
    data.frameStart = new Float64Array(frames);
    data.frameEnd = new Float64Array(frames);
    data.frameType = new Uint32Array(frames);
    data.flaggedBefore = new Uint32Array(frames + 1);
    // Every stream counts from the origin, the earliest sample the page names.
    const origin = header.origin === undefined ? data.first : header.origin;
    let previous = origin;
    for (let i = 0; i < frames; i++) {
      const start = previous + frameReader.number();
      data.frameStart[i] = start;
      data.frameEnd[i] = start + frameReader.number();
      const type = frameReader.number();
      data.frameType[i] = type;
      data.flaggedBefore[i + 1] = data.flaggedBefore[i] + (data.types[type].flagged ? 1 : 0);
      previous = start;
    }

    const edgeReader = part(3);
    data.edges = new Float64Array(header.edges);
    previous = origin;
    for (let i = 0; i < header.edges; i++) {
      previous += edgeReader.number();
      data.edges[i] = previous;
    }

    const markerReader = part(4);
    data.markerKinds = [];
    for (let i = 0; i < header.markerKinds; i++) {
      data.markerKinds.push({ type: markerReader.number(), name: text(markerReader) });
    }
    const markerSamples = new Float64Array(header.markers);
    const markerTypes = new Uint32Array(header.markers);
    previous = origin;
    for (let i = 0; i < header.markers; i++) {
      previous += markerReader.number();
      markerSamples[i] = previous;
      markerTypes[i] = markerReader.number();
    }
    // One sorted list of samples a marker type, for drawing a type at a time.
    data.markersByType = new Map();
    for (const kind of data.markerKinds) {
      let count = 0;
      for (let i = 0; i < markerTypes.length; i++) if (markerTypes[i] === kind.type) count++;
      const samples = new Float64Array(count);
      let k = 0;
      for (let i = 0; i < markerTypes.length; i++) {
        if (markerTypes[i] === kind.type) samples[k++] = markerSamples[i];
      }
      data.markersByType.set(kind.type, samples);
    }

    const packetReader = part(5);
    const packets = header.packets;
    data.packetStart = new Float64Array(packets);
    data.packetEnd = new Float64Array(packets);
    const fields = ['kind', 'address', 'meaning', 'bytes', 'faults'];
    data.packetText = {};
    for (const field of fields) data.packetText[field] = new Uint32Array(packets);
    previous = origin;
    for (let i = 0; i < packets; i++) {
      const start = previous + packetReader.number();
      data.packetStart[i] = start;
      data.packetEnd[i] = start + packetReader.number();
      for (const field of fields) data.packetText[field][i] = packetReader.number();
      previous = start;
    }
    // RailCom cutouts, then glitches: spans of samples, each after the one before.
    const timingReader = part(6);
    const spans = (count) => {
      const start = new Float64Array(count);
      const end = new Float64Array(count);
      previous = origin;
      for (let i = 0; i < count; i++) {
        start[i] = previous + timingReader.number();
        end[i] = start[i] + timingReader.number();
        previous = start[i];
      }
      return { start, end };
    };
    data.cutouts = spans(header.cutouts || 0);
    data.glitches = spans(header.glitches || 0);
    data.title = data.texts[0];
    return data;
  }

  // ------------------------------------------------------------ searching

  // The first index whose value is >= target (values ascending).
  function lowerBound(values, target, low = 0, high = values.length) {
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (values[middle] < target) low = middle + 1; else high = middle;
    }
    return low;
  }
  // The first index whose value is > target.
  function upperBound(values, target, low = 0, high = values.length) {
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (values[middle] <= target) low = middle + 1; else high = middle;
    }
    return low;
  }

  // ---------------------------------------------------------------- text

  function timeDigits(rate) {
    return Math.max(0, Math.ceil(Math.log10(rate) - 1e-9));
  }
  function formatSeconds(seconds, rate) {
    return seconds.toFixed(timeDigits(rate)) + ' s';
  }
  function formatDuration(seconds) {
    if (seconds >= 1) return (+seconds.toFixed(3)) + ' s';
    if (seconds >= 1e-3) return (+(seconds * 1e3).toFixed(3)) + ' ms';
    return (+(seconds * 1e6).toFixed(2)) + ' \u00b5s';
  }

  // ------------------------------------------------------------- drawing

  const Lanes = {
    axis: { top: 0, height: 22 },
    frames: { top: 26, height: 22 },
    trace: { top: 54, height: 58 },
    markers: { top: 116, height: 16 },
    packets: { top: 138, height: 24 },
    timing: { top: 168, height: 22 },
  };
  const CanvasHeight = 196;
  const Colours = {
    axis: '#65707c', grid: '#eef0f2', trace: '#1d232b', busy: '#4a5561',
    frame: ['#dbe7f7', '#e3f1de', '#efe4f7'], frameEdge: ['#7aa0d4', '#7fb26f', '#a582c4'],
    other: '#e6e6e6', error: '#d62828', errorFill: '#f9d0d0', text: '#1d232b',
    packet: '#fdf0d5', packetEdge: '#d4a441', picked: '#f0b400', cutout: '#7d5ba6', glitch: '#e36414',
  };
  // One symbol and colour a marker type; types the page does not know share the last.
  const MarkerStyles = new Map([
    [11, { shape: 'triangle', colour: '#2a9d3f' }],
    [10, { shape: 'square', colour: '#2f6fd0' }],
    [3, { shape: 'circle', colour: '#8e44ad' }],
    [7, { shape: 'diamond', colour: '#f08c00' }],
    [9, { shape: 'cross', colour: '#d62828' }],
  ]);
  const OtherMarker = { shape: 'ring', colour: '#65707c' };
  const Routine = new Set([11, 10]);  // start bit, packet end
  // Drawn in this order, so an error lies on top of whatever shares its place.
  const MarkerOrder = [11, 10, 3, 7, 9];

  function drawSymbol(ctx, style, x, y, size) {
    const r = size / 2;
    ctx.fillStyle = style.colour;
    ctx.strokeStyle = style.colour;
    ctx.lineWidth = 1.6;
    ctx.beginPath();
    switch (style.shape) {
      case 'triangle':
        ctx.moveTo(x, y - r); ctx.lineTo(x + r, y + r); ctx.lineTo(x - r, y + r); ctx.closePath();
        ctx.fill(); break;
      case 'square':
        ctx.rect(x - r * 0.8, y - r * 0.8, r * 1.6, r * 1.6); ctx.fill(); break;
      case 'circle':
        ctx.arc(x, y, r * 0.85, 0, 2 * Math.PI); ctx.fill(); break;
      case 'diamond':
        ctx.moveTo(x, y - r); ctx.lineTo(x + r, y); ctx.lineTo(x, y + r); ctx.lineTo(x - r, y);
        ctx.closePath(); ctx.fill(); break;
      case 'cross':
        ctx.moveTo(x - r, y - r); ctx.lineTo(x + r, y + r);
        ctx.moveTo(x + r, y - r); ctx.lineTo(x - r, y + r); ctx.stroke(); break;
      default:
        ctx.arc(x, y, r * 0.8, 0, 2 * Math.PI); ctx.stroke();
    }
  }

  function niceStep(raw) {
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const multiple of [1, 2, 5, 10]) if (multiple * power >= raw * (1 - 1e-9)) return multiple * power;
    return 10 * power;
  }

  class TraceView {
    constructor(data, canvas) {
      this.data = data;
      this.canvas = canvas;
      this.ctx = canvas.getContext('2d');
      this.width = 0;
      this.start = data.first;
      this.perPixel = 1;
      this.base = data.header.base;
      this.picked = -1;
      this.drawn = 0;
      this.pending = false;
      this.onDraw = () => {};
      this.widthCache = new Map();
    }

    span() { return Math.max(1, this.data.end - this.data.first); }
    maxPerPixel() { return this.span() / Math.max(1, this.width); }
    minPerPixel() { return 1 / 64; }
    viewEnd() { return this.start + this.width * this.perPixel; }
    sampleAt(x) { return this.start + x * this.perPixel; }
    xOf(sample) { return (sample - this.start) / this.perPixel; }

    resize() {
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, this.canvas.clientWidth);
      const wasWhole = this.width === 0 || this.perPixel >= this.maxPerPixel() * 0.999;
      this.width = width;
      this.canvas.width = Math.round(width * ratio);
      this.canvas.height = Math.round(CanvasHeight * ratio);
      this.ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      if (wasWhole) this.fit(); else this.clamp();
    }

    clamp() {
      this.perPixel = Math.min(Math.max(this.perPixel, this.minPerPixel()), this.maxPerPixel());
      const last = this.data.end - this.width * this.perPixel;
      this.start = Math.min(Math.max(this.start, this.data.first), Math.max(this.data.first, last));
      this.request();
    }
    fit() {
      this.perPixel = this.maxPerPixel();
      this.start = this.data.first;
      this.clamp();
    }
    zoom(factor, x = this.width / 2) {
      const anchor = this.sampleAt(x);
      this.perPixel /= factor;
      this.perPixel = Math.min(Math.max(this.perPixel, this.minPerPixel()), this.maxPerPixel());
      this.start = anchor - x * this.perPixel;
      this.clamp();
    }
    pan(pixels) {
      this.start += pixels * this.perPixel;
      this.clamp();
    }
    // Shows [start, end) with a margin on either side.
    show(start, end) {
      const length = Math.max(end - start, 1);
      this.perPixel = length / (this.width * 0.7);
      this.start = start - this.width * 0.15 * this.perPixel;
      this.clamp();
    }

    request() {
      if (this.pending) return;
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.draw();
      });
    }

    draw() {
      const ctx = this.ctx;
      ctx.clearRect(0, 0, this.width, CanvasHeight);
      this.drawAxis(ctx);
      this.drawFrames(ctx);
      this.drawTrace(ctx);
      this.drawMarkers(ctx);
      this.drawPackets(ctx);
      this.drawSpans(ctx, this.data.cutouts, 'RailCom cutout', Colours.cutout);
      this.drawSpans(ctx, this.data.glitches, 'glitch', Colours.glitch);
      this.onDraw();
    }

    drawAxis(ctx) {
      const rate = this.data.rate;
      const step = niceStep(90 * this.perPixel / rate);
      // The unit follows the times shown, the digits the step between ticks:
      // 1.00597 s rather than 1005970 µs.
      const latest = this.viewEnd() / rate;
      const [unit, scale] = latest >= 1 ? ['s', 1] : latest >= 1e-3 ? ['ms', 1e3] : ['\u00b5s', 1e6];
      const digits = Math.max(0, -Math.floor(Math.log10(step * scale) + 1e-9));
      ctx.font = '11px system-ui, sans-serif';
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'left';
      const first = Math.ceil(this.start / rate / step);
      const last = Math.floor(this.viewEnd() / rate / step);
      for (let k = first; k <= last; k++) {
        const seconds = k * step;
        const x = Math.round(this.xOf(seconds * rate)) + 0.5;
        ctx.fillStyle = Colours.grid;
        ctx.fillRect(x - 0.5, Lanes.frames.top, 1, CanvasHeight - Lanes.frames.top);
        ctx.fillStyle = Colours.axis;
        ctx.fillRect(x - 0.5, Lanes.axis.height - 6, 1, 6);
        const label = (seconds * scale).toFixed(digits) + ' ' + unit;
        // A label cut by the right edge is left out; its tick stays.
        if (x + 3 + ctx.measureText(label).width <= this.width) {
          ctx.fillText(label, x + 3, Lanes.axis.height / 2 - 1);
        }
      }
      ctx.fillStyle = Colours.axis;
      ctx.fillRect(0, Lanes.axis.height - 0.5, this.width, 1);
    }

    // A digital trace: each edge a vertical line; where one pixel column holds
    // more than one edge the column is drawn solid, once, and the edges in it
    // are stepped over, so a wide view costs the columns, not the edges.
    drawTrace(ctx) {
      const edges = this.data.edges;
      const high = Lanes.trace.top + 4;
      const low = Lanes.trace.top + Lanes.trace.height - 4;
      const yOf = (level) => (level ? high : low);
      const start = this.start;
      const end = this.viewEnd();
      let i = upperBound(edges, start);
      let level = this.data.level ^ (i & 1);
      ctx.strokeStyle = Colours.trace;
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(0, yOf(level));
      const busy = [];
      while (i < edges.length && edges[i] < end) {
        const x = this.xOf(edges[i]);
        const column = Math.floor(x);
        const columnEnd = start + (column + 1) * this.perPixel;
        if (i + 1 < edges.length && edges[i + 1] < columnEnd) {
          ctx.lineTo(x, yOf(level));
          busy.push(column);
          i = lowerBound(edges, columnEnd, i + 1);
          level = this.data.level ^ (i & 1);
          ctx.moveTo(column + 1, yOf(level));
          continue;
        }
        ctx.lineTo(x, yOf(level));
        level ^= 1;
        ctx.lineTo(x, yOf(level));
        i++;
      }
      ctx.lineTo(this.width, yOf(level));
      ctx.stroke();
      ctx.fillStyle = Colours.busy;
      for (const column of busy) ctx.fillRect(column, high, 1, low - high);
    }

    // The bubble strings of a frame type in the current base, widest first,
    // with their widths at the bubble font.
    bubbleChoices(type) {
      const key = type * 8 + this.base;
      let choices = this.widthCache.get(key);
      if (!choices) {
        const ctx = this.ctx;
        ctx.font = '12px system-ui, sans-serif';
        choices = this.data.types[type].bases[this.base].bubbles
          .map((text) => ({ text, width: ctx.measureText(text).width }))
          .sort((a, b) => b.width - a.width);
        this.widthCache.set(key, choices);
      }
      return choices;
    }

    visibleFrames() {
      const data = this.data;
      const first = upperBound(data.frameEnd, this.start);
      const last = lowerBound(data.frameStart, this.viewEnd());
      return [first, Math.max(first, last)];
    }

    drawFrames(ctx) {
      const data = this.data;
      const lane = Lanes.frames;
      const [first, last] = this.visibleFrames();
      this.drawn = last - first;
      ctx.font = '12px system-ui, sans-serif';
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'center';
      let j = first;
      while (j < last) {
        const x0 = this.xOf(data.frameStart[j]);
        const x1 = this.xOf(data.frameEnd[j]);
        const type = data.types[data.frameType[j]];
        if (x1 - x0 < 3) {
          // Frames narrower than a few pixels: one column each, red if any is flagged.
          const column = Math.floor(Math.max(x0, 0));
          const next = lowerBound(data.frameStart, this.start + (column + 1) * this.perPixel, j + 1, last);
          const flagged = data.flaggedBefore[Math.max(next, j + 1)] - data.flaggedBefore[j] > 0;
          ctx.fillStyle = flagged ? Colours.error : (Colours.frameEdge[type.kind] || Colours.other);
          ctx.fillRect(column, lane.top + 3, 1, lane.height - 6);
          j = Math.max(next, j + 1);
          continue;
        }
        this.drawBox(ctx, lane, x0, x1,
                     type.flagged ? Colours.errorFill : (Colours.frame[type.kind] || Colours.other),
                     type.flagged ? Colours.error : (Colours.frameEdge[type.kind] || Colours.axis));
        const room = Math.min(x1, this.width) - Math.max(x0, 0) - 6;
        const choice = this.bubbleChoices(data.frameType[j]).find((c) => c.width <= room);
        if (choice) {
          ctx.fillStyle = type.flagged ? Colours.error : Colours.text;
          ctx.fillText(choice.text, (Math.max(x0, 0) + Math.min(x1, this.width)) / 2, lane.top + lane.height / 2);
        }
        j++;
      }
    }

    drawBox(ctx, lane, x0, x1, fill, edge) {
      const left = Math.max(x0, -2);
      const right = Math.min(x1, this.width + 2);
      ctx.fillStyle = fill;
      ctx.strokeStyle = edge;
      ctx.lineWidth = 1;
      ctx.beginPath();
      const box = [left + 0.5, lane.top + 0.5, Math.max(right - left - 1, 1), lane.height - 1];
      // Square corners in a browser that has no rounded ones.
      if (ctx.roundRect) ctx.roundRect(...box, 4); else ctx.rect(...box);
      ctx.fill();
      ctx.stroke();
    }

    drawMarkers(ctx) {
      const lane = Lanes.markers;
      const y = lane.top + lane.height / 2;
      const types = [...this.data.markersByType.keys()].sort(
        (a, b) => (MarkerOrder.indexOf(a) + 1 || 99) - (MarkerOrder.indexOf(b) + 1 || 99));
      for (const type of types) {
        const samples = this.data.markersByType.get(type);
        const style = MarkerStyles.get(type) || OtherMarker;
        // At most one symbol every few pixels: a marker too close to the last
        // drawn one is covered by it.
        let i = lowerBound(samples, this.start);
        const end = this.viewEnd();
        // Start bits and packet ends come with every packet: where they would
        // crowd the lane they are left out, so the faults stand out.
        const crowded = lowerBound(samples, end, i) - i > this.width / 16;
        if (Routine.has(type) && crowded) continue;
        while (i < samples.length && samples[i] < end) {
          const x = this.xOf(samples[i]);
          drawSymbol(ctx, style, x, y, 9);
          i = lowerBound(samples, this.sampleAt(x + 6), i + 1);
        }
      }
    }

    visiblePackets() {
      const data = this.data;
      const first = upperBound(data.packetEnd, this.start);
      const last = lowerBound(data.packetStart, this.viewEnd());
      return [first, Math.max(first, last)];
    }

    drawPackets(ctx) {
      const data = this.data;
      const lane = Lanes.packets;
      const [first, last] = this.visiblePackets();
      ctx.font = '12px system-ui, sans-serif';
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'center';
      let j = first;
      while (j < last) {
        const x0 = this.xOf(data.packetStart[j]);
        const x1 = this.xOf(data.packetEnd[j]);
        const faulty = data.texts[data.packetText.faults[j]] !== '';
        if (x1 - x0 < 3) {
          const column = Math.floor(Math.max(x0, 0));
          const next = lowerBound(data.packetStart, this.start + (column + 1) * this.perPixel, j + 1, last);
          ctx.fillStyle = faulty ? Colours.error : Colours.packetEdge;
          ctx.fillRect(column, lane.top + 3, 1, lane.height - 6);
          j = Math.max(next, j + 1);
          continue;
        }
        const picked = j === this.picked;
        this.drawBox(ctx, lane, x0, x1, picked ? '#ffe08a' : (faulty ? Colours.errorFill : Colours.packet),
                     faulty ? Colours.error : (picked ? Colours.picked : Colours.packetEdge));
        const room = Math.min(x1, this.width) - Math.max(x0, 0) - 8;
        ctx.fillStyle = faulty ? Colours.error : Colours.text;
        for (const field of ['meaning', 'bytes', 'kind']) {
          const text = data.texts[data.packetText[field][j]];
          if (text && ctx.measureText(text).width <= room) {
            ctx.fillText(text, (Math.max(x0, 0) + Math.min(x1, this.width)) / 2, lane.top + lane.height / 2);
            break;
          }
        }
        j++;
      }
    }

    // Cutouts or glitches in the timing lane, each shading the trace over it;
    // at wide zoom one column for all that share it, as with the frames.
    drawSpans(ctx, spans, label, colour) {
      const lane = Lanes.timing;
      const end = this.viewEnd();
      ctx.font = '11px system-ui, sans-serif';
      ctx.textBaseline = 'middle';
      ctx.textAlign = 'center';
      let j = upperBound(spans.end, this.start);
      while (j < spans.start.length && spans.start[j] < end) {
        const x0 = this.xOf(spans.start[j]);
        const x1 = this.xOf(spans.end[j]);
        if (x1 - x0 < 3) {
          const column = Math.floor(Math.max(x0, 0));
          ctx.fillStyle = colour;
          ctx.fillRect(column, lane.top + 3, 2, lane.height - 6);
          j = Math.max(lowerBound(spans.start, this.start + (column + 2) * this.perPixel, j + 1), j + 1);
          continue;
        }
        const left = Math.max(x0, 0);
        const right = Math.min(x1, this.width);
        ctx.globalAlpha = 0.16;
        ctx.fillStyle = colour;
        ctx.fillRect(left, Lanes.trace.top, right - left, Lanes.trace.height);
        ctx.globalAlpha = 1;
        this.drawBox(ctx, lane, x0, x1, '#ffffff', colour);
        const width = formatDuration((spans.end[j] - spans.start[j]) / this.data.rate);
        ctx.fillStyle = colour;
        for (const text of [label + ' ' + width, width, label]) {
          if (ctx.measureText(text).width <= right - left - 6) {
            ctx.fillText(text, (left + right) / 2, lane.top + lane.height / 2);
            break;
          }
        }
        j++;
      }
    }

    // The packet whose box lies under x, or -1.
    packetAt(x) {
      const data = this.data;
      const sample = this.sampleAt(x);
      const i = upperBound(data.packetStart, sample) - 1;
      return i >= 0 && sample < data.packetEnd[i] ? i : -1;
    }

    // What lies under x: time, the half-bit (between the edges around it), frame, packet.
    describe(x) {
      const data = this.data;
      const sample = this.sampleAt(x);
      const parts = ['t = ' + formatSeconds(sample / data.rate, data.rate)];
      const i = upperBound(data.edges, sample);
      if (i > 0 && i < data.edges.length) {
        const width = (data.edges[i] - data.edges[i - 1]) / data.rate * 1e6;
        parts.push('half-bit ' + (+width.toFixed(2)) + ' \u00b5s');
      }
      for (const [spans, label] of [[data.cutouts, 'RailCom cutout'], [data.glitches, 'glitch']]) {
        const k = upperBound(spans.start, sample) - 1;
        if (k >= 0 && sample < spans.end[k]) {
          parts.push(label + ' ' + formatDuration((spans.end[k] - spans.start[k]) / data.rate));
        }
      }
      const f = upperBound(data.frameStart, sample) - 1;
      if (f >= 0 && sample < data.frameEnd[f]) {
        const type = data.types[data.frameType[f]];
        const bubbles = type.bases[this.base].bubbles;
        const longest = bubbles.reduce((a, b) => (b.length > a.length ? b : a), '');
        parts.push('frame ' + f + ': ' + longest);
      }
      return parts.join(' \u00b7 ');
    }
  }

  // ----------------------------------------------------------- the table

  const RowHeight = 20;

  class PacketTable {
    constructor(data, box, onPick) {
      this.data = data;
      this.box = box;
      this.onPick = onPick;
      this.spacer = box.querySelector('#table-spacer');
      this.rows = [];
      this.shown = new Uint32Array(data.packetStart.length).map((_, i) => i);
      this.picked = -1;
      this.lowered = new Map();
      box.addEventListener('scroll', () => this.render());
      box.addEventListener('click', (event) => {
        const row = event.target.closest('.row');
        if (row) this.pick(Number(row.dataset.packet));
      });
    }

    lower(id) {
      let text = this.lowered.get(id);
      if (text === undefined) {
        text = this.data.texts[id].toLowerCase();
        this.lowered.set(id, text);
      }
      return text;
    }

    filter(text, address, kind, faultsOnly = false) {
      const data = this.data;
      const needle = text.trim().toLowerCase();
      const wanted = address.trim().toLowerCase();
      const fields = ['kind', 'address', 'meaning', 'bytes', 'faults'];
      const shown = [];
      for (let i = 0; i < data.packetStart.length; i++) {
        if (kind && data.texts[data.packetText.kind[i]] !== kind) continue;
        if (faultsOnly && data.texts[data.packetText.faults[i]] === '') continue;
        if (wanted) {
          // "3" finds "loco 3" and "accessory 3"; "loco 3" finds only the loco.
          const who = this.lower(data.packetText.address[i]);
          if (who !== wanted && who.slice(who.lastIndexOf(' ') + 1) !== wanted) continue;
        }
        if (needle && !fields.some((field) => this.lower(data.packetText[field][i]).includes(needle))) continue;
        shown.push(i);
      }
      this.shown = Uint32Array.from(shown);
      this.box.scrollTop = 0;
      this.render();
      return this.shown.length;
    }

    render() {
      const data = this.data;
      this.spacer.style.height = (this.shown.length * RowHeight) + 'px';
      const first = Math.floor(this.box.scrollTop / RowHeight);
      const count = Math.ceil(this.box.clientHeight / RowHeight) + 2;
      for (const row of this.rows) row.remove();
      this.rows = [];
      for (let k = first; k < Math.min(first + count, this.shown.length); k++) {
        const i = this.shown[k];
        const row = document.createElement('div');
        row.className = 'row' + (i === this.picked ? ' picked' : '') +
                        (data.texts[data.packetText.faults[i]] ? ' bad' : '');
        row.dataset.packet = String(i);
        row.style.top = (k * RowHeight) + 'px';
        const cells = [String(i), formatSeconds(data.packetStart[i] / data.rate, data.rate),
                       data.texts[data.packetText.address[i]], data.texts[data.packetText.kind[i]],
                       data.texts[data.packetText.meaning[i]], data.texts[data.packetText.bytes[i]],
                       data.texts[data.packetText.faults[i]]];
        for (const cell of cells) {
          const span = document.createElement('span');
          span.textContent = cell;
          span.title = cell;
          row.appendChild(span);
        }
        this.box.appendChild(row);
        this.rows.push(row);
      }
    }

    pick(index) {
      this.picked = index;
      this.render();
      this.onPick(index);
    }

    // Picks the row after (1) or before (-1) the picked one, keeping it in sight.
    step(direction) {
      if (this.shown.length === 0) return;
      const k = lowerBound(this.shown, this.picked);
      const at = k < this.shown.length && this.shown[k] === this.picked ? k + direction
        : (direction > 0 ? k : k - 1);
      const next = Math.min(Math.max(at, 0), this.shown.length - 1);
      const top = next * RowHeight;
      if (top < this.box.scrollTop) this.box.scrollTop = top;
      const bottom = top + RowHeight - this.box.clientHeight;
      if (bottom > this.box.scrollTop) this.box.scrollTop = bottom;
      this.pick(this.shown[next]);
    }

    // Marks a packet's row and scrolls it to the middle of the table, when the
    // filters show it.
    reveal(index) {
      this.picked = index;
      const k = lowerBound(this.shown, index);
      if (k < this.shown.length && this.shown[k] === index) {
        this.box.scrollTop = Math.max(0, k * RowHeight - this.box.clientHeight / 2);
      }
      this.render();
    }
  }

  // ------------------------------------------------------------ the page

  function buildLegend(data) {
    const legend = document.getElementById('legend');
    const add = (label, paint) => {
      const item = document.createElement('span');
      const canvas = document.createElement('canvas');
      const ratio = window.devicePixelRatio || 1;
      canvas.width = 14 * ratio;
      canvas.height = 14 * ratio;
      const ctx = canvas.getContext('2d');
      ctx.scale(ratio, ratio);
      paint(ctx);
      item.append(canvas, label);
      legend.appendChild(item);
      return item;
    };
    const kinds = new Map([[11, 'start bit'], [10, 'packet end'], [9, 'error'], [7, 'bit timing'],
                           [3, 'out of profile']]);
    for (const kind of data.markerKinds) kinds.set(kind.type, kind.name);
    for (const [type, name] of kinds) {
      const item = add(name, (ctx) => drawSymbol(ctx, MarkerStyles.get(type) || OtherMarker, 7, 7, 10));
      item.dataset.marker = String(type);
    }
    const box = (fill, edge) => (ctx) => {
      ctx.fillStyle = fill; ctx.strokeStyle = edge;
      ctx.fillRect(1.5, 3.5, 11, 8); ctx.strokeRect(1.5, 3.5, 11, 8);
    };
    add('preamble', box(Colours.frame[0], Colours.frameEdge[0]));
    add('data', box(Colours.frame[1], Colours.frameEdge[1]));
    add('checksum', box(Colours.frame[2], Colours.frameEdge[2]));
    add('flagged', box(Colours.errorFill, Colours.error));
    add('packet', box(Colours.packet, Colours.packetEdge));
    add('RailCom cutout', box('#ffffff', Colours.cutout));
    add('glitch', box('#ffffff', Colours.glitch));
  }

  function counted(count, one, many = one + 's') {
    return count + ' ' + (count === 1 ? one : many);
  }

  function describeCapture(data) {
    const seconds = (data.end - data.first) / data.rate;
    const rate = data.rate >= 1e6 ? (data.rate / 1e6) + ' MHz' : (data.rate / 1e3) + ' kHz';
    let flagged = data.flaggedBefore[data.flaggedBefore.length - 1];
    return formatDuration(seconds) + ' from ' + formatSeconds(data.first / data.rate, data.rate) +
           ' at ' + rate + ': ' + data.edges.length + ' edges, ' + data.frameStart.length +
           ' frames (' + flagged + ' flagged), ' + data.header.markers + ' markers, ' +
           data.packetStart.length + ' packets, ' + counted(data.cutouts.start.length, 'RailCom cutout') +
           ', ' + counted(data.glitches.start.length, 'glitch', 'glitches');
  }

  function wireControls(trace, table, data) {
    const canvas = trace.canvas;
    const readout = document.getElementById('readout');
    document.getElementById('zoom-in').addEventListener('click', () => trace.zoom(2));
    document.getElementById('zoom-out').addEventListener('click', () => trace.zoom(0.5));
    document.getElementById('zoom-fit').addEventListener('click', () => trace.fit());
    const base = document.getElementById('base');
    base.value = String(trace.base);
    base.addEventListener('change', () => {
      trace.base = Number(base.value);
      trace.request();
    });
    canvas.addEventListener('wheel', (event) => {
      event.preventDefault();
      const x = event.offsetX;
      // Some browsers count the wheel in lines or pages, not pixels.
      const pixels = event.deltaY * (event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1);
      trace.zoom(Math.pow(1.0015, -pixels), x);
    }, { passive: false });
    let dragFrom = null;
    let pressedAt = null;
    canvas.addEventListener('pointerdown', (event) => {
      dragFrom = event.clientX;
      pressedAt = event.clientX;
      canvas.setPointerCapture(event.pointerId);
      canvas.classList.add('dragging');
      canvas.focus();
    });
    canvas.addEventListener('pointermove', (event) => {
      if (dragFrom !== null) {
        trace.pan(dragFrom - event.clientX);
        dragFrom = event.clientX;
      }
      readout.textContent = trace.describe(event.offsetX);
    });
    const endDrag = () => {
      dragFrom = null;
      canvas.classList.remove('dragging');
    };
    // A click (a press that did not drag) on a packet box picks that packet's row.
    canvas.addEventListener('pointerup', (event) => {
      const clicked = pressedAt !== null && Math.abs(event.clientX - pressedAt) < 3;
      pressedAt = null;
      endDrag();
      const lane = Lanes.packets;
      if (!clicked || event.offsetY < lane.top || event.offsetY >= lane.top + lane.height) return;
      const index = trace.packetAt(event.offsetX);
      if (index < 0) return;
      trace.picked = index;
      trace.request();
      table.reveal(index);
      body.dataset.picked = String(index);
    });
    canvas.addEventListener('pointercancel', endDrag);
    document.addEventListener('keydown', (event) => {
      const target = event.target;
      if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement) return;
      // In the table the up and down arrows go from packet to packet, the trace following.
      if (target === table.box && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
        event.preventDefault();
        table.step(event.key === 'ArrowDown' ? 1 : -1);
        return;
      }
      const step = trace.width * (event.shiftKey ? 0.8 : 0.1);
      const actions = {
        '+': () => trace.zoom(2), '=': () => trace.zoom(2), '-': () => trace.zoom(0.5),
        '_': () => trace.zoom(0.5), '0': () => trace.fit(),
        ArrowLeft: () => trace.pan(-step), ArrowRight: () => trace.pan(step),
        Home: () => { trace.start = data.first; trace.clamp(); },
        End: () => { trace.start = data.end; trace.clamp(); },
      };
      const action = actions[event.key];
      if (action && !event.ctrlKey && !event.metaKey && !event.altKey) {
        event.preventDefault();
        action();
      }
    });
    const text = document.getElementById('filter-text');
    const address = document.getElementById('filter-address');
    const kind = document.getElementById('filter-kind');
    const faulty = document.getElementById('filter-faults');
    const kinds = new Set();
    for (let i = 0; i < data.packetStart.length; i++) kinds.add(data.texts[data.packetText.kind[i]]);
    for (const name of [...kinds].filter((k) => k).sort()) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      kind.appendChild(option);
    }
    const count = document.getElementById('packet-count');
    const refilter = () => {
      const shown = table.filter(text.value, address.value, kind.value, faulty.checked);
      count.textContent = shown + ' of ' + data.packetStart.length + ' packets';
      body.dataset.shown = String(shown);
    };
    for (const input of [text, address]) input.addEventListener('input', refilter);
    kind.addEventListener('change', refilter);
    faulty.addEventListener('change', refilter);
    refilter();
  }

  async function start() {
    const header = JSON.parse(document.getElementById('rs-header').textContent);
    const bytes = await gunzip(base64Bytes(document.getElementById('rs-data').textContent));
    const data = decodeData(header, bytes);
    document.getElementById('summary').textContent = describeCapture(data);
    body.dataset.frames = String(data.frameStart.length);
    body.dataset.markers = String(header.markers);
    body.dataset.packets = String(data.packetStart.length);
    body.dataset.edges = String(data.edges.length);
    body.dataset.cutouts = String(data.cutouts.start.length);
    body.dataset.glitches = String(data.glitches.start.length);
    buildLegend(data);

    const trace = new TraceView(data, document.getElementById('trace'));
    trace.onDraw = () => {
      body.dataset.drawn = String(trace.drawn);
      body.dataset.viewStart = String(trace.start);
      body.dataset.viewEnd = String(trace.viewEnd());
      if (!body.dataset.firstDrawMs) {
        body.dataset.firstDrawMs = String(Math.round(performance.now()));
        body.dataset.ready = '1';
      }
    };
    const table = new PacketTable(data, document.getElementById('table'), (index) => {
      trace.picked = index;
      trace.show(data.packetStart[index], data.packetEnd[index]);
      body.dataset.picked = String(index);
    });
    wireControls(trace, table, data);
    new ResizeObserver(() => trace.resize()).observe(trace.canvas);
    trace.resize();
  }

  start().catch((error) => countError(error.message || String(error)));
})();
