// Files in and out of the page: a picked or dropped file's bytes, a download under a name, and,
// where the browser offers writable handles (File System Access), a write back into the file.

export function readfile(file) {
  return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  // The click has handed the blob to the download; the URL is not needed after this turn.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// Whether the browser lets the page pick a file it may write back into.
export function canwriteback() {
  return typeof window.showOpenFilePicker === "function";
}

// A carrier picked with write access: its handle and bytes, or null when the user cancelled.
export async function pickwritable() {
  try {
    const [handle] = await window.showOpenFilePicker({
      types: [{ description: "Hushpad", accept: { "application/octet-stream": [".exe"] } }],
    });
    const file = await handle.getFile();
    return { handle, name: file.name, bytes: await readfile(file) };
  } catch (e) {
    return null;
  }
}

export async function writeback(handle, bytes) {
  if ((await handle.requestPermission({ mode: "readwrite" })) !== "granted") return false;
  const out = await handle.createWritable();
  await out.write(bytes);
  await out.close();
  return true;
}
