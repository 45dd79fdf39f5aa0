// Builds the page, one self-contained HTML file: the template with its style, the program (the
// emscripten build's JavaScript, and its WebAssembly in base64 as the text of an element that
// the page decodes and compiles once) and the page's own script put in its place. Nothing is
// fetched when the page opens.
//
// usage: node assemble.mjs TEMPLATE CSS PROGRAM_JS PROGRAM_WASM PAGE_JS OUT
import fs from 'node:fs';
import path from 'node:path';

const [template, css, program, wasm, script, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node assemble.mjs TEMPLATE CSS PROGRAM_JS PROGRAM_WASM PAGE_JS OUT');
  process.exit(2);
}

// Text inside a <script> element ends at the first "</script"; inside <style> at "</style".
function inScript(text) {
  return text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
}
function inStyle(text) {
  if (/<\/style/i.test(text)) throw new Error(`${css} holds "</style"`);
  return text;
}

const read = (file) => fs.readFileSync(file, 'utf8');
let page = read(template);
const parts = [
  ['/* page.css */', inStyle(read(css))],
  // base64 holds no '<': nothing in it can end the element.
  ['crtcard.wasm', fs.readFileSync(wasm).toString('base64')],
  ['/* crtcard.js */', inScript(read(program))],
  ['/* page.js */', inScript(read(script))],
];
for (const [marker, text] of parts) {
  const at = page.indexOf(marker);
  if (at < 0 || page.indexOf(marker, at + 1) >= 0)
    throw new Error(`${template} must hold "${marker}" once`);
  page = page.slice(0, at) + text + page.slice(at + marker.length);
}
// Written whole or not at all.
const temporary = path.join(path.dirname(out), `.${path.basename(out)}.${process.pid}`);
fs.writeFileSync(temporary, page);
fs.renameSync(temporary, out);
