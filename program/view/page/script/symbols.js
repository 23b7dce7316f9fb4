// The trace's lanes and colours, the marker symbols, and the step of its time
// axis.

const Lanes = {
  axis: { top: 0, height: 22 },
  frames: { top: 26, height: 22 },
  trace: { top: 54, height: 58 },
  markers: { top: 116, height: 16 },
  packets: { top: 138, height: 24 },
  timing: { top: 168, height: 22 },
};
// Grows by the RailCom lane, and the rails lane, on pages that have them
// (addAnswerLanes).
let CanvasHeight = 196;
function addAnswerLanes(canvas, rails) {
  Lanes.railcom = { top: CanvasHeight + 4, height: 40 };
  CanvasHeight = Lanes.railcom.top + Lanes.railcom.height + 4;
  if (rails) {
    Lanes.rails = { top: CanvasHeight + 2, height: 44 };
    CanvasHeight = Lanes.rails.top + Lanes.rails.height + 4;
  }
  canvas.style.height = CanvasHeight + 'px';
}
const Colours = {
  axis: '#65707c', grid: '#eef0f2', trace: '#1d232b', busy: '#4a5561',
  frame: ['#dbe7f7', '#e3f1de', '#efe4f7'], frameEdge: ['#7aa0d4', '#7fb26f', '#a582c4'],
  other: '#e6e6e6', error: '#d62828', errorFill: '#f9d0d0', text: '#1d232b',
  packet: '#fdf0d5', packetEdge: '#d4a441', picked: '#f0b400', cutout: '#7d5ba6', glitch: '#e36414',
  rail: ['#b5361c', '#1c5fb5'], channel: ['#e5dcf2', '#d9ecf5'], channelEdge: ['#7d5ba6', '#3d8db5'],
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
