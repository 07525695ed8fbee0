// What <glyphreel-player> looks like: its shadow root's style and controls. Every control has
// a name a screen reader says and a focus ring a keyboard user sees; in full screen the
// controls lie over the picture's foot and leave it after a moment without input.
import { SPEEDS } from "./time-values.js";

export const ZOOM_STEPS = ["fit", "1", "2", "3", "4", "6", "8"];

const STYLE = `
:host { display: flex; flex-direction: column; position: relative; background: #000; color: #ddd; font: 13px/1.4 system-ui, sans-serif; }
:host([hidden]) { display: none; }
.frame { position: relative; flex: 1 1 auto; min-height: 0; outline: none; overflow: auto; text-align: center; }
.frame:focus-visible { box-shadow: inset 0 0 0 2px #6af; }
canvas { display: block; margin: 0 auto; }
canvas.fitted { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%); margin: 0; }
.message { padding: 1.5em; white-space: pre-wrap; text-align: left; background: #201010; color: #fcc; }
.message.info { background: #102010; color: #cfc; }
.message[hidden], canvas[hidden] { display: none; }
.message button { margin-top: .8em; font: inherit; }
.controls { flex: none; display: flex; flex-wrap: wrap; gap: .5em; align-items: center; padding: .3em .5em; background: #181818; transition: opacity .3s; }
.controls[hidden] { display: none; }
.seekbar { position: relative; flex: 1 1 12em; min-width: 8em; display: flex; align-items: center; }
.seekbar input { width: 100%; margin: 0; }
.marks { position: absolute; left: 8px; right: 8px; top: 0; height: 100%; pointer-events: none; }
.mark { position: absolute; top: 0; width: 4px; height: 40%; margin-left: -2px; padding: 0; border: 0; background: #fc4; pointer-events: auto; cursor: pointer; }
.markers { position: absolute; inset: 0 8px; pointer-events: none; }
.markers span { position: absolute; top: 0; bottom: 0; width: 2px; background: #fc3; opacity: .8; }
.controls button, .controls select, .message button { font: inherit; background: #333; color: #eee; border: 1px solid #555; border-radius: 3px; }
.controls .mark { background: #fc4; border: 0; border-radius: 1px; }
.controls :disabled { opacity: .45; }
button:focus-visible, select:focus-visible, input:focus-visible, .mark:focus-visible { outline: 2px solid #6af; outline-offset: 1px; }
.time { font-variant-numeric: tabular-nums; white-space: nowrap; }
:host(:fullscreen) { width: 100vw; height: 100vh; }
:host(:fullscreen) .frame { flex: 1 1 auto; }
:host(:fullscreen) .controls { position: absolute; left: 0; right: 0; bottom: 0; background: rgba(24, 24, 24, .85); }
.controls.away { opacity: 0; pointer-events: none; }
.frame.away { cursor: none; }
`;

export const TEMPLATE = `
<style>${STYLE}</style>
<div class="frame" tabindex="0" aria-label="movie picture">
  <canvas hidden></canvas>
  <div class="message info" role="status">Loading…</div>
</div>
<div class="controls" part="controls" role="group" aria-label="movie controls">
  <button class="play" aria-label="play" title="play / pause (space, k)" disabled>▶</button>
  <div class="seekbar">
    <input class="seek" type="range" min="0" max="0" step="1" value="0" aria-label="position" disabled>
    <div class="marks"></div>
    <span class="markers" part="markers"></span>
  </div>
  <span class="time" aria-live="off"></span>
  <select class="speed" title="speed ([ and ])" aria-label="speed" disabled>${SPEEDS.map((s) => `<option value="${s}">${s}x</option>`).join("")}</select>
  <label title="loop (l)"><input class="loop" type="checkbox" aria-label="loop" disabled> loop</label>
  <select class="zoom" title="zoom (+ and -)" aria-label="zoom" disabled><option value="fit">fit</option><option value="fit-width">fit width</option><option value="fit-height">fit height</option>${ZOOM_STEPS.slice(1).map((z) => `<option value="${z}">${z}x</option>`).join("")}</select>
  <button class="full" aria-label="full screen" title="full screen (f)" disabled>full screen</button>
</div>`;
