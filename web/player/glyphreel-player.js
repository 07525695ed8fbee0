// Glyphreel's player: a Player that shows a movie on a canvas at the movie's own timing, the
// look fetched from a game folder's URL or read from a picked folder, and the
// <glyphreel-player> element that any page embeds with one script tag:
//   <script type="module" src="glyphreel-player.js"></script>
//   <glyphreel-player src="fort.cmv" dfdir="df/"></glyphreel-player>
import { openMovie, GlyphreelError, fontFileName } from "./glyphreel.js";
import { GlyphreelPlayerElement } from "./element.js";

export { openMovie, GlyphreelError, fontFileName };
export { MIN_SPEED, MAX_SPEED, SPEEDS, parseTime, formatTime, clampSpeed, parseZoom, parseMarkers } from "./time-values.js";
export { timeProblem, speedProblem, zoomProblem } from "./time-values.js";
export { GlyphreelLoadError } from "./fetching.js";
export { fetchLook, lookFromFolder, filesFromDroppedEntry } from "./look-files.js";
export { isZlibWrapped, openRecording, movieGrid } from "./recordings.js";
export { Player, SHORTCUTS } from "./player.js";
export { openInWorker } from "./worker-movie.js";
export { MAX_CANVAS_SIDE, MAX_CANVAS_PIXELS, canvasRefusal } from "./picture-limits.js";
export { GlyphreelPlayerElement };

if (typeof customElements !== "undefined" && !customElements.get("glyphreel-player")) {
  customElements.define("glyphreel-player", GlyphreelPlayerElement);
}
