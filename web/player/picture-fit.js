// How large the picture is shown: a whole zoom, or fitted to the element's box. Fitted, it may
// be any size: enlarged, each movie pixel stays a sharp block; shrunk, it is smoothed, since
// dropping whole rows and columns of pixels would tear the glyphs apart.

// The scale of a width x height picture in a box of boxWidth x boxHeight CSS pixels (boxHeight
// 0 when the box takes any height) for a zoom: "fit" (the whole picture, as large as the box
// takes it), "fit-width", "fit-height", or a whole number.
export function pictureScale(zoom, width, height, boxWidth, boxHeight) {
  const times = Number(zoom);
  if (Number.isInteger(times) && times >= 1) return times;
  if (!(width > 0 && height > 0 && boxWidth > 0)) return 1;
  const across = boxWidth / width;
  const down = boxHeight > 0 ? boxHeight / height : Infinity;
  if (zoom === "fit-height") return Number.isFinite(down) ? down : across;
  if (zoom === "fit-width") return across;
  return Math.min(across, down);
}

// Sharp blocks when enlarged (or shown as is), smoothing when shrunk.
export function scaling(scale) {
  return scale >= 1 ? "pixelated" : "auto";
}
