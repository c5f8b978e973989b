// The page: the controls wired to the container, the editor, the files, the lock and the
// languages. The C++ does the format, the crypto and the wipes; this only moves text and bytes.
import * as core from "./core.js";
import { Editor } from "./editor.js";
import { readfile, download, canwriteback, pickwritable, writeback } from "./files.js";
import { IdleLock } from "./lock.js";
import { browserlanguage, textsof, strengthline } from "./lang.js";

const $ = (id) => document.getElementById(id);
const version = document.documentElement.dataset.version;

const state = {
  language: browserlanguage(),
  name: null,        // the carrier's file name; null for a new note never saved
  handle: null,      // a writable file handle, where the browser gave one
  open: false,       // a note is in the editor (not waiting for its passphrase)
  locked: false,     // the idle lock holds the note; the passphrase opens it again
  lockedmodified: false,
  readonly: false,
};
let t = textsof(state.language);
let editor;

function say(text) {
  // Emptied first, so that the same message twice is still announced.
  $("message").textContent = "";
  $("message").textContent = text;
}

function showtitle() {
  const name = state.name || t.newdocument;
  document.title = t.titleprefix(version) + (editor.modified ? "*" : "") + name +
    (state.readonly ? t.readonlymark : "");
  $("readonlystatus").textContent = state.readonly && state.open ? t.readonlystatus : "";
}

function showentry(on) {
  $("entry").hidden = !on;
  $("editorhost").hidden = on;
  if (on) $("passphrase").focus();
  // The editor measured itself while hidden; shown again, it lays its lines out anew.
  else editor.view.requestMeasure();
}

function enablecommands() {
  const editing = state.open && !state.locked;
  for (const id of ["save", "saveas", "export", "setpassphrase", "find"]) $(id).disabled = !editing;
  $("save").disabled = !editing || state.readonly;
  $("importfile").disabled = !editing || state.readonly;
}

function applylanguage() {
  t = textsof(state.language);
  document.documentElement.lang = state.language;
  for (const element of document.querySelectorAll("[data-text]")) {
    const text = t[element.dataset.text];
    element.textContent = typeof text === "function" ? text(Number(element.dataset.arg)) : text;
  }
  $("language").textContent = t.language;
  if (editor) {
    editor.setphrases(t.editor);
    showtitle();
    showposition(1, 1);
  }
}

function showposition(line, column) {
  $("position").textContent = t.position(line, column);
}

// Measured steps for the benchmark, in the browser's performance timeline: from start to the
// frame after the editor shows the result.
function measured(name, start) {
  requestAnimationFrame(() => setTimeout(() => performance.measure(name, start), 0));
}

// ---- Open ----

async function takecarrier(bytes, name, handle) {
  if (editor.modified && state.open && !window.confirm(t.discard))
    return;
  const result = core.opencarrier(bytes);
  switch (result) {
    case core.opened.note:
    case core.opened.emptynote:
      state.name = name;
      state.handle = handle;
      state.open = false;
      state.locked = false;
      state.readonly = core.readonly();
      editor.load("", state.readonly);
      if (result === core.opened.emptynote) {
        state.open = true;
        showentry(false);
        say(t.opened(name));
      } else {
        showentry(true);
        $("passphraseprompt").textContent = t.askpassphrase(name);
        say(t.askpassphrase(name));
      }
      break;
    case core.opened.program:
      say(t.programonly);
      break;
    case core.opened.notcarrier:
      say(t.notacarrier);
      break;
    case core.opened.damaged:
      say(t.damaged);
      break;
    default:
      say(t.unreadable);
  }
  showtitle();
  enablecommands();
}

function submitpassphrase() {
  const passphrase = $("passphrase").value;
  // Emptied after every try, right or wrong.
  $("passphrase").value = "";
  performance.mark("hushpad:open-start");
  const text = core.unlock(passphrase);
  if (text === null) {
    say(t.wrongpassphrase);
    $("passphrase").focus();
    return;
  }
  editor.load(text, state.readonly);
  if (state.locked) editor.setmodified(state.lockedmodified);
  state.open = true;
  state.locked = false;
  showentry(false);
  showtitle();
  enablecommands();
  say(t.opened(state.name || t.newdocument));
  editor.focus();
  measured("hushpad:open", "hushpad:open-start");
}

// ---- Dialogs ----

// Asks for a new passphrase twice, with the strength line; true when one was set.
function asknewpassphrase() {
  return new Promise((resolve) => {
    const dialog = $("passphrasedialog");
    const first = $("newpassphrase1");
    const second = $("newpassphrase2");
    first.value = "";
    second.value = "";
    $("strength").textContent = t.strengthhint;
    $("passphraseerror").textContent = "";
    const finish = (ok) => {
      first.value = "";
      second.value = "";
      dialog.onclose = null;
      if (dialog.open) dialog.close();
      resolve(ok);
    };
    first.oninput = () => {
      $("strength").textContent = first.value === "" ? t.strengthhint
        : strengthline(t, core.strength(first.value));
    };
    $("passphraseok").onclick = (event) => {
      event.preventDefault();
      if (first.value !== second.value) {
        $("passphraseerror").textContent = t.mismatch;
        say(t.mismatch);
        second.value = "";
        return;
      }
      const result = core.setpassphrase(first.value);
      if (result !== 0) {
        const why = result === 1 ? t.emptypassphrase : t.unusablepassphrase;
        $("passphraseerror").textContent = why;
        say(why);
        return;
      }
      say(t.passphraseset);
      finish(true);
    };
    $("passphrasecancel").onclick = () => finish(false);
    dialog.onclose = () => finish(false);
    dialog.showModal();
    first.focus();
  });
}

// Asks for a file name, ending in .exe for a carrier; null when cancelled.
function askname(suggested, extension) {
  return new Promise((resolve) => {
    const dialog = $("namedialog");
    const field = $("filename");
    field.value = suggested;
    const finish = (name) => {
      dialog.onclose = null;
      if (dialog.open) dialog.close();
      resolve(name);
    };
    $("nameok").onclick = (event) => {
      event.preventDefault();
      let name = field.value.trim();
      if (name === "") return;
      if (!name.toLowerCase().endsWith(extension)) name += extension;
      finish(name);
    };
    $("namecancel").onclick = () => finish(null);
    dialog.onclose = () => finish(null);
    dialog.showModal();
    field.select();
  });
}

// ---- Save, Export, Import, New ----

async function save(asnew) {
  if (!state.open || state.locked) return;
  if (state.readonly && !asnew) {
    say(t.readonlyrefused);
    return;
  }
  const text = editor.text();
  if (text === "") {
    say(t.emptyrefused);
    return;
  }
  if (!core.haskey() && !(await asknewpassphrase())) return;
  let name = state.name;
  if (asnew || name === null) {
    name = await askname(name || "note.exe", ".exe");
    if (name === null) return;
  }
  performance.mark("hushpad:save-start");
  const result = core.save(editor.text());
  if (result.failed) {
    say(result.failed === "empty" ? t.emptyrefused : t.saveerror);
    return;
  }
  if (asnew) state.handle = null;
  if (state.handle) {
    if (!(await writeback(state.handle, result.bytes))) {
      say(t.saveerror);
      return;
    }
  } else {
    download(result.bytes, name, "application/octet-stream");
  }
  state.name = name;
  editor.setmodified(false);
  say(t.saved(name));
  measured("hushpad:save", "hushpad:save-start");
}

function exporttext() {
  if (!state.open || state.locked) return;
  const base = (state.name || "note.exe").replace(/\.exe$/i, "");
  const name = base + ".txt";
  // As the program keeps it: CR LF line breaks, here in UTF-8.
  download(new TextEncoder().encode(editor.text().replace(/\n/g, "\r\n")), name,
    "text/plain;charset=utf-8");
  say(t.exported(name));
}

async function importtext(file) {
  performance.mark("hushpad:import-start");
  const bytes = await readfile(file);
  let text = new TextDecoder().decode(bytes);
  if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
  const view = editor.view;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  measured("hushpad:import", "hushpad:import-start");
}

function newnote() {
  if (editor.modified && state.open && !window.confirm(t.discard))
    return;
  core.newnote(program());
  state.name = null;
  state.handle = null;
  state.open = true;
  state.locked = false;
  state.readonly = false;
  editor.load("", false);
  showentry(false);
  showtitle();
  enablecommands();
  editor.focus();
}

// The Hushpad.exe this page carries, which a new note is saved behind.
let programbytes = null;
function program() {
  if (programbytes === null) {
    const text = $("program").textContent.trim();
    const raw = atob(text);
    programbytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) programbytes[i] = raw.charCodeAt(i);
  }
  return programbytes;
}

// ---- The lock ----

function lockidle() {
  if (!state.open || state.locked || !core.haskey()) return;
  // A dialog open over the note keeps the lock away, as a modal one does in the program.
  if ($("passphrasedialog").open || $("namedialog").open) return;
  state.lockedmodified = editor.modified;
  if (!core.lock(editor.text())) return;
  state.locked = true;
  editor.load("", state.readonly);
  showentry(true);
  $("passphraseprompt").textContent = t.locked;
  say(t.locked);
  enablecommands();
}

// ---- Start ----

async function start() {
  editor = new Editor($("editorhost"), {
    changed: () => showtitle(),
    moved: (line, column) => showposition(line, column),
    refused: () => say(t.toolong),
    phrases: textsof(state.language).editor,
  });
  applylanguage();
  await core.startcore();
  $("carrier").addEventListener("change", async () => {
    const file = $("carrier").files[0];
    if (file) await takecarrier(await readfile(file), file.name, null);
    $("carrier").value = "";
  });
  if (canwriteback()) {
    $("pick").hidden = false;
    $("pick").addEventListener("click", async () => {
      const picked = await pickwritable();
      if (picked) await takecarrier(picked.bytes, picked.name, picked.handle);
    });
  }
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    // Chromium on the desktop gives a dropped file's handle, which a save can write back into.
    const item = event.dataTransfer.items && event.dataTransfer.items[0];
    const handle = item && item.getAsFileSystemHandle ? await item.getAsFileSystemHandle() : null;
    const file = handle && handle.kind === "file" ? await handle.getFile()
      : event.dataTransfer.files[0];
    if (file) await takecarrier(await readfile(file), file.name, handle);
  });
  $("entry").addEventListener("submit", (event) => {
    event.preventDefault();
    submitpassphrase();
  });
  $("new").addEventListener("click", newnote);
  $("save").addEventListener("click", () => save(false));
  $("saveas").addEventListener("click", () => save(true));
  $("export").addEventListener("click", exporttext);
  $("importfile").addEventListener("change", async () => {
    const file = $("importfile").files[0];
    if (file) await importtext(file);
    $("importfile").value = "";
  });
  $("setpassphrase").addEventListener("click", () => asknewpassphrase());
  $("find").addEventListener("click", () => editor.find());
  $("wrap").addEventListener("change", () => editor.setwrap($("wrap").checked));
  $("language").addEventListener("click", () => {
    state.language = state.language === "en" ? "zh-TW" : "en";
    applylanguage();
  });
  const idle = new IdleLock(lockidle);
  $("autolock").value = String(idle.seconds);
  if ($("autolock").value !== String(idle.seconds)) {
    const option = document.createElement("option");
    option.value = String(idle.seconds);
    option.textContent = `${idle.seconds} s`;
    $("autolock").appendChild(option);
    $("autolock").value = String(idle.seconds);
  }
  $("autolock").addEventListener("change", () => idle.set(Number($("autolock").value)));
  document.addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
      event.preventDefault();
      save(event.shiftKey);
    }
  });
  window.addEventListener("beforeunload", (event) => {
    if (editor.modified) event.preventDefault();
  });
  showentry(false);
  $("editorhost").hidden = true;
  $("entry").hidden = true;
  enablecommands();
  showtitle();
  say(t.pickcarrier);
  document.documentElement.dataset.ready = "1";
}

start();
