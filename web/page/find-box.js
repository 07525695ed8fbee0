// The page's find box and "Copy text": the moments a text was on the screen, listed with their
// times and marked on the seek bar, a click, n or N going to one; the shown frame's text, or the
// rectangle of cells dragged over the picture, copied for a forum post.
import { formatTime } from "./glyphreel-player.js";

// Puts `text` on the clipboard from within the click that asked for it: a copy event of our
// own where the browser runs one, else the asynchronous clipboard.
async function copyToClipboard(text) {
  let copied = false;
  const onCopy = (event) => {
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
    copied = true;
  };
  document.addEventListener("copy", onCopy);
  try {
    document.execCommand("copy");
  } catch {
    // Left to the asynchronous clipboard below.
  } finally {
    document.removeEventListener("copy", onCopy);
  }
  if (!copied) await navigator.clipboard.writeText(text);
}

export function attachFindBox(player, $) {
  const input = $("find-text");
  const ignoreCase = $("find-ignore-case");
  const list = $("find-hits");
  const status = $("find-status");
  let hits = [];
  let current = -1;
  let cells = null;  // the dragged rectangle

  const show = (index) => {
    if (hits.length === 0) return;
    current = (index + hits.length) % hits.length;
    player.player.pause();
    player.player.seekFrame(hits[current].frame);
    list.querySelectorAll("li").forEach((item, i) => item.classList.toggle("current", i === current));
  };

  const clear = () => {
    hits = [];
    current = -1;
    list.replaceChildren();
    status.textContent = "";
    player.showHits([]);
  };

  $("find-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!player.movie || input.value === "") return clear();
    try {
      hits = await player.find(input.value, { ignoreCase: ignoreCase.checked });
    } catch (error) {
      clear();
      status.textContent = error.message;
      return;
    }
    current = -1;
    status.textContent = hits.length === 0 ? "not on any screen" : `${hits.length} hit${hits.length === 1 ? "" : "s"} (n, N: next, previous)`;
    list.replaceChildren(
      ...hits.map((hit, i) => {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        const frames = hit.lastFrame > hit.frame ? `frames ${hit.frame}-${hit.lastFrame}` : `frame ${hit.frame}`;
        button.textContent = `${formatTime(hit.time)}  ${frames}  row ${hit.row} col ${hit.column}`;
        button.title = hit.line;
        button.addEventListener("click", () => show(i));
        item.append(button);
        return item;
      }),
    );
    player.showHits(hits);
  });
  player.addEventListener("loadedmetadata", clear);

  document.addEventListener("keydown", (event) => {
    const target = event.target;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (/^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName) || (event.key !== "n" && event.key !== "N")) return;
    if (hits.length === 0) return;
    show(current < 0 ? (event.key === "n" ? 0 : hits.length - 1) : current + (event.key === "n" ? 1 : -1));
    event.preventDefault();
  });

  // A drag over the picture chooses a rectangle of cells; a click leaves it to the player.
  const outline = $("cell-selection");
  let start = null;
  let dragged = false;
  const place = () => {
    if (!cells) {
      outline.hidden = true;
      return;
    }
    const box = player.player.canvas.getBoundingClientRect();
    const width = box.width / player.grid.columns;
    const height = box.height / player.grid.rows;
    Object.assign(outline.style, {
      left: `${window.scrollX + box.left + cells.column * width}px`,
      top: `${window.scrollY + box.top + cells.row * height}px`,
      width: `${cells.columns * width}px`,
      height: `${cells.rows * height}px`,
    });
    outline.hidden = false;
  };
  player.addEventListener("pointerdown", (event) => {
    start = player.cellAt(event.clientX, event.clientY);
    dragged = false;
  });
  player.addEventListener("pointermove", (event) => {
    const at = start && event.buttons === 1 ? player.cellAt(event.clientX, event.clientY) : null;
    if (!at || (!dragged && at.column === start.column && at.row === start.row)) return;
    dragged = true;
    cells = {
      column: Math.min(start.column, at.column),
      row: Math.min(start.row, at.row),
      columns: Math.abs(at.column - start.column) + 1,
      rows: Math.abs(at.row - start.row) + 1,
    };
    place();
  });
  // A drag's end is no click on the picture (which would play or pause).
  player.addEventListener(
    "click",
    (event) => {
      if (dragged) event.stopPropagation();
      dragged = false;
    },
    true,
  );
  player.addEventListener("pointerup", () => (start = null));
  window.addEventListener("resize", place);
  player.addEventListener("loadedmetadata", () => {
    cells = null;
    place();
  });
  $("clear-selection").addEventListener("click", () => {
    cells = null;
    place();
  });

  $("copy-text").addEventListener("click", async () => {
    const copy = $("copy-status");
    if (!player.movie) return;
    try {
      const text = player.frameText(cells);
      await copyToClipboard(text);
      const lines = text.split("\n").length - 1;
      copy.textContent = `copied ${lines} row${lines === 1 ? "" : "s"} of frame ${player.player.currentFrame}`;
    } catch (error) {
      copy.textContent = `not copied: ${error.message}`;
    }
  });
}

// The keys the find box adds to the page's.
export const FIND_SHORTCUTS = [["n N", "next / previous hit of the find box"]];
