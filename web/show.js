// The show's page. It loads the show (molvaren.wasm through molvaren.js) and
// the eleven data files with a progress bar, waits for a click or a key
// (browsers play sound only after one), then runs one pass of the show per
// animation frame and feeds the audio context from the show's own fill
// routine. Escape, a click or the last scene end the show; the page then
// offers to watch it again, with a fresh instance of the show.
//
// A module dropped onto the page, chosen with "Your song…" or named by
// ?song=NAME (a file of the page's own folder) replaces the data set's; the
// show checks it and says on the page why it cannot play it. #start=ORDER
// (or ORDER:ROW) starts the show there: it runs ahead, unseen and unheard,
// while the page gets ready. Space pauses, Left and Right jump to the
// previous and the next scene range. Nothing leaves the browser.
'use strict';

(() => {
  const width = 640, height = 480;  // the show's window
  const sampleRate = 44100, bufferSamples = 2048;  // the show's sound, one buffer (46.4 ms)
  // The bits of molvaren_frame's result (web_show.hpp).
  const frameRunning = 1, frameNewPicture = 2;
  // A context that does not run by then: the show starts on the timer clock,
  // and the sound joins whenever the context comes up.
  const soundStartLimitMs = 1000;
  const restartGuardMs = 300;      // the click that ended the show does not start it again
  const buttonShownMs = 2000;      // the fullscreen button, shown by a mouse move while the show plays
  const logLimit = 20000;          // entries kept in each of the logs below
  const staleStampMs = 250;        // an audio output time stamp older than this is not relied on

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const message = document.getElementById('message');
  const progress = document.getElementById('progress');
  const fullscreenButton = document.getElementById('fullscreen');
  const songButton = document.getElementById('song');
  const songFile = document.getElementById('song-file');
  const hint = document.getElementById('hint');
  const caption = document.title;
  const screen = canvas.getContext('2d', { alpha: false });
  const image = screen.createImageData(width, height);

  // The page's state and what the show did, for the page's tests and for the
  // curious (window.molvaren in the browser's console).
  const molvaren = window.molvaren = {
    state: 'loading',  // loading, ready, starting, running, ended, failed
    sound: false,      // the running show is heard (otherwise it plays on the timer clock)
    startedMs: null,   // when the key or click started the running show, on the page's clock
    soundJoinedMs: null,  // how long after that key or click its sound joined, when the context came up late
    soundJoinedAt: null,  // [first sample the context was asked for, tick shown] at that join
    readyMs: null,     // when the page was first ready to start, on the page's clock
    bytes: 0,          // the show and its data, as fetched
    output: [],        // what the show wrote on standard output and standard error
    buffers: [],       // [playback time, first sample, peak, page time] of every buffer of sound made
    updates: [],       // [page time, tick, song position, heard time] of every new picture
    stamps: [],        // [page time, context time] of the sound heard (null without), at every new picture
    show: null,        // the running show's module
    song: null,        // the name of the module of one's own that replaces the data set's
    start: null,       // where #start asked the show to start
    notes: [],         // what the show said of its song or its start when it got ready (a warning)
    refused: null,     // why the latest song of one's own was refused
    aheadMs: null,     // how long the latest run ahead to the start took
    firstPictureMs: null,  // when the running show's first picture was presented, on the page's clock
    paused: false,
    rehearsing: false, // the page's title follows the show (a song of one's own, a start or a rehearsal key)
  };

  let wasmModule = null;
  let dataFiles = [];  // [name, bytes] of the files that were found
  let nextShow = null;  // a promise of a loaded show, ready to start
  let audio = null;     // the page's one audio context, made at the first start
  let soundNode = null;
  let soundContext = null;  // the context the running show may be heard through
  let song = null;      // [name, bytes] of the module of one's own, or null for the data set's

  function say(text, bar) {
    message.textContent = text;
    progress.hidden = bar === undefined;
    if (bar !== undefined) {
      progress.firstElementChild.style.width = `${Math.round(100 * Math.min(bar, 1))}%`;
    }
  }

  function log(list, entry) {
    if (list.length < logLimit) {
      list.push(entry);
    }
  }

  function fail(text) {
    molvaren.state = 'failed';
    say(text);
    overlay.hidden = false;
    overlay.style.cursor = 'default';
  }

  // --- Loading ---------------------------------------------------------------

  // `sized`: the total is known (the show and the sizes of all the data
  // files); before that the bar stays at its start, so that it only moves
  // forward.
  const loading = { expected: 0, loaded: 0, sized: false };

  function showLoading() {
    if (!loading.sized) {
      say('Loading the show…', 0);
      return;
    }
    const mb = bytes => (bytes / 1e6).toFixed(1);
    say(`Loading the show: ${mb(loading.loaded)} of ${mb(loading.expected)} MB`,
        loading.expected > 0 ? loading.loaded / loading.expected : 0);
  }

  // The size of `url` as the server gives it, without its body; 0 when it
  // does not say.
  async function sizeOf(url) {
    try {
      const response = await fetch(url, { method: 'HEAD' });
      return response.ok ? Number(response.headers.get('Content-Length')) || 0 : 0;
    } catch {
      return 0;
    }
  }

  // The body of `url`, counted into the progress as it arrives; null when the
  // server has no such file. `announced`: the bytes already counted into the
  // expected total for it.
  async function fetchBytes(url, announced = 0) {
    const response = await fetch(url);
    if (response.status === 404) {
      loading.expected -= announced;
      return null;
    }
    if (!response.ok) {
      throw new Error(`${url}: ${response.status} ${response.statusText}`);
    }
    const length = Number(response.headers.get('Content-Length')) || 0;
    loading.expected += length - announced;
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        break;
      }
      chunks.push(value);
      received += value.length;
      loading.loaded += value.length;
      showLoading();
    }
    loading.expected += received - length;  // a server that gave no length, or a compressed one
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    molvaren.bytes += received;
    return bytes;
  }

  // A new instance of the show, from the module compiled once.
  function instantiate() {
    return createMolvaren({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasmModule, imports).then(instance => receive(instance, wasmModule));
        return {};
      },
      print: text => { molvaren.output.push(text); console.log(text); },
      printErr: text => { molvaren.output.push(text); console.warn(text); },
    });
  }

  // A fresh show with the data files in its data/ folder, loaded and ready to
  // start; rejected with what the show said when it cannot use them.
  // With a song of one's own the show reads it in place of the data set's
  // module, from the show's own folder under its own name, so that what the
  // show says of it names it so; with #start it runs ahead to the start.
  async function prepareShow() {
    const show = await instantiate();
    show.FS.mkdir('/data');
    for (const [name, bytes] of dataFiles) {
      show.FS.writeFile(`/data/${name}`, bytes);
    }
    const said = molvaren.output.length;
    const saidSince = () => molvaren.output.slice(said).join('\n');
    let songPath = '';
    if (song !== null) {
      songPath = show.FS.analyzePath(`/${song[0]}`).exists ? `/song/${song[0]}` : song[0];
      if (songPath !== song[0]) {
        show.FS.mkdir('/song');
      }
      show.FS.writeFile(songPath.startsWith('/') ? songPath : `/${songPath}`, song[1]);
    }
    if (show.ccall('molvaren_load_song', 'number', ['string'], [songPath]) !== 0) {
      throw new Error(saidSince());
    }
    const start = startAsked();
    molvaren.start = start;
    molvaren.aheadMs = null;
    if (start !== null) {
      const began = performance.now();
      if (show.ccall('molvaren_run_ahead', 'number', ['string'], [start]) !== 0) {
        throw new Error(saidSince());
      }
      molvaren.aheadMs = performance.now() - began;
    }
    molvaren.notes = molvaren.output.slice(said);
    return show;
  }

  // #start=ORDER or #start=ORDER:ROW in the address, or null.
  function startAsked() {
    const found = /(?:^#|&)start=([^&]*)/.exec(location.hash);
    if (!found) {
      return null;
    }
    try {
      return decodeURIComponent(found[1]);
    } catch {
      return found[1];  // not percent-encoded text: the show says what is wrong with it as it is
    }
  }

  // ?song=NAME: a plain file name in the page's own folder, or null.
  function songAsked() {
    return new URLSearchParams(location.search).get('song');
  }

  async function load() {
    showLoading();
    const wasm = await fetchBytes('molvaren.wasm');
    if (wasm === null) {
      throw new Error('molvaren.wasm is missing from the page\'s folder');
    }
    wasmModule = await WebAssembly.compile(wasm);
    const first = await instantiate();
    const names = [];
    for (let i = 0; i < first._molvaren_data_file_count(); i++) {
      names.push(first.UTF8ToString(first._molvaren_data_file_name(i)));
    }
    // The sizes first, so that the bar moves only forward while the browser
    // fetches a few files at a time.
    const sizes = await Promise.all(names.map(name => sizeOf(`data/${name}`)));
    loading.expected += sizes.reduce((sum, size) => sum + size, 0);
    loading.sized = true;
    showLoading();
    const files = await Promise.all(names.map((name, i) => fetchBytes(`data/${name}`, sizes[i])));
    dataFiles = names.map((name, i) => [name, files[i]]).filter(([, bytes]) => bytes !== null);
    const named = songAsked();
    if (named !== null) {
      // Only a file beside the page: no folder, no way out of it.
      if (named === '' || /[/\\]/.test(named) || named.includes('..')) {
        throw new Error(`?song=${named}: a song is named by a plain file name in the page's folder ` +
          '(no "/", "\\" or "..")');
      }
      const bytes = await fetchBytes(encodeURIComponent(named));
      if (bytes === null) {
        throw new Error(`?song=${named}: the page's folder has no such file`);
      }
      song = [named, bytes];
      molvaren.song = named;
      molvaren.rehearsing = true;
    }
    if (startAsked() !== null) {
      molvaren.rehearsing = true;
      say(`Running the show ahead to ${startAsked()}…`);
      await new Promise(resolve => setTimeout(resolve, 0));
    }
    nextShow = prepareShow();
    await nextShow;
    molvaren.readyMs = performance.now();
    offerStart();
  }

  // The offer to start, with the song's name and what the show said of it.
  function offerStart(before = '', ask = null) {
    const lines = [before];
    if (song !== null) {
      lines.push(`Your song: ${song[0]}`);
    }
    lines.push(...molvaren.notes.map(note => note.replace(/^molvaren: /, '')));
    const start = startAsked() !== null ? `start at ${startAsked()}` : 'start';
    lines.push(ask || `click or press a key to ${start}`);
    offer(lines.filter(line => line !== '').join('\n'));
  }

  // --- Picture ---------------------------------------------------------------

  function present(show) {
    const at = show._molvaren_pixels();
    image.data.set(show.HEAPU8.subarray(at, at + width * height * 4));
    screen.putImageData(image, 0, 0);
  }

  // The largest whole multiple of the window's size in device pixels that
  // fits the page; a page smaller than the window gets it scaled down.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(window.innerWidth * ratio / width, window.innerHeight * ratio / height);
    const scale = fits >= 1 ? Math.floor(fits) : fits;
    canvas.style.width = `${width * scale / ratio}px`;
    canvas.style.height = `${height * scale / ratio}px`;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // --- Sound -----------------------------------------------------------------

  // The page's audio context at the show's rate, made (or woken) within the
  // user's gesture; null when the browser has none to give.
  function openSound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return null;
    }
    try {
      audio = audio || new Context({ sampleRate, latencyHint: 'interactive' });
    } catch (error) {
      console.info(`No sound: ${error.message}`);
      return null;
    }
    if (audio.sampleRate !== sampleRate || !audio.createScriptProcessor) {
      return null;
    }
    audio.resume().catch(() => {});
    return audio;
  }

  async function soundRuns(context) {
    const deadline = performance.now() + soundStartLimitMs;
    while (context.state !== 'running' && performance.now() < deadline) {
      await new Promise(resolve => setTimeout(resolve, 20));
    }
    return context.state === 'running';
  }

  // The time of the sound heard now, on the audio context's clock: the
  // context's own stamp of what its output plays, carried forward to `now`.
  function heardTime(now) {
    if (!molvaren.sound) {
      return now / 1000;
    }
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    // A stamp from before a pause is not carried forward over it.
    if (stamp && stamp.performanceTime > 0 && now - stamp.performanceTime < staleStampMs) {
      return stamp.contextTime + (now - stamp.performanceTime) / 1000;
    }
    return audio.currentTime - (audio.outputLatency || audio.baseLatency || 0);
  }

  // The context asks for a buffer at a time, on this page's thread; the show
  // fills it and remembers when it will be heard.
  function connectSound(show, firstSample = 0) {
    const node = audio.createScriptProcessor(bufferSamples, 0, 1);
    node.onaudioprocess = event => {
      const at = show._molvaren_audio_fill(event.playbackTime) >> 1;
      const samples = show.HEAP16;
      const out = event.outputBuffer.getChannelData(0);
      let peak = 0;
      for (let i = 0; i < bufferSamples; i++) {
        const sample = samples[at + i];
        out[i] = sample / 32768;
        peak = Math.max(peak, Math.abs(sample));
      }
      log(molvaren.buffers, [event.playbackTime, firstSample, peak, performance.now()]);
      firstSample += bufferSamples;
    };
    node.connect(audio.destination);
    return node;
  }

  function closeSound() {
    if (soundNode) {
      soundNode.onaudioprocess = null;
      soundNode.disconnect();
      soundNode = null;
    }
    if (audio && audio.state === 'running') {
      audio.suspend().catch(() => {});
    }
  }

  // --- The show --------------------------------------------------------------

  function offer(text) {
    molvaren.state = 'ready';
    say(text);
    hint.hidden = false;
    overlay.hidden = false;
  }

  async function start(event) {
    event.preventDefault();
    molvaren.state = 'starting';
    molvaren.startedMs = performance.now();
    overlay.hidden = true;
    const context = openSound();
    let show;
    try {
      show = await nextShow;
    } catch (error) {
      fail(error.message);
      return;
    }
    soundContext = context;
    const heard = context !== null && await soundRuns(context);
    if (!heard) {
      console.info(context ? 'No sound yet: the show plays on a timer until the audio context runs.'
        : 'No sound: the show plays silently on a timer.');
    }
    Object.assign(molvaren, { show, sound: heard, buffers: [], updates: [], stamps: [], soundJoinedMs: null,
      soundJoinedAt: null, firstPictureMs: null, paused: false });
    present(show);  // black, as the window opens; the closing picture of a show before stays until now
    const now = performance.now();
    // Started part way, the show draws its first picture at once.
    const result = show._molvaren_start(heard ? 1 : 0, now, heardTime(now));
    if (result & frameNewPicture) {
      pictureDrawn(show, now, heardTime(now));
    }
    if (heard) {
      soundNode = connectSound(show);
    }
    stage.classList.add('running');
    fullscreenButton.classList.add('idle');
    songButton.classList.add('idle');
    molvaren.state = 'running';
    requestAnimationFrame(pass);
  }

  function pictureDrawn(show, now, heard) {
    present(show);
    if (molvaren.firstPictureMs === null) {
      molvaren.firstPictureMs = performance.now();
    }
    log(molvaren.updates, [now, show._molvaren_tick(), show._molvaren_position(), heard]);
    // One entry per picture, null while the show plays on the timer.
    const stamp = molvaren.sound && audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    log(molvaren.stamps, stamp && [stamp.performanceTime, stamp.contextTime]);
    showWhere(show);
  }

  // While rehearsing, the page's title says where the show is, as the
  // desktop window's does with --rehearse.
  function showWhere(show) {
    if (molvaren.rehearsing) {
      const title = show.UTF8ToString(show._molvaren_title());
      if (document.title !== title) {
        document.title = title;
      }
    }
  }

  function pass() {
    if (molvaren.state !== 'running') {
      return;
    }
    const show = molvaren.show;
    const now = performance.now();
    if (!molvaren.sound && !molvaren.paused && soundContext && soundContext.state === 'running') {
      joinSound(show, now);
    }
    const heard = heardTime(now);
    const result = show._molvaren_frame(now, heard);
    if (result & frameNewPicture) {
      pictureDrawn(show, now, heard);
    }
    if (result & frameRunning) {
      requestAnimationFrame(pass);
    } else {
      finish();
    }
  }

  // The audio context came up after the show started on the timer: from now
  // on it asks for the sound, which goes on from where the timer got to.
  function joinSound(show, now) {
    const timerNow = heardTime(now);
    molvaren.sound = true;
    const firstSample = show._molvaren_join_sound(timerNow, heardTime(now));
    if (firstSample < 0) {
      molvaren.sound = false;
      return;
    }
    soundNode = connectSound(show, firstSample);
    molvaren.soundJoinedMs = now - molvaren.startedMs;
    molvaren.soundJoinedAt = [firstSample, show._molvaren_tick()];
    console.info(`The sound joined ${Math.round(molvaren.soundJoinedMs)} ms after the start.`);
  }

  function finish() {
    molvaren.state = 'ended';
    molvaren.paused = false;
    closeSound();
    stage.classList.remove('running');
    fullscreenButton.classList.remove('idle');
    songButton.classList.remove('idle');
    document.title = caption;
    nextShow = prepareShow();
    nextShow.catch(() => {});  // a failure is reported when the next start awaits it
    setTimeout(() => {
      if (molvaren.state === 'ended') {
        offer('The show has ended.\nclick or press a key to watch it again');
      }
    }, restartGuardMs);
  }

  // --- Rehearsing ------------------------------------------------------------

  // Space: picture, clock and sound hold together; the audio context is
  // suspended, so that its clock, which places the sound, holds too.
  function togglePause() {
    const show = molvaren.show;
    const now = performance.now();
    const paused = show._molvaren_pause(now, heardTime(now));
    if (paused < 0) {
      return;
    }
    molvaren.paused = paused === 1;
    molvaren.rehearsing = true;
    if (molvaren.sound) {
      (molvaren.paused ? audio.suspend() : audio.resume()).catch(() => {});
    }
    showWhere(show);
  }

  // Left and Right: the show starts afresh and runs ahead to the previous or
  // the next scene range, and goes on from there.
  function jump(step) {
    const show = molvaren.show;
    const now = performance.now();
    const said = molvaren.output.length;
    const result = show._molvaren_jump(step, now, heardTime(now));
    molvaren.rehearsing = true;
    if (result >= 0) {
      pictureDrawn(show, now, heardTime(now));
    }
    if (molvaren.output.length > said) {
      note(molvaren.output.slice(said).join('\n').replace(/^molvaren: /, ''));
    }
  }

  // A few seconds of text over the running show.
  let noteTimer = null;
  function note(text) {
    say(text);
    hint.hidden = true;
    overlay.hidden = false;
    overlay.style.pointerEvents = 'none';
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => {
      if (molvaren.state === 'running') {
        overlay.hidden = true;
      }
      overlay.style.pointerEvents = '';
    }, 3000);
  }

  // --- A song of one's own ---------------------------------------------------

  // The song replaces the data set's for every show from now on; one that
  // the show refuses is named with the reason, and the data set's own song
  // is offered again.
  async function useSong(name, bytes) {
    if (!['ready', 'running', 'ended', 'failed'].includes(molvaren.state) || dataFiles.length === 0) {
      return;
    }
    if (molvaren.state === 'running') {
      molvaren.show._molvaren_key_down(1);
      molvaren.show._molvaren_frame(performance.now(), heardTime(performance.now()));
      molvaren.state = 'ended';
      closeSound();
      stage.classList.remove('running');
      fullscreenButton.classList.remove('idle');
      songButton.classList.remove('idle');
      document.title = caption;
    }
    molvaren.state = 'loading';
    molvaren.refused = null;
    song = [name, bytes];
    molvaren.song = name;
    molvaren.rehearsing = true;
    say(`Checking ${name}…`);
    overlay.hidden = false;
    nextShow = prepareShow();
    try {
      await nextShow;
      offerStart();
      return;
    } catch (error) {
      molvaren.refused = error.message;
    }
    // The show's own line for a data set it cannot use says nothing more here.
    const reason = molvaren.refused.split('\n').filter(line => line !== 'Problem loading datas').join('\n');
    const refusal = `${name} cannot be played:\n${reason.replace(/^molvaren: /gm, '')}`;
    song = null;
    molvaren.song = null;
    nextShow = prepareShow();
    try {
      await nextShow;
      offerStart(`${refusal}\n`, 'Drop another module, or click or press a key to watch the show with its own song');
    } catch (error) {
      fail(`${refusal}\n\n${error.message}`);
    }
  }

  async function useFile(file) {
    if (file) {
      useSong(file.name, new Uint8Array(await file.arrayBuffer()));
    }
  }

  // --- Input -----------------------------------------------------------------

  // Keys that do not start the show: Escape (which says no, or leaves
  // fullscreen), modifiers on their own and the browser's own shortcuts.
  function startsShow(event) {
    return event.key !== 'Escape' && !['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'].includes(event.key) &&
      !event.ctrlKey && !event.metaKey && !event.altKey;
  }

  window.addEventListener('keydown', event => {
    if (event.repeat) {
      return;  // a held key presses once, as on the desktop
    }
    if (event.key === 'f' || event.key === 'F') {
      toggleFullscreen();  // F at the start also starts the show, in fullscreen
    }
    if (molvaren.state === 'ready') {
      if (startsShow(event)) {
        start(event);
      }
      return;
    }
    if (molvaren.state === 'running') {
      if (event.key === ' ') {
        event.preventDefault();
        togglePause();
      } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
        event.preventDefault();
        jump(event.key === 'ArrowRight' ? 1 : -1);
      } else {
        molvaren.show._molvaren_key_down(event.key === 'Escape' ? 1 : 0);
      }
    }
  });
  overlay.addEventListener('mousedown', event => {
    if (molvaren.state === 'ready') {
      start(event);
    }
  });
  stage.addEventListener('mousedown', event => {
    if (molvaren.state === 'running') {
      event.preventDefault();
      molvaren.show._molvaren_button_down();
    }
  });
  stage.addEventListener('contextmenu', event => event.preventDefault());
  let buttonTimer = null;
  window.addEventListener('mousemove', () => {
    if (molvaren.state !== 'running') {
      return;
    }
    fullscreenButton.classList.remove('idle');
    clearTimeout(buttonTimer);
    songButton.classList.remove('idle');
    buttonTimer = setTimeout(() => {
      if (molvaren.state === 'running') {
        fullscreenButton.classList.add('idle');
        songButton.classList.add('idle');
      }
    }, buttonShownMs);
  });
  fullscreenButton.addEventListener('click', toggleFullscreen);
  songButton.addEventListener('click', () => {
    songButton.blur();
    songFile.click();
  });
  songFile.addEventListener('change', () => {
    useFile(songFile.files[0]);
    songFile.value = '';
  });
  window.addEventListener('dragover', event => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    useFile(event.dataTransfer && event.dataTransfer.files[0]);
  });
  // A new #start for the show to come.
  window.addEventListener('hashchange', () => {
    if (molvaren.state === 'ready') {
      molvaren.rehearsing = molvaren.rehearsing || startAsked() !== null;
      molvaren.state = 'loading';
      say(`Running the show ahead to ${startAsked()}…`);
      nextShow = prepareShow();
      nextShow.then(() => offerStart(), error => fail(error.message));
    }
  });
  window.addEventListener('resize', fit);
  fit();

  load().catch(error => fail(`The show could not be loaded.\n${error.message}`));
})();
