// The Linux crtcard beside the page: its pictures are the page's references, and the console
// text it writes is what the page's console must show.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {decodePng} from './png.mjs';

// Runs crtcard with args, without a terminal of its own (a new session): its console text then
// goes to standard error. Returns {status, console, stdout}.
export function runCrtcard(binary, args) {
  const result = spawnSync(binary, args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
    timeout: 60000,
    maxBuffer: 1 << 26,
    env: {...process.env, DISPLAY: '', WAYLAND_DISPLAY: ''},
  });
  if (result.error) throw result.error;
  return {status: result.status, console: result.stderr.toString('latin1'), stdout: result.stdout};
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'crtcard-web-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));
let made = 0;

// The picture crtcard --png writes with these options and words, decoded.
export function pictureOf(binary, args) {
  const file = path.join(scratch, `reference-${made++}.png`);
  const result = runCrtcard(binary, ['--png', file, ...args]);
  if (result.status !== 0)
    throw new Error(`crtcard --png ${args.join(' ')} ended with status ${result.status}: ${result.console}`);
  const picture = decodePng(fs.readFileSync(file));
  fs.rmSync(file);
  return picture;
}

// Text as a terminal shows it, made into the bytes a teletype takes: a line feed returns the
// carriage too, and a tab moves on to the next column of eight.
export function asTerminal(text) {
  let out = '';
  let column = 0;
  for (const c of text) {
    if (c === '\n') {
      out += '\r\n';
      column = 0;
    } else if (c === '\t') {
      do {
        out += ' ';
        column = (column + 1) % 80;
      } while (column % 8 !== 0);
    } else {
      out += c;
      column = c === '\r' ? 0 : (column + 1) % 80;
    }
  }
  return out;
}

// Bytes through a PC's video teletype, as the page's console shows them: the rows written,
// trailing blanks left out.
export function teletypeText(bytes) {
  const rows = [[]];
  let row = 0;
  let column = 0;
  for (const byte of Buffer.from(bytes, 'latin1')) {
    if (byte === 13) {
      column = 0;
    } else if (byte === 10) {
      row++;
      if (!rows[row]) rows[row] = [];
    } else if (byte === 8) {
      column = Math.max(column - 1, 0);
    } else if (byte !== 7) {
      rows[row][column] = String.fromCharCode(byte);
      if (++column === 80) {
        column = 0;
        row++;
        if (!rows[row]) rows[row] = [];
      }
    }
  }
  return rows.map((cells) => Array.from(cells, (c) => c ?? ' ').join('').trimEnd()).join('\n');
}
