// The largest picture a browser's canvas is sure to take: past it Chromium draws nothing at all
// and says nothing, Firefox a little later. Both take 32767 pixels a side; Chromium's area
// limit, the smaller, is 2^28 pixels.
export const MAX_CANVAS_SIDE = 32767;
export const MAX_CANVAS_PIXELS = 268435456;

function count(n) {
  return n.toLocaleString("en-US");
}

// Why a width x height picture cannot be shown, in words naming its size and the limit, or
// null when it can.
export function canvasRefusal(width, height) {
  if (width <= MAX_CANVAS_SIDE && height <= MAX_CANVAS_SIDE && width * height <= MAX_CANVAS_PIXELS) return null;
  const limit = width > MAX_CANVAS_SIDE || height > MAX_CANVAS_SIDE
    ? `at most ${count(MAX_CANVAS_SIDE)} pixels a side`
    : `at most ${count(MAX_CANVAS_PIXELS)} pixels in all (16384 x 16384)`;
  return `Glyphreel: the movie's picture is ${count(width)} x ${count(height)} pixels ` +
    `(${count(width * height)} pixels), beyond what a browser's canvas takes: ${limit}. ` +
    "A smaller tileset makes a smaller picture; the glyphreel command renders any size.";
}
