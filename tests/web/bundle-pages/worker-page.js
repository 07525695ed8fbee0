// A page module that starts its worker the one way the player does, so that the one-file bundle
// must carry the worker inside. The worker draws a movie's frame and answers with its digest.
export function frameDigestInWorker(bytes, frame) {
  const worker = new Worker(new URL("./glyphreel-worker.js", import.meta.url), { type: "module" });
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if (data.error) reject(new Error(data.error));
      else resolve(data);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(`the worker failed: ${event.message}`));
    };
    worker.postMessage({ bytes, frame }, [bytes.buffer]);
  });
}
