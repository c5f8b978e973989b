// Puts the page together: the template with the container (emscripten's output, the wasm inside
// it), the bundled page code and the carried Hushpad.exe inline, and a content security policy
// that lets exactly those two scripts run and nothing reach the network.
// node assemble.mjs TEMPLATE CORE.js APP.js Hushpad.exe VERSION OUT.html
import { readFileSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";

const [template, corefile, appfile, programfile, version, out] = process.argv.slice(2);
// A script's text must not close its own element early.
const inline = (file) => readFileSync(file, "utf8").replace(/<\/script/gi, "<\\/script");
const core = inline(corefile);
const app = inline(appfile);
const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const csp = [
  "default-src 'none'",
  // The two inline scripts by their digests; WebAssembly compiled from the inlined module.
  `script-src ${hash(core)} ${hash(app)} 'wasm-unsafe-eval'`,
  // The editor sets its own styles at run time.
  "style-src 'unsafe-inline'",
  // Older emscripten fetches its inlined module from a data: address before falling back.
  "connect-src data:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const program = readFileSync(programfile).toString("base64").replace(/.{1,76}/g, "$&\n");
const page = readFileSync(template, "utf8")
  .replace("@CSP@", csp)
  .replace("@VERSION@", version)
  .replace("@PROGRAM@", () => "\n" + program)
  .replace("@CORE@", () => core)
  .replace("@APP@", () => app);
writeFileSync(out, page);
