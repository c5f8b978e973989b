// Loading the container (the C++ of container/ in WebAssembly) and moving bytes in and out of it:
// every buffer handed in is wiped by the container before its call returns.

// The program's save results (CarrierWrite), by value.
export const saveresults = ["ok", "createfailed", "copyfailed", "trailerfailed", "verifyfailed",
  "replacefailed"];
export const opened = { note: 0, emptynote: 1, program: 2, notcarrier: 3, damaged: 4,
  unreadable: 5 };

let core = null;

// Starts the container once; HushpadCore is emscripten's factory, inlined into the page.
export async function startcore() {
  core = await HushpadCore({});
  core._hushpad_start();
  core.FS.mkdir("/notes");
  core.FS.mkdir("/out");
  return core;
}

function heap() {
  // The view changes whenever the memory grows, so it is asked for after each allocation.
  return core.HEAPU8;
}

// Calls f(pointer, length) on str as UTF-16LE in the container's memory; the container wipes it.
function withutf16(str, f) {
  const n = str.length * 2;
  const p = core._malloc(n + 2);
  const h = heap();
  for (let i = 0; i < str.length; i++) {
    const u = str.charCodeAt(i);
    h[p + 2 * i] = u & 255;
    h[p + 2 * i + 1] = u >> 8;
  }
  try {
    return f(p, n);
  } finally {
    heap().fill(0, p, p + n);
    core._free(p);
  }
}

// The same for str as UTF-8, encoded straight into the container's memory.
function withutf8(str, f) {
  const cap = str.length * 3 + 1;
  const p = core._malloc(cap);
  const { written } = new TextEncoder().encodeInto(str, heap().subarray(p, p + cap));
  try {
    return f(p, written);
  } finally {
    heap().fill(0, p, p + written);
    core._free(p);
  }
}

function withpath(path, f) {
  const n = core.lengthBytesUTF8(path) + 1;
  const p = core._malloc(n);
  core.stringToUTF8(path, p, n);
  try {
    return f(p);
  } finally {
    core._free(p);
  }
}

let carriers = 0;
let carrierpath = null;

// Puts a carrier's bytes into the in-memory file system and reads it as the current note. The
// file of the note before stays until a new one takes its place: its program part is what a save
// puts in front of the note.
export function opencarrier(bytes) {
  const path = `/notes/carrier-${++carriers}.exe`;
  core.FS.writeFile(path, bytes);
  const result = withpath(path, (p) => core._hushpad_open(p));
  if (result === opened.note || result === opened.emptynote) {
    if (carrierpath) core.FS.unlink(carrierpath);
    carrierpath = path;
  } else {
    core.FS.unlink(path);
  }
  return result;
}

export function newnote(program) {
  if (carrierpath) core.FS.unlink(carrierpath);
  carrierpath = null;
  core.FS.writeFile("/notes/Hushpad.exe", program);
  withpath("/notes/Hushpad.exe", (p) => core._hushpad_new(p));
}

// The note's text when passphrase opens it, else null. The container's copy is wiped once the
// string is made; the string itself is the browser's to forget.
export function unlock(passphrase) {
  if (!withutf16(passphrase, (p, n) => core._hushpad_unlock(p, n))) return null;
  const p = core._hushpad_revealed();
  const n = core._hushpad_revealedsize();
  const text = n === 0 ? "" : new TextDecoder().decode(heap().subarray(p, p + n));
  core._hushpad_forget();
  return text;
}

// 0 set, 1 empty, 2 unusable in code page 950.
export function setpassphrase(passphrase) {
  return withutf16(passphrase, (p, n) => core._hushpad_setpassphrase(p, n));
}

// { word, time, amount, beyond } as the container's estimate counts them.
export function strength(passphrase) {
  const packed = withutf16(passphrase, (p, n) => core._hushpad_strength(p, n));
  return { word: packed & 3, time: (packed >> 2) & 7, beyond: (packed & 32) !== 0,
    amount: core._hushpad_strengthamount() };
}

export function haskey() {
  return core._hushpad_haskey() === 1;
}

export function readonly() {
  return core._hushpad_readonly() === 1;
}

// Seals text and saves the carrier; the carrier's bytes, or the failed step's name.
export function save(text) {
  const sealed = withutf8(text, (p, n) => core._hushpad_seal(p, n));
  if (sealed === 1) return { failed: "nokey" };
  if (sealed === 2) return { failed: "empty" };
  const destination = "/out/saved.exe";
  const result = withpath(destination, (p) => core._hushpad_save(p));
  if (result !== 0) return { failed: saveresults[result] };
  const bytes = core.FS.readFile(destination);
  core.FS.unlink(destination);
  return { bytes };
}

// The idle lock: the text sealed under the key, the key wiped. False without a key.
export function lock(text) {
  return withutf8(text, (p, n) => core._hushpad_lock(p, n)) === 0;
}
