// Binary searches over ascending arrays: edges, frame starts, packet starts.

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
