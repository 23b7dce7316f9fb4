// The page's data as the program embedded it (base64 of gzip): variable-length
// numbers and texts unpacked into the arrays the trace and the table read.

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
  // The decoders' answers, in runs that read them: each cutout after the one
  // before, with its bytes counted from its start.
  data.answers = null;
  if (header.answers !== undefined) {
    const reader = part(7);
    const count = header.answers;
    const answers = { start: new Float64Array(count), end: new Float64Array(count),
                      text: new Array(count), faulty: new Uint8Array(count), codes: [] };
    previous = origin;
    for (let i = 0; i < count; i++) {
      const start = previous + reader.number();
      answers.start[i] = start;
      answers.end[i] = start + reader.number();
      answers.text[i] = text(reader);
      answers.faulty[i] = reader.number();
      const codes = [];
      for (let k = reader.number(); k > 0; k--) {
        const codeStart = start + reader.number();
        codes.push({ start: codeStart, end: codeStart + reader.number(), channel: reader.number(),
                     code: reader.number(), symbol: text(reader), bad: reader.number() === 1 });
      }
      answers.codes.push(codes);
      previous = start;
    }
    data.answers = answers;
  }
  // Stretches with more edges (or glitches) than the page keeps one by one:
  // span, count, the narrowest and widest pulse in samples.
  const stretches = (count, reader) => {
    const read = { start: new Float64Array(count), end: new Float64Array(count),
                   count: new Float64Array(count), narrowest: new Float64Array(count),
                   widest: new Float64Array(count) };
    previous = origin;
    for (let i = 0; i < count; i++) {
      read.start[i] = previous + reader.number();
      read.end[i] = read.start[i] + reader.number();
      read.count[i] = reader.number();
      read.narrowest[i] = reader.number();
      read.widest[i] = reader.number();
      previous = read.start[i];
    }
    return read;
  };
  const blocks = header.dense || 0;
  data.dense = stretches(blocks, blocks ? part(header.answers !== undefined ? 8 : 7) : null);
  // Every edge of the window: a block with an odd count kept its last one.
  data.edgeTotal = data.edges.length;
  for (let i = 0; i < blocks; i++) data.edgeTotal += data.dense.count[i] - (data.dense.count[i] % 2);
  // Rails P and N, when the track was read from them: each rail's edges after
  // the one before.
  data.rails = null;
  if (header.rails !== undefined) {
    const reader = part(7 + (header.answers !== undefined ? 1 : 0) + (blocks ? 1 : 0));
    const rail = (count, level) => {
      const edges = new Float64Array(count);
      previous = origin;
      for (let i = 0; i < count; i++) {
        previous += reader.number();
        edges[i] = previous;
      }
      return { edges, level };
    };
    data.rails = { p: rail(header.rails[0], header.railLevels[0]),
                   n: rail(header.rails[1], header.railLevels[1]) };
  }
  // Glitches past those marked one by one, counted in stretches.
  const glitchBlocks = header.glitchBlocks || 0;
  data.glitchBlocks = stretches(glitchBlocks, glitchBlocks
    ? part(7 + (header.answers !== undefined ? 1 : 0) + (blocks ? 1 : 0) + (header.rails !== undefined ? 1 : 0))
    : null);
  data.glitchTotal = data.glitches.start.length;
  for (let i = 0; i < glitchBlocks; i++) data.glitchTotal += data.glitchBlocks.count[i];
  data.title = data.texts[0];
  return data;
}
