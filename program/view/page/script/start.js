// The page put together: the legend, the capture's line, the controls, then
// the trace and the table once the data is unpacked.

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
  // The lanes below the timing lane, on pages that have them.
  const lane = (name, label, paint) => { add(label, paint).dataset.lane = name; };
  if (data.answers) {
    lane('railcom', 'RailCom ch1 byte', box(Colours.channel[0], Colours.channelEdge[0]));
    lane('railcom', 'ch2 byte', box(Colours.channel[1], Colours.channelEdge[1]));
    lane('railcom', 'bad byte, faulty cutout', box(Colours.errorFill, Colours.error));
  }
  if (data.rails) {
    const trace = (colour) => (ctx) => {
      ctx.strokeStyle = colour; ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.moveTo(0, 11); ctx.lineTo(4, 11); ctx.lineTo(4, 3); ctx.lineTo(10, 3); ctx.lineTo(10, 11);
      ctx.lineTo(14, 11);
      ctx.stroke();
    };
    lane('rails', 'rail P', trace(Colours.rail[0]));
    lane('rails', 'rail N', trace(Colours.rail[1]));
    lane('rails', 'both rails at one level', (ctx) => {
      ctx.globalAlpha = 0.16; ctx.fillStyle = Colours.cutout; ctx.fillRect(0, 1, 14, 12);
    });
  }
}

function counted(count, one, many = one + 's') {
  return count + ' ' + (count === 1 ? one : many);
}

// Where the signal toggles too often for the page to keep each edge.
function denseText(data) {
  const blocks = data.dense.start.length;
  if (!blocks) return '';
  return ' (' + counted(blocks, 'dense stretch', 'dense stretches') + ' drawn solid, with ' +
         (blocks === 1 ? 'its edge count)' : 'their edge counts)');
}

// Where there are more glitches than the page marks one by one.
function countedGlitchesText(data) {
  if (!data.glitchBlocks.start.length) return '';
  return ' (the first ' + data.glitches.start.length + ' marked, the others counted where they lie)';
}

function describeCapture(data) {
  const seconds = (data.end - data.first) / data.rate;
  const rate = data.rate >= 1e6 ? (data.rate / 1e6) + ' MHz' : (data.rate / 1e3) + ' kHz';
  let flagged = data.flaggedBefore[data.flaggedBefore.length - 1];
  return formatDuration(seconds) + ' from ' + formatSeconds(data.first / data.rate, data.rate) +
         ' at ' + rate + ': ' + data.edgeTotal + ' edges' + denseText(data) + ', ' + data.frameStart.length +
         ' frames (' + flagged + ' flagged), ' + data.header.markers + ' markers, ' +
         data.packetStart.length + ' packets, ' + counted(data.cutouts.start.length, 'RailCom cutout') +
         ', ' + counted(data.glitchTotal, 'glitch', 'glitches') + countedGlitchesText(data);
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
  body.dataset.edges = String(data.edgeTotal);
  body.dataset.dense = String(data.dense.start.length);
  body.dataset.cutouts = String(data.cutouts.start.length);
  body.dataset.glitches = String(data.glitchTotal);
  if (data.answers) body.dataset.answers = String(data.answers.start.length);
  if (data.rails) body.dataset.rails = data.rails.p.edges.length + "," + data.rails.n.edges.length;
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
