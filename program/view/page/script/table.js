// The packet table: filtered by text, address, kind and faults, drawn a
// screen of rows at a time, tied to the trace both ways.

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
