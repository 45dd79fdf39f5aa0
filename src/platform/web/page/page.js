// crtcard's page: hands the browser's events, time, sound and canvas to the program, which runs
// as WebAssembly (createCrtcard, built from the same sources as the Linux program). Nothing of
// the run is decided here. Sections:
//   program   - the WebAssembly, compiled once
//   words     - the query string as the command line
//   canvas    - the canvas's device pixels and putting the picture on it
//   console   - the text screen
//   sound     - Web Audio
//   run       - one run of the program, its keys and its end
//   start     - the start page
'use strict';

(() => {
  const byId = (id) => document.getElementById(id);

  // ---- program ----

  // The program's WebAssembly, in base64 in the page's own text, is decoded and compiled once,
  // as soon as the page's script runs, while the page is laid out; every run (and the start
  // page's listing) is an instance of the one compiled module.
  function bytesOf(base64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  const programCode =
    typeof WebAssembly === 'object'
      ? WebAssembly.compile(bytesOf(byId('program-code').textContent))
      : Promise.reject(new Error('this browser has no WebAssembly'));

  // A new instance of the program, with the page's hooks (null for none): the module's
  // instantiateWasm takes it from the compiled module. Where the browser cannot compile or
  // start it, failed(error) says so.
  function newProgram(hooks, failed) {
    return createCrtcard({
      page: hooks,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receive) {
        programCode
          .then((code) => WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code)))
          .catch(failed);
        return {};
      },
    });
  }

  // ---- words ----

  // The query string is the command line: '+' separates words, '%xx' is a byte, and every
  // other character is its UTF-8 bytes.
  function wordsOf(query) {
    if (query === '') return [];
    return query.split('+').map((word) => {
      const bytes = [];
      for (let i = 0; i < word.length; i++) {
        const hex = word.slice(i + 1, i + 3);
        if (word[i] === '%' && /^[0-9a-fA-F]{2}$/.test(hex)) {
          bytes.push(parseInt(hex, 16));
          i += 2;
        } else {
          const point = word.codePointAt(i);
          const character = String.fromCodePoint(point);
          bytes.push(...new TextEncoder().encode(character));
          i += character.length - 1;
        }
      }
      return Uint8Array.from(bytes);
    });
  }

  // Words (texts, or their bytes) to a query string that wordsOf reads back the same.
  function queryOf(words) {
    return words
      .map((word) =>
        Array.from(typeof word === 'string' ? new TextEncoder().encode(word) : word, (byte) =>
          /[A-Za-z0-9._~:,-]/.test(String.fromCharCode(byte))
            ? String.fromCharCode(byte)
            : '%' + byte.toString(16).toUpperCase().padStart(2, '0'),
        ).join(''),
      )
      .join('+');
  }

  // ---- canvas ----

  const canvas = byId('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const viewport = byId('viewport');
  let devicePixels = null; // {width, height} of the viewport in device pixels: the screen
  let sizeKnown = null; // resolves once devicePixels is first known
  const sizeReady = new Promise((resolve) => (sizeKnown = resolve));
  // The canvas's backing store, {width, height, ratio}: the largest viewport yet at this pixel
  // ratio. A new backing store costs the browser more than the picture put on it (its first
  // writes go to fresh memory), so a smaller viewport keeps the one there is, partly outside
  // the viewport. keepRoom is false once the browser has laid the canvas out at other device
  // pixels than its backing store's; the backing store then follows the viewport exactly.
  let room = null;
  let keepRoom = true;
  const page = (window.crtcardPage = {
    // For anyone who looks from outside (the tests, the benchmark): what the page did.
    rescaleMs: [], // the time each rescale after a change of size took, the canvas's included
    screen: null, // the viewport's {width, height} in device pixels, the screen drawn on
    // The rectangles put on the canvas since graphics mode began, whether each was the whole
    // picture, and when.
    puts: [],
    status: null, // the last run's exit status
    running: false,
  });

  // The device pixels of an element's box: devicePixelContentBoxSize where the browser has it,
  // else the CSS size times the pixel ratio, rounded as browsers round it.
  function deviceSizeOf(entry) {
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    if (box) return {width: box.inlineSize, height: box.blockSize};
    const ratio = window.devicePixelRatio || 1;
    return {
      width: Math.round(entry.contentRect.width * ratio),
      height: Math.round(entry.contentRect.height * ratio),
    };
  }

  // A backing store that holds size, the one there is where it does. The first is the
  // viewport's size, so that the first picture is there soon; one that grows grows to the
  // whole screen's size at once, where that holds it, so that a window pulled larger step by
  // step costs no more new ones.
  function fitRoom(size) {
    const ratio = window.devicePixelRatio || 1;
    const kept = keepRoom && room !== null && room.ratio === ratio;
    if (kept && size.width <= room.width && size.height <= room.height) return;
    const whole = {
      width: Math.round((window.screen.width || 0) * ratio),
      height: Math.round((window.screen.height || 0) * ratio),
    };
    room = kept
      ? {
          width: Math.max(room.width, size.width, whole.width),
          height: Math.max(room.height, size.height, whole.height),
          ratio,
        }
      : {width: size.width, height: size.height, ratio};
    canvas.width = room.width;
    canvas.height = room.height;
    canvas.style.width = keepRoom ? `${room.width / ratio}px` : '';
    canvas.style.height = keepRoom ? `${room.height / ratio}px` : '';
  }

  function measured(size) {
    if (size.width < 1 || size.height < 1) return;
    const first = !devicePixels;
    const changed =
      first || devicePixels.width !== size.width || devicePixels.height !== size.height;
    devicePixels = size;
    page.screen = {...size};
    sizeKnown();
    if (!changed) return;
    // The run puts the picture back at once, before the browser paints again, black around it
    // (see shown). The rescale's time counts a new backing store where there is one.
    const start = performance.now();
    fitRoom(size);
    if (run && !run.ended) {
      run.module._crtcard_page_resize(size.width, size.height);
      if (run.graphics && !first) page.rescaleMs.push(performance.now() - start);
      offerNativeRun();
    }
  }

  // The canvas laid out at other device pixels than its backing store's (a CSS size that the
  // pixel ratio does not take to whole device pixels): from now on the backing store follows
  // the viewport, and the picture is put again.
  function canvasLaidOut(entry) {
    if (!keepRoom || room === null || !entry.devicePixelContentBoxSize) return;
    const css = entry.contentRect;
    const current =
      Math.abs(css.width - room.width / room.ratio) < 0.05 &&
      Math.abs(css.height - room.height / room.ratio) < 0.05;
    const size = deviceSizeOf(entry);
    if (!current || (size.width === room.width && size.height === room.height)) return;
    keepRoom = false;
    fitRoom(devicePixels);
    if (run && !run.ended) {
      run.module._crtcard_page_resize(devicePixels.width, devicePixels.height);
    }
  }

  const observer = new ResizeObserver((entries) => {
    for (const entry of entries) if (entry.target === viewport) measured(deviceSizeOf(entry));
    for (const entry of entries) if (entry.target === canvas) canvasLaidOut(entry);
  });
  for (const element of [viewport, canvas]) {
    try {
      observer.observe(element, {box: 'device-pixel-content-box'});
    } catch (error) {
      observer.observe(element);
    }
  }
  // Without devicePixelContentBoxSize, a new pixel ratio with the same CSS size (a move to
  // another screen) is seen through the resolution media query.
  function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener(
      'change',
      () => {
        const rect = viewport.getBoundingClientRect();
        measured(deviceSizeOf({contentRect: rect}));
        watchRatio();
      },
      {once: true},
    );
  }
  watchRatio();

  // Only the picture's area is ever put, a band of rows at a time: the canvas is black around
  // it, since a new backing store starts black and blank() makes it black again whenever a
  // graphics mode begins.
  function put(image, x, y) {
    context.putImageData(image, x, y);
  }

  // The record of what was put: where on the canvas, whether it was the whole picture, and
  // when it was all there. Around the whole picture the viewport is made black: a kept backing
  // store may hold an earlier picture there.
  function shown(x, y, width, height, whole) {
    if (whole && devicePixels) {
      const right = x + width;
      const bottom = y + height;
      context.fillStyle = '#000';
      context.fillRect(0, 0, devicePixels.width, y);
      context.fillRect(0, bottom, devicePixels.width, devicePixels.height - bottom);
      context.fillRect(0, y, x, height);
      context.fillRect(right, y, devicePixels.width - right, height);
    }
    page.puts.push({x, y, width, height, whole, at: performance.now()});
  }

  function blank() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  // ---- console ----

  const teletype = byId('teletype');

  // The console's text, with the cursor while the run goes on.
  function showConsole() {
    if (!run) return;
    const module = run.module;
    const text = module.UTF8ToString(module._crtcard_page_console());
    if (run.ended) {
      teletype.textContent = text;
      return;
    }
    const lines = text.split('\n');
    const row = module._crtcard_page_cursor_row();
    const column = module._crtcard_page_cursor_column();
    while (lines.length <= row) lines.push('');
    const line = Array.from(lines[row].padEnd(column + 1, ' '));
    const before = lines.slice(0, row).concat([line.slice(0, column).join('')]).join('\n');
    const cursor = document.createElement('span');
    cursor.className = 'cursor';
    cursor.textContent = line[column];
    const after = [line.slice(column + 1).join('')].concat(lines.slice(row + 1)).join('\n');
    teletype.replaceChildren(before, cursor, after);
    byId('console').scrollTop = byId('console').scrollHeight;
  }

  // ---- sound ----

  // The program's speaker comes as pieces of samples at frames counted from the run's start;
  // they are scheduled one right after the other on the audio clock, so that the notes keep
  // their lengths and join without a gap. A browser holds sound back until the page has been
  // touched: until then the pieces pass in silence, and the run's end says why.
  const sampleRate = 48000;
  const latencySeconds = 0.05;
  const sound = {
    context: null,
    baseFrame: null, // the audio clock's frame of the run's frame 0
    silenced: false, // a piece passed in silence because the browser held sound back
    // Makes the audio context where the browser lets a page start one: after the user touched
    // the page (elsewhere it would be refused, with a warning).
    start() {
      const Context = window.AudioContext || window.webkitAudioContext;
      const activated = !navigator.userActivation || navigator.userActivation.hasBeenActive;
      if (!this.context && Context && activated) {
        try {
          this.context = new Context({sampleRate});
        } catch (error) {
          this.context = null;
        }
      }
      if (this.context && this.context.state === 'suspended' && activated)
        this.context.resume().catch(() => {});
    },
    play(firstFrame, samples) {
      this.start();
      const audio = this.context;
      if (!audio || audio.state !== 'running') {
        this.silenced = true;
        return;
      }
      const rate = audio.sampleRate;
      const now = audio.currentTime * rate;
      if (this.baseFrame === null || this.baseFrame + firstFrame < now)
        this.baseFrame = Math.ceil(now + latencySeconds * rate) - firstFrame;
      const buffer = audio.createBuffer(1, samples.length, rate);
      const channel = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i++) channel[i] = samples[i] / 32768;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start((this.baseFrame + firstFrame) / rate);
    },
  };

  // ---- run ----

  let run = null; // {module, words, graphics, ended, wake, native, nativeSize}
  const coarsePointer = matchMedia('(any-pointer: coarse)');

  // Every wait says whether it is for a key in text mode; the keys are touched only when they
  // come or go, so that a wait (the clock's, each second) costs the page no style work.
  function touchKeys(show) {
    const keys = byId('touch-keys');
    const hidden = !show || !coarsePointer.matches;
    if (keys.hidden === hidden) return;
    if (!hidden && !keys.firstChild) {
      const names = [...'0123456789ABCDEFGHIJKLMNOPQRS'];
      for (const name of names.concat(['Enter', 'Escape'])) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = name === 'Escape' ? 'Esc' : name;
        if (name.length > 1) button.className = 'wide';
        button.addEventListener('click', () => keystroke(name, '', 0));
        keys.append(button);
      }
    }
    keys.hidden = hidden;
  }

  // What the program's C++ calls (page_bridge.cpp).
  function hooksFor(state) {
    return {
      wait(timeoutMs, textKey) {
        touchKeys(textKey);
        return new Promise((resolve) => {
          let timer = null;
          const done = () => {
            if (timer !== null) clearTimeout(timer);
            state.wake = null;
            resolve();
          };
          if (timeoutMs >= 0) timer = setTimeout(done, timeoutMs);
          state.wake = done;
        });
      },
      put,
      shown,
      graphics(on) {
        // The canvas is made black when a graphics mode ends, so that it is black when the
        // next one begins, and when one begins over another.
        if (!on || state.graphics) blank();
        state.graphics = on;
        document.body.classList.toggle('graphics', on);
        if (on) page.puts = [];
        touchKeys(false);
      },
      consoleChanged: showConsole,
      play: (firstFrame, samples) => sound.play(firstFrame, samples),
      sampleRate: () => sampleRate,
    };
  }

  function wake() {
    if (run && run.wake) run.wake();
  }

  // Text for a call into the program while the run waits: on the heap, since the run's own
  // stack is kept where ccall would put it, and through the export itself, since ccall would
  // take the waiting run's promise for its own.
  function heapString(module, text) {
    const bytes = new TextEncoder().encode(text);
    const at = module._malloc(bytes.length + 1);
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
    return at;
  }

  function keystroke(key, code, modifiers) {
    if (!run || run.ended) return 0;
    sound.start();
    const module = run.module;
    const keyText = heapString(module, key);
    const codeText = heapString(module, code);
    const result = module._crtcard_page_key(keyText, codeText, modifiers);
    module._free(keyText);
    module._free(codeText);
    if (result === 1) wake();
    return result;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener(
    'keydown',
    (event) => {
      if (!run || run.ended) return;
      const modifiers =
        (event.shiftKey ? 1 : 0) |
        (event.ctrlKey ? 2 : 0) |
        (event.altKey ? 4 : 0) |
        (event.metaKey ? 8 : 0);
      const result = keystroke(event.key, event.code, modifiers);
      if (result === 2) toggleFullscreen();
      if (result !== 0) event.preventDefault();
    },
    true,
  );

  canvas.addEventListener('pointerdown', (event) => {
    if (!run || run.ended || !run.graphics) return;
    event.preventDefault();
    sound.start();
    if (run.module._crtcard_page_tap() === 1) wake();
  });
  document.addEventListener('pointerdown', () => sound.start(), true);

  let pointerTimer = null;
  document.addEventListener('mousemove', () => {
    document.body.classList.add('pointer-moved');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove('pointer-moved'), 2500);
  });
  byId('fullscreen').addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullscreen();
  });

  // Under --native the card has the canvas's size at the run's start; at another size the
  // page offers a run at the new one.
  function offerNativeRun() {
    const offer = byId('native-offer');
    const at = run && run.nativeSize;
    if (!at || run.ended || !devicePixels ||
        (at.width === devicePixels.width && at.height === devicePixels.height)) {
      offer.hidden = true;
      return;
    }
    byId('native-again').textContent =
      `Run again at this screen's ${devicePixels.width}x${devicePixels.height} pixels`;
    offer.hidden = false;
  }
  byId('native-again').addEventListener('click', (event) => {
    event.stopPropagation();
    if (run) startRun(run.words);
  });

  function isNative(words) {
    const decoder = new TextDecoder();
    for (const word of words) {
      const text = decoder.decode(word);
      if (text === '--') return false;
      if (text === '--native') return true;
    }
    return false;
  }

  async function startRun(words) {
    if (run && !run.ended) {
      // The program cannot be stopped half way; the page starts afresh with the words.
      location.search = '?' + (words.length ? queryOf(words) : '--');
      return;
    }
    byId('start').hidden = true;
    byId('console').hidden = false;
    byId('ended').hidden = true;
    byId('native-offer').hidden = true;
    teletype.replaceChildren();
    sound.silenced = false;
    sound.baseFrame = null;
    // The program compiles and (but under --native, which needs the size first) starts
    // drawing while the canvas is laid out: the card shows once the canvas's size is known.
    const state = {words, graphics: false, ended: false, wake: null, module: null};
    state.module = await newProgram(hooksFor(state), (error) => {
      teletype.textContent = `crtcard cannot run in this browser: ${error.message || error}`;
    });
    const program = state.module;
    if (isNative(words)) {
      await sizeReady;
      state.nativeSize = {...devicePixels};
    }
    run = state;
    page.running = true;
    page.status = null;
    if (devicePixels) program._crtcard_page_resize(devicePixels.width, devicePixels.height);

    const argv = [new TextEncoder().encode('crtcard'), ...words];
    // The words stay on the heap for the whole run, as a process's argv does.
    const pointers = argv.map((bytes) => {
      const at = program._malloc(bytes.length + 1);
      program.HEAPU8.set(bytes, at);
      program.HEAPU8[at + bytes.length] = 0;
      return at;
    });
    const table = program._malloc(4 * (argv.length + 1));
    program.HEAP32.set(pointers.concat([0]), table >> 2);
    const status = await program.ccall('crtcard_page_run', 'number', ['number', 'number'],
                                      [argv.length, table], {async: true});
    ended(state, status);
  }

  function ended(state, status) {
    state.ended = true;
    page.running = false;
    page.status = status;
    document.body.classList.remove('graphics');
    touchKeys(false);
    byId('native-offer').hidden = true;
    showConsole();
    byId('status').textContent = `crtcard ended with status ${status}`;
    const note = byId('sound-note');
    note.hidden = !(sound.silenced && state.module._crtcard_page_asked_for_tone() === 1);
    note.textContent =
      'The melody played in silence: the browser holds sound back until the page has been ' +
      'touched. To hear it, start the run from the start page, or tap the page or press a key ' +
      'before the melody.';
    byId('ended').hidden = false;
    byId('run-again').focus();
  }

  byId('run-again').addEventListener('click', () => {
    sound.start();
    if (run) startRun(run.words);
  });
  byId('to-start').addEventListener('click', () => {
    history.pushState(null, '', location.pathname);
    showStart();
  });
  window.addEventListener('popstate', () => location.reload());

  // ---- start ----

  // The options that the page offers as controls, from the command line's own table with the
  // help lines of --help: a flag is a box to tick, a value of a few choices a list, any other
  // value a field.
  function buildOptions(controls) {
    const box = byId('options');
    if (box.firstChild) return;
    for (const line of controls.trim().split('\n')) {
      const [name, argument, help] = line.split('\t');
      const option = {name, argument: argument === '' ? null : argument, help};
      const label = document.createElement('label');
      label.className = 'option';
      let input;
      if (option.argument === null) {
        input = document.createElement('input');
        input.type = 'checkbox';
        label.append(input, ' ' + option.name);
      } else if (option.argument.includes('|')) {
        input = document.createElement('select');
        input.append(new Option('(as it is)', ''));
        for (const choice of option.argument.split('|')) input.append(new Option(choice, choice));
        label.append(option.name + ' ', input);
      } else {
        input = document.createElement('input');
        input.type = 'text';
        input.placeholder = option.argument;
        label.append(option.name + ' ', input);
      }
      input.dataset.option = option.name;
      const description = document.createElement('span');
      description.className = 'help';
      description.textContent = option.help;
      label.append(description);
      box.append(label);
    }
  }

  function chosenOptions() {
    const words = [];
    for (const input of byId('options').querySelectorAll('[data-option]')) {
      if (input.type === 'checkbox') {
        if (input.checked) words.push(input.dataset.option);
      } else if (input.value !== '') {
        words.push(input.dataset.option, input.value);
      }
    }
    return words;
  }

  function buildAdapters(listing) {
    const box = byId('adapters');
    if (box.firstChild) return;
    const adapters = new Map();
    for (const line of listing.trim().split('\n').slice(1)) {
      const [adapter, mode, , width, height, colours] = line.split('\t');
      if (!adapters.has(adapter)) adapters.set(adapter, []);
      adapters.get(adapter).push({mode, width, height, colours});
    }
    for (const [adapter, modes] of adapters) {
      const group = document.createElement('div');
      group.className = 'adapter';
      const main = document.createElement('button');
      main.type = 'button';
      main.dataset.words = adapter;
      main.textContent = adapter;
      main.title = `${adapter} in its default mode`;
      const list = document.createElement('div');
      list.className = 'modes';
      for (const {mode, width, height, colours} of modes) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.words = `${adapter} ${mode}`;
        button.textContent = `${mode} ${width}x${height}, ${colours} colours`;
        list.append(button);
      }
      group.append(main, list);
      box.append(group);
    }
  }

  let listingModule = null;

  async function showStart() {
    document.body.classList.remove('graphics');
    byId('console').hidden = true;
    byId('start').hidden = false;
    if (!listingModule) {
      listingModule = await newProgram(null, (error) => {
        byId('adapters').textContent = `crtcard cannot run in this browser: ${error.message || error}`;
      });
    }
    buildOptions(listingModule.UTF8ToString(listingModule._crtcard_page_controls()));
    buildAdapters(listingModule.UTF8ToString(listingModule._crtcard_page_listing()));
  }

  byId('start').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-words]');
    if (!button) return;
    // The click is the user's touch, which lets sound start.
    sound.start();
    if (byId('start-fullscreen').checked) toggleFullscreen();
    const choice = button.dataset.words === '' ? [] : button.dataset.words.split(' ');
    const words = chosenOptions().concat(choice);
    // No words at all is detection: the query says so with '--'.
    const query = words.length === 0 ? '--' : queryOf(words);
    history.pushState(null, '', '?' + query);
    startRun(wordsOf(query));
  });

  const query = location.search.replace(/^\?/, '');
  if (query === '') showStart();
  else startRun(wordsOf(query));
})();
