// The trace: the channel drawn from its edges, with the plug-in's bubbles and
// markers, the packets, cutouts and glitches, zoomed and moved by the user.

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
    if (data.answers) addAnswerLanes(canvas, data.rails !== null);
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
    this.drawGlitchBlocks(ctx);
    if (this.data.answers) this.drawAnswers(ctx);
    if (this.data.rails) this.drawRails(ctx);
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
    this.drawLevels(ctx, this.data.edges, this.data.level, Lanes.trace.top + 4,
                    Lanes.trace.top + Lanes.trace.height - 4, Colours.trace);
  }

  // Edges that toggle a level from levelAtFirst, between the heights high and low.
  drawLevels(ctx, edges, levelAtFirst, high, low, colour) {
    const yOf = (level) => (level ? high : low);
    const start = this.start;
    const end = this.viewEnd();
    let i = upperBound(edges, start);
    let level = levelAtFirst ^ (i & 1);
    ctx.strokeStyle = colour;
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
        level = levelAtFirst ^ (i & 1);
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
    this.drawDense(ctx, high, low);
  }

  // A dense block is drawn solid at every zoom, its edge count on it where
  // it is wide enough: its edges are not in the page, only how many.
  drawDense(ctx, high, low) {
    const dense = this.data.dense;
    const end = this.viewEnd();
    ctx.textAlign = 'center';
    for (let k = Math.max(0, upperBound(dense.end, this.start) - 1); k < dense.start.length; k++) {
      if (dense.start[k] >= end) break;
      if (dense.end[k] <= this.start) continue;
      const x0 = Math.max(0, this.xOf(dense.start[k]));
      const x1 = Math.min(this.width, this.xOf(dense.end[k]));
      ctx.fillStyle = Colours.busy;
      ctx.fillRect(x0, high, Math.max(1, x1 - x0), low - high);
      const label = 'dense: ' + dense.count[k] + ' edges';
      if (x1 - x0 > ctx.measureText(label).width + 8) {
        ctx.fillStyle = '#ffffff';
        ctx.fillText(label, (x0 + x1) / 2, (high + low) / 2 + 4);
      }
    }
    ctx.textAlign = 'left';
  }

  // Glitches too many to mark each: their stretches solid in the timing
  // lane, the count on them where there is room.
  drawGlitchBlocks(ctx) {
    const blocks = this.data.glitchBlocks;
    const lane = Lanes.timing;
    const end = this.viewEnd();
    ctx.font = '11px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'center';
    for (let k = Math.max(0, upperBound(blocks.end, this.start) - 1); k < blocks.start.length; k++) {
      if (blocks.start[k] >= end) break;
      if (blocks.end[k] <= this.start) continue;
      const x0 = Math.max(0, this.xOf(blocks.start[k]));
      const x1 = Math.min(this.width, this.xOf(blocks.end[k]));
      ctx.fillStyle = Colours.glitch;
      ctx.fillRect(x0, lane.top + 3, Math.max(2, x1 - x0), lane.height - 6);
      const label = blocks.count[k] + ' glitches';
      if (x1 - x0 > ctx.measureText(label).width + 8) {
        ctx.fillStyle = '#ffffff';
        ctx.fillText(label, (x0 + x1) / 2, lane.top + lane.height / 2);
      }
    }
    ctx.textAlign = 'left';
  }

  // The dense block under sample, or -1.
  denseAt(sample) {
    const dense = this.data.dense;
    const k = upperBound(dense.start, sample) - 1;
    return k >= 0 && sample < dense.end[k] ? k : -1;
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

  // The RailCom lane: each cutout a box, its bytes above (hex code and what
  // the 4-of-8 code stands for, channel 1 and 2 in their colours), what they
  // say below; a faulty cutout or a bad byte in red. At wide zoom one column
  // for all the cutouts that share it.
  drawAnswers(ctx) {
    const answers = this.data.answers;
    const lane = Lanes.railcom;
    const end = this.viewEnd();
    const half = { top: lane.top, height: lane.height / 2 };
    const words = { top: lane.top + lane.height / 2, height: lane.height / 2 };
    ctx.font = '11px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'center';
    let j = upperBound(answers.end, this.start);
    while (j < answers.start.length && answers.start[j] < end) {
      const x0 = this.xOf(answers.start[j]);
      const x1 = this.xOf(answers.end[j]);
      const edge = answers.faulty[j] ? Colours.error : Colours.cutout;
      if (x1 - x0 < 3) {
        const column = Math.floor(Math.max(x0, 0));
        const next = lowerBound(answers.start, this.start + (column + 2) * this.perPixel, j + 1);
        let faulty = false;
        for (let k = j; k < Math.max(next, j + 1); k++) faulty = faulty || answers.faulty[k] === 1;
        ctx.fillStyle = faulty ? Colours.error : Colours.cutout;
        ctx.fillRect(column, lane.top + 3, 2, lane.height - 6);
        j = Math.max(next, j + 1);
        continue;
      }
      this.drawBox(ctx, lane, x0, x1, answers.faulty[j] ? '#fdf1f1' : '#faf8fd', edge);
      for (const code of answers.codes[j]) {
        const c0 = this.xOf(code.start);
        const c1 = this.xOf(code.end);
        if (c1 < 0 || c0 > this.width) continue;
        const channel = code.channel === 2 ? 1 : 0;
        const box = { top: half.top + 2, height: half.height - 2 };
        this.drawBox(ctx, box, c0, Math.max(c1, c0 + 1),
                     code.bad ? Colours.errorFill : Colours.channel[channel],
                     code.bad ? Colours.error : Colours.channelEdge[channel]);
        const hex = code.code.toString(16).toUpperCase().padStart(2, '0');
        const room = Math.min(c1, this.width) - Math.max(c0, 0) - 4;
        ctx.fillStyle = code.bad ? Colours.error : Colours.text;
        for (const label of [hex + ' ' + code.symbol, hex]) {
          if (ctx.measureText(label).width <= room) {
            ctx.fillText(label, (Math.max(c0, 0) + Math.min(c1, this.width)) / 2, box.top + box.height / 2);
            break;
          }
        }
      }
      const left = Math.max(x0, 0);
      const right = Math.min(x1, this.width);
      const said = answers.text[j] || 'no answer';
      ctx.fillStyle = answers.faulty[j] ? Colours.error : Colours.text;
      if (ctx.measureText(said).width <= right - left - 6) {
        ctx.fillText(said, (left + right) / 2, words.top + words.height / 2 - 1);
      } else if (right - left > 40) {
        ctx.textAlign = 'left';
        ctx.save();
        ctx.beginPath();
        ctx.rect(left + 3, words.top, right - left - 6, words.height);
        ctx.clip();
        ctx.fillText(said, left + 3, words.top + words.height / 2 - 1);
        ctx.restore();
        ctx.textAlign = 'center';
      }
      j++;
    }
  }

  // The rails lane: P above N, each its own trace; where both sit at one
  // level (the cutouts) shaded as in the trace.
  drawRails(ctx) {
    const lane = Lanes.rails;
    const answers = this.data.answers;
    const end = this.viewEnd();
    ctx.globalAlpha = 0.16;
    ctx.fillStyle = Colours.cutout;
    for (let j = upperBound(answers.end, this.start); j < answers.start.length && answers.start[j] < end; j++) {
      const left = Math.max(this.xOf(answers.start[j]), 0);
      const right = Math.min(this.xOf(answers.end[j]), this.width);
      ctx.fillRect(left, lane.top, Math.max(right - left, 1), lane.height);
    }
    ctx.globalAlpha = 1;
    const rows = [['P', this.data.rails.p, lane.top + 3], ['N', this.data.rails.n, lane.top + lane.height / 2 + 2]];
    rows.forEach(([name, rail, top], k) => {
      const height = lane.height / 2 - 5;
      this.drawLevels(ctx, rail.edges, rail.level, top, top + height, Colours.rail[k]);
      ctx.font = '11px system-ui, sans-serif';
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, top, 14, height);
      ctx.fillStyle = Colours.rail[k];
      ctx.fillText(name, 2, top + height / 2);
    });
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
    const block = this.denseAt(sample);
    if (block >= 0) {
      parts.push('dense: ' + data.dense.count[block] + ' edges in ' +
                 formatDuration((data.dense.end[block] - data.dense.start[block]) / data.rate) +
                 ', pulses ' + widthRange(data.dense, block, data.rate));
    } else if (i > 0 && i < data.edges.length) {
      const width = (data.edges[i] - data.edges[i - 1]) / data.rate * 1e6;
      parts.push('half-bit ' + (+width.toFixed(2)) + ' \u00b5s');
    }
    for (const [spans, label] of [[data.cutouts, 'RailCom cutout'], [data.glitches, 'glitch']]) {
      const k = upperBound(spans.start, sample) - 1;
      if (k >= 0 && sample < spans.end[k]) {
        parts.push(label + ' ' + formatDuration((spans.end[k] - spans.start[k]) / data.rate));
      }
    }
    const counted = data.glitchBlocks;
    const g = upperBound(counted.start, sample) - 1;
    if (g >= 0 && sample < counted.end[g]) {
      parts.push(counted.count[g] + ' glitches in ' +
                 formatDuration((counted.end[g] - counted.start[g]) / data.rate) + ', ' +
                 widthRange(counted, g, data.rate) + ' wide');
    }
    if (data.rails) {
      const levelOf = (rail) => (rail.level ^ (upperBound(rail.edges, sample) & 1) ? 'high' : 'low');
      parts.push('P ' + levelOf(data.rails.p) + ', N ' + levelOf(data.rails.n));
    }
    const answers = data.answers;
    const a = answers ? upperBound(answers.start, sample) - 1 : -1;
    if (a >= 0 && sample < answers.end[a]) {
      const code = answers.codes[a].find((c) => sample >= c.start && sample < c.end);
      if (code) {
        parts.push('ch' + code.channel + ' byte ' +
                   code.code.toString(16).toUpperCase().padStart(2, '0') + ' (' + code.symbol + ')');
      }
      parts.push(answers.text[a] || 'RailCom: no answer');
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
