// Times and durations as the page writes them.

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

// The narrowest to the widest pulse of stretch k ('1 µs' when they are one).
function widthRange(stretches, k, rate) {
  const narrowest = formatDuration(stretches.narrowest[k] / rate);
  const widest = formatDuration(stretches.widest[k] / rate);
  return narrowest === widest ? narrowest : narrowest + ' to ' + widest;
}
