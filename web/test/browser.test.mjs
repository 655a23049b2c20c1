// The show's page in headless Chromium, driven by playwright-core, or with
// MOLVAREN_BROWSER=firefox in headless Firefox ESR, driven through WebDriver
// BiDi by puppeteer-core behind the few calls of playwright's page the test
// makes (firefoxPage); served by a static server of its own (python3 -m
// http.server, stopped by its pid):
// loading with progress, the start by a key or a click, the picture against
// the show's own screen and the presentation rules, the song position in
// real time with the sound running and in step with it, the keys that end
// the show and those that do not, the offer to watch again, the silent show
// without audio, the show's own end and a data set that cannot be used; a
// song of one's own dropped onto the page or named by ?song=, one that the
// show refuses, #start= and the rehearsal keys.
//
// MOLVAREN_WEB_ROOT is the folder served, one copy of the page per data set:
// show/ (the generated data set), final/ (a song that reaches the final
// picture at once and stays there; beside it short.mod, the song of short/),
// short/ (a song through every scene to the end in 2.96 s) and missing/ (one
// file missing). Screenshots go to
// MOLVAREN_TEST_OUT.
import { after, before, test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

const root = process.env.MOLVAREN_WEB_ROOT;
const out = process.env.MOLVAREN_TEST_OUT;
const browserKind = process.env.MOLVAREN_BROWSER || 'chromium';
const browserName = browserKind === 'firefox' ? 'Firefox' : 'Chromium';
// Headless Firefox on a busy machine has been seen to stop answering for up to
// 40 s at a time (a wait for the page's state ran out, and a first picture came
// 39 s after its key); its waits and the tests' limits are three times as long.
// What each test waits for and checks is the same in both browsers.
const patience = browserKind === 'firefox' ? 3 : 1;
const executablePath = browserKind === 'firefox' ? process.env.MOLVAREN_FIREFOX || '/usr/bin/firefox-esr'
  : process.env.MOLVAREN_CHROMIUM || '/usr/bin/chromium';
// A screenshot's file: Chromium's as before, Firefox's named so.
const shot = name => path.join(out, browserKind === 'chromium' ? name : `${browserKind}-${name}`);
// What the sandbox of these machines needs: no sandbox as root, no GPU, and
// no connection attempts of Chromium's own.
const chromiumFlags = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const sampleRate = 44100, tickSamples = 882, bufferSamples = 2048;
const bufferMs = 1000 * bufferSamples / sampleRate;  // 46.4 ms

let server;
let base;
let browser;

before(async () => {
  assert.ok(root && out, 'MOLVAREN_WEB_ROOT and MOLVAREN_TEST_OUT must be set');
  server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', root],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the static server did not start in 10 s')), 10000);
    server.stdout.on('data', chunk => {
      const found = /port (\d+)/.exec(chunk.toString());
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    });
    server.on('exit', status => reject(new Error(`the static server ended with status ${status}`)));
  });
  base = `http://127.0.0.1:${port}`;
  browser = await launchBrowser();
});

const launchBrowser = () => browserKind === 'firefox' ? launchFirefox()
  : chromium.launch({ executablePath, args: chromiumFlags });

// Firefox's sound can deadlock: the page asks for the output's time stamp,
// Firefox asks the sound server for its latency while holding its audio
// graph's lock, the server's thread waits for PulseAudio's lock, and
// PulseAudio's thread, holding it, waits for the graph to fill a buffer.
// The page stops answering and no page of that browser plays sound again.
// Seen in about one run in three on a loaded machine and now and then on a
// quiet one. A test that failed or ran out of time may have left the browser
// so: the next test starts with a new one (the failure stands).
let browserSuspect = false;
function test(name, options, body) {
  nodeTest(name, options, async context => {
    if (browserSuspect) {
      console.log(`a new ${browserName} for this test: the one before failed or ran out of time`);
      await closeBrowser();
      browser = await launchBrowser();
    }
    browserSuspect = true;
    await body(context);
    browserSuspect = false;
  });
}

// Closes the browser; one that does not close in 10 s is killed.
async function closeBrowser() {
  const closed = browser.close().then(() => true, () => false);
  const inTime = await Promise.race([closed, new Promise(resolve => setTimeout(() => resolve(false), 10000))]);
  if (!inTime && browser.kill) {
    browser.kill();
  }
}

// Firefox through puppeteer-core, with the part of playwright's browser
// context and page that the tests use. Sound may start without a gesture, as
// in the Chromium that playwright starts.
async function launchFirefox() {
  const firefox = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true, protocolTimeout: 120000,
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 } });
  return {
    close: () => firefox.close(),
    kill: () => firefox.process()?.kill('SIGKILL'),
    async newContext({ viewport }) {
      const pages = [];
      return {
        async newPage() {
          const page = await firefox.newPage();
          await page.setViewport(viewport);
          await page.bringToFront();  // a tab in the background draws no animation frames
          pages.push(page);
          return firefoxPage(page);
        },
        async close() {
          for (const page of pages) {
            await page.close();
          }
        },
      };
    },
  };
}

function firefoxPage(page) {
  return {
    on: (event, handler) => page.on(event, handler),
    addInitScript: (script, arg) => page.evaluateOnNewDocument(script, arg),
    goto: url => page.goto(url),
    evaluate: (script, arg) => page.evaluate(script, arg),
    waitForFunction: (script, arg, options = {}) => page.waitForFunction(script,
      { polling: 50, ...options, ...(options.timeout && { timeout: options.timeout * patience }) }, arg),
    textContent: selector => page.$eval(selector, element => element.textContent),
    click: selector => page.click(selector),
    screenshot: options => page.screenshot(options),
    waitForTimeout: ms => new Promise(resolve => setTimeout(resolve, ms)),
    mouse: page.mouse,
    keyboard: {
      // 'Control+s' as playwright writes it: the modifiers held around the
      // key; playwright's 'Space' is puppeteer's ' '.
      async press(combination) {
        const keys = combination.split('+').map(key => key === 'Space' ? ' ' : key);
        for (const key of keys.slice(0, -1)) {
          await page.keyboard.down(key);
        }
        await page.keyboard.press(keys[keys.length - 1]);
        for (const key of keys.slice(0, -1).reverse()) {
          await page.keyboard.up(key);
        }
      },
    },
  };
}

after(async () => {
  if (browser) {
    await closeBrowser();
  }
  if (server && server.exitCode === null) {
    process.kill(server.pid, 'SIGTERM');
  }
});

// Opens the page of one data set and waits until it has loaded (or failed).
// Console errors and uncaught exceptions are collected.
async function openPage(name, { silent = false, soundLateMs = 0 } = {}) {
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', message => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });
  page.on('pageerror', error => errors.push(error.message));
  if (silent) {
    await page.addInitScript(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
  }
  if (soundLateMs > 0) {
    // An audio context that stays suspended for soundLateMs, however soon it
    // is asked to resume, as Firefox's can.
    await page.addInitScript(lateMs => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(options) {
          super(options);
          super.suspend();
          this.upAt = performance.now() + lateMs;
        }
        resume() {
          const wait = Math.max(0, this.upAt - performance.now());
          return new Promise(resolve => setTimeout(resolve, wait)).then(() => super.resume());
        }
      };
    }, soundLateMs);
  }
  // A page's folder, or its address with a query or a fragment.
  await page.goto(/[?#]/.test(name) ? `${base}/${name}` : `${base}/${name}/`);
  await page.waitForFunction(() => window.molvaren && window.molvaren.state !== 'loading', null,
    { timeout: 30000 });
  return { context, page, errors };
}

const state = page => page.evaluate(() => window.molvaren.state);
const message = page => page.textContent('#message');

async function waitForPosition(page, position, timeout) {
  try {
    await page.waitForFunction(p => window.molvaren.state === 'running' && window.molvaren.show._molvaren_position() >= p,
      position, { timeout });
  } catch (error) {
    // Where the page stood instead, if it answers within 10 s.
    const stood = await Promise.race([new Promise(resolve => setTimeout(() => resolve('the page did not answer'), 10000)),
      page.evaluate(() => {
      const m = window.molvaren;
      return { state: m.state, sound: m.sound, paused: m.paused, position: m.show && m.show._molvaren_position(),
        tick: m.show && m.show._molvaren_tick(), updates: m.updates.length, buffers: m.buffers.length,
        message: document.getElementById('message').textContent, output: m.output.slice(-5) };
    }).catch(() => 'the page did not answer')]);
    throw new Error(`${error.message}, waiting for position ${position}: ${JSON.stringify(stood)}`);
  }
}

// The canvas against the show's screen, by the presentation rules written
// out here: black bars of 48 rows, each picture row twice with its pixels
// doubled, the second time at half the palette index, every index shown
// through the grey ramp level = index x gain - offset (clamped). Runs in the
// page, between two of its passes, so the canvas and the screen belong to
// the same update.
function comparePicture() {
  const show = window.molvaren.show;
  const canvas = document.getElementById('screen');
  const pixels = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
  const at = show._molvaren_shown_screen();
  const screen = show.HEAPU8.slice(at, at + 320 * 192);
  const gain = show._molvaren_palette_gain();
  const offset = show._molvaren_palette_offset();
  const level = index => Math.min(255, Math.max(0, index * gain - offset));
  let mismatches = 0, first = null, lit = 0;
  for (let y = 0; y < 480; y++) {
    for (let x = 0; x < 640; x++) {
      let expected = 0;
      if (y >= 48 && y < 432) {
        const index = screen[((y - 48) >> 1) * 320 + (x >> 1)];
        expected = level((y - 48) % 2 === 0 ? index : index >> 1);
      }
      const i = 4 * (y * 640 + x);
      const got = [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
      if (got[0] !== expected || got[1] !== expected || got[2] !== expected || got[3] !== 255) {
        mismatches++;
        first = first || { x, y, got, expected };
      }
      lit += expected > 0 ? 1 : 0;
    }
  }
  const finalPicture = screen.every((value, i) => value === (i % 320 + Math.floor(i / 320)) % 256);
  return { mismatches, first, lit: lit / (640 * 480), gain, offset, finalPicture,
    position: show._molvaren_position() };
}

// The processor time, in seconds, of the browser's processes: all that this
// test started, but for the static server.
function browserSeconds() {
  return processorSeconds(process.pid, [process.pid, server.pid]);
}

// The processor time, in seconds, of a process and its descendants, leaving
// out the processes `left` (their descendants still count).
function processorSeconds(pid, left) {
  const children = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    times.set(Number(entry), Number(fields[11]) + Number(fields[12]));  // utime + stime, in ticks
    if (!children.has(parent)) {
      children.set(parent, []);
    }
    children.get(parent).push(Number(entry));
  }
  let ticks = 0;
  const pending = [pid];
  while (pending.length > 0) {
    const next = pending.pop();
    ticks += left.includes(next) ? 0 : times.get(next) || 0;
    pending.push(...(children.get(next) || []));
  }
  return ticks / 100;  // the kernel's clock ticks (USER_HZ)
}

// For every picture, when the tick it shows began to be heard, against when
// the picture was drawn (negative: the sound came first), worked out from the
// page's logs: the play time of the buffer that carried the tick, moved onto
// the page's clock by the audio output's time stamp of that moment. `raw`
// takes each buffer's play time as the audio context reported it; `stream`
// takes the sound as the unbroken stream it is, placed by the earliest report
// (less its place in the stream) among the 32 buffers up to that one: a
// report comes late when the page was busy as the buffer was asked for.
// `made` is the same for the tick the player had made by then, which is what
// a picture following the player directly would show.
function syncOffsets(logs) {
  // The first buffer logged: 0, or the first the context asked for when its
  // sound joined late.
  const base = logs.buffers.length > 0 ? logs.buffers[0][1] / bufferSamples : 0;
  const heardAt = (tick, stamp, fromStream) => {
    const sample = tick * tickSamples;
    const n = Math.floor(sample / bufferSamples) - base;
    if (n < 0 || n >= logs.buffers.length) {
      return null;
    }
    const [playback, first] = logs.buffers[n];
    assert.equal(first, (n + base) * bufferSamples);
    let contextTime = playback + (sample - first) / sampleRate;
    if (fromStream) {
      const start = Math.min(...logs.buffers.slice(Math.max(0, n - 31), n + 1)
        .map(([reported, firstSample]) => reported - firstSample / sampleRate));
      contextTime = start + sample / sampleRate;
    }
    return stamp[0] + 1000 * (contextTime - stamp[1]);
  };
  const raw = [], stream = [], made = [];
  logs.updates.forEach(([now, tick], i) => {
    const stamp = logs.stamps[i];
    if (tick < 0 || !stamp || stamp[0] <= 0) {
      return;
    }
    const buffersMade = logs.buffers.filter(buffer => buffer[3] <= now).length;
    const madeTick = Math.floor(((base + buffersMade) * bufferSamples - 1) / tickSamples);
    const found = [heardAt(tick, stamp, false), heardAt(tick, stamp, true), heardAt(madeTick, stamp, true)];
    if (found.every(at => at !== null)) {
      raw.push(found[0] - now);
      stream.push(found[1] - now);
      made.push(found[2] - now);
    }
  });
  return { raw, stream, made };
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = q => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { count: sorted.length, min: sorted[0], p05: at(0.05), median: at(0.5), p95: at(0.95),
    max: sorted[sorted.length - 1] };
}

const ms = value => `${value.toFixed(1)} ms`;

test('the generated show plays in step with its sound, ends on Escape and plays again', { timeout: 180000 * patience },
  async () => {
    const { context, page, errors } = await openPage('show');
    assert.equal(await state(page), 'ready');
    assert.equal(await message(page), 'click or press a key to start');
    const loaded = await page.evaluate(() => ({ readyMs: window.molvaren.readyMs, bytes: window.molvaren.bytes }));
    console.log(`loaded ${(loaded.bytes / 1e6).toFixed(2)} MB (show and data) and ready to start after ` +
      `${ms(loaded.readyMs)} from a local server`);

    await page.keyboard.press('Space');
    await waitForPosition(page, 50, 20000);
    assert.equal(await page.evaluate(() => window.molvaren.sound), true, 'the audio context runs');

    // The first scene under the plain ramp, exactly as presented.
    const blur = await page.evaluate(comparePicture);
    assert.equal(blur.mismatches, 0, `canvas differs from the show's screen: ${JSON.stringify(blur.first)}`);
    assert.deepEqual([blur.gain, blur.offset], [1, 0]);
    assert.ok(blur.position < 200 && blur.lit > 0.05, `a lit picture before 200: ${JSON.stringify(blur)}`);
    await page.screenshot({ path: shot('web-scene-blur.png') });

    // The song position in real time, from the sound heard, for 3 seconds.
    const cpuStart = browserSeconds();
    const first = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
    await page.waitForTimeout(3000);
    const second = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
    const ticksPerSecond = (second[1] - first[1]) / ((second[0] - first[0]) / 1000);
    console.log(`song clock: ${ticksPerSecond.toFixed(1)} ticks a second (50 in real time)`);
    assert.ok(ticksPerSecond > 40 && ticksPerSecond < 60, `${ticksPerSecond} ticks a second`);

    // The contrast ramp from position 200.
    await waitForPosition(page, 210, 30000);
    const cpuSeconds = browserSeconds() - cpuStart;
    const wallSeconds = (await page.evaluate(() => performance.now()) - first[0]) / 1000;
    console.log(`${browserName}'s processor use while the show ran: ${(100 * cpuSeconds / wallSeconds).toFixed(1)} % ` +
      `of one core (${cpuSeconds.toFixed(2)} s over ${wallSeconds.toFixed(1)} s, all of its processes)`);
    const contrast = await page.evaluate(comparePicture);
    assert.equal(contrast.mismatches, 0, `canvas differs from the show's screen: ${JSON.stringify(contrast.first)}`);
    assert.deepEqual([contrast.gain, contrast.offset], [16, 1920]);
    await page.screenshot({ path: shot('web-scene-contrast.png') });

    // The sound runs, and the pictures follow what is heard.
    const logs = await page.evaluate(() => ({
      buffers: window.molvaren.buffers, updates: window.molvaren.updates, stamps: window.molvaren.stamps }));
    const loud = logs.buffers.filter(buffer => buffer[2] > 1000).length;
    assert.ok(loud > logs.buffers.length / 2, `${loud} of ${logs.buffers.length} buffers carry sound`);
    fs.writeFileSync(shot('web-sync-logs.json'), JSON.stringify(logs));
    const offsets = syncOffsets(logs);
    const line = (name, values) => {
      const f = summary(values);
      return `${name} median ${ms(f.median)}, 95 % from ${ms(f.p05)} to ${ms(f.p95)}, extremes ${ms(f.min)} ` +
        `and ${ms(f.max)}`;
    };
    console.log(`when the tick a picture shows began to be heard, against when the picture was drawn, over ` +
      `${offsets.stream.length} pictures:\n  ${line('the sound as one stream:', offsets.stream)}` +
      `\n  ${line('each buffer as reported:', offsets.raw)}` +
      `\n  ${line('the tick made by then, for comparison:', offsets.made)}`);
    assert.ok(offsets.stream.length > 100, `${offsets.stream.length} pictures measured`);
    const within = offsets.stream.filter(offset => Math.abs(offset) <= bufferMs).length;
    assert.ok(within >= 0.95 * offsets.stream.length,
      `only ${within} of ${offsets.stream.length} pictures within one buffer of the sound`);

    // Escape ends the show; the page offers to watch it again, and the sound stops.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.molvaren.state === 'ready', null, { timeout: 5000 });
    assert.match(await message(page), /watch it again/);
    const buffersAtEnd = await page.evaluate(() => window.molvaren.buffers.length);
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.molvaren.buffers.length), buffersAtEnd, 'no sound after the end');

    // Again from the start.
    await page.keyboard.press('Enter');
    await waitForPosition(page, 0, 10000);
    await page.waitForTimeout(1000);
    const again = await page.evaluate(() => window.molvaren.show._molvaren_position());
    assert.ok(again >= 0 && again < 100, `the second run is at ${again} after a second`);

    assert.deepEqual(errors, []);
    await context.close();
  });

test('a click starts the show; the final picture is exact; other keys and fullscreen leave it running; ' +
  'a click ends it', { timeout: 60000 * patience }, async () => {
  const { context, page, errors } = await openPage('final');
  await page.mouse.click(650, 500);
  await waitForPosition(page, 2400, 10000);
  const picture = await page.evaluate(comparePicture);
  assert.ok(picture.finalPicture, 'the screen shown holds the final picture');
  assert.equal(picture.mismatches, 0, `canvas differs: ${JSON.stringify(picture.first)}`);

  for (const key of ['a', 'Enter', 'Space', 'F4']) {
    await page.keyboard.press(key);
  }
  // The fullscreen button is out of the picture while the show plays, and
  // comes back when the mouse moves.
  const buttonShown = () => page.evaluate(() => {
    const style = getComputedStyle(document.getElementById('fullscreen'));
    return style.pointerEvents !== 'none' && style.opacity !== '0';
  });
  await page.waitForTimeout(600);  // its fade
  assert.equal(await buttonShown(), false, 'the fullscreen button shows while the show plays');
  await page.mouse.move(600, 400);
  await page.mouse.move(620, 420);
  await page.waitForFunction(() => !document.getElementById('fullscreen').classList.contains('idle'), null,
    { timeout: 5000 });
  assert.equal(await buttonShown(), true, 'a mouse move does not bring the fullscreen button back');
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  await page.mouse.move(600, 400);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await page.waitForTimeout(300);
  assert.equal(await state(page), 'running', 'other keys and the fullscreen button leave the show running');

  await page.mouse.click(650, 500);
  await page.waitForFunction(() => window.molvaren.state !== 'running', null, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await context.close();
});

test('an audio context that comes up late: the show plays on the timer, then the sound joins in step',
  { timeout: 60000 * patience }, async () => {
    const lateMs = 2500;
    const { context, page, errors } = await openPage('final', { soundLateMs: lateMs });
    await page.keyboard.press('Space');
    await waitForPosition(page, 0, 10000);
    assert.equal(await page.evaluate(() => window.molvaren.sound), false, 'no sound before the context runs');
    await page.waitForFunction(() => window.molvaren.sound === true, null, { timeout: 10000 });
    const joined = await page.evaluate(() => ({ ms: window.molvaren.soundJoinedMs, at: window.molvaren.soundJoinedAt }));
    console.log(`the sound joined ${ms(joined.ms)} after the start, from sample ${joined.at[0]}, tick ${joined.at[1]} ` +
      'shown');
    assert.ok(joined.ms >= lateMs - 100 && joined.ms < lateMs + 2000, `joined after ${joined.ms} ms`);
    // It goes on from where the timer had got to: the tick shown, give or
    // take the buffer the timer had made ahead of it.
    const joinTick = joined.at[0] / tickSamples;
    assert.ok(joinTick >= joined.at[1] && joinTick <= joined.at[1] + 2 * bufferSamples / tickSamples,
      `the sound joins at tick ${joinTick}, the picture showed ${joined.at[1]}`);
    await page.waitForTimeout(3000);
    const logs = await page.evaluate(() => ({
      buffers: window.molvaren.buffers, updates: window.molvaren.updates, stamps: window.molvaren.stamps }));
    assert.equal(logs.buffers[0][1], joined.at[0], 'the first buffer the context asked for');
    assert.ok(logs.buffers.some(buffer => buffer[2] > 0), 'the joined sound is silent');
    const offsets = syncOffsets(logs);
    assert.ok(offsets.stream.length > 50, `${offsets.stream.length} pictures measured after the join`);
    const within = offsets.stream.filter(offset => Math.abs(offset) <= bufferMs).length;
    assert.ok(within >= 0.95 * offsets.stream.length,
      `only ${within} of ${offsets.stream.length} pictures within one buffer of the sound after the join`);
    assert.deepEqual(errors, []);
    await context.close();
  });

test('without audio the show plays silently on the timer clock', { timeout: 60000 * patience }, async () => {
  const { context, page, errors } = await openPage('final', { silent: true });
  // Escape and the browser's shortcuts say no to the start; another key starts.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+s');
  await page.waitForTimeout(300);
  assert.equal(await state(page), 'ready');
  await page.keyboard.press('x');
  await waitForPosition(page, 0, 10000);
  assert.equal(await page.evaluate(() => window.molvaren.sound), false);
  const first = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
  await page.waitForTimeout(2000);
  const second = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
  const ticksPerSecond = (second[1] - first[1]) / ((second[0] - first[0]) / 1000);
  assert.ok(ticksPerSecond > 40 && ticksPerSecond < 60, `${ticksPerSecond} ticks a second`);
  const picture = await page.evaluate(comparePicture);
  assert.ok(picture.finalPicture && picture.mismatches === 0, JSON.stringify(picture.first));
  assert.deepEqual(errors, []);
  await context.close();
});

test('the show ends by itself after its last scene and offers to play again', { timeout: 60000 * patience }, async () => {
  const { context, page, errors } = await openPage('short');
  await page.keyboard.press('Space');
  const started = await page.evaluate(() => performance.now());
  await page.waitForFunction(() => window.molvaren.state === 'ready', null, { timeout: 15000 });
  const ended = await page.evaluate(() => performance.now());
  assert.ok(ended - started > 2960, `ended after ${ended - started} ms, before the song reached its end`);
  assert.ok(await page.evaluate(() => window.molvaren.show._molvaren_position()) >= 2548);
  assert.match(await message(page), /The show has ended/);
  // The closing picture stays under the offer to watch again.
  const picture = await page.evaluate(comparePicture);
  assert.ok(picture.finalPicture, 'the screen shown last holds the final picture');
  assert.equal(picture.mismatches, 0, `the canvas under "watch again": ${JSON.stringify(picture.first)}`);
  assert.ok(picture.lit > 0.5, `the canvas under "watch again" is ${100 * (1 - picture.lit)} % black`);
  assert.deepEqual(errors, []);
  await context.close();
});

// The slow line is Chromium's network emulation.
test('the page stays responsive while it loads, with a bar that only moves forward',
  { timeout: 60000 * patience, skip: browserKind !== 'chromium' && 'the slow line needs Chromium\'s network emulation' },
  async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    // Every animation frame of the page while it loads: its time, the message
    // and the bar's width.
    await page.addInitScript(() => {
      window.loadingLog = [];
      const record = () => {
        const message = document.getElementById('message');
        const bar = document.querySelector('#progress > div');
        if (message && bar) {
          window.loadingLog.push([performance.now(), message.textContent, parseFloat(bar.style.width) || 0]);
        }
        if (!window.molvaren || window.molvaren.state === 'loading') {
          requestAnimationFrame(record);
        }
      };
      requestAnimationFrame(record);
    });
    // About two seconds for the show and its data, as over a slow line.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 20, downloadThroughput: 1.6e6, uploadThroughput: -1 });
    await page.goto(`${base}/show/`);
    await page.waitForFunction(() => window.molvaren && window.molvaren.state !== 'loading', null, { timeout: 30000 });
    assert.equal(await state(page), 'ready');
    const { log, bytes } = await page.evaluate(() => ({ log: window.loadingLog, bytes: window.molvaren.bytes }));

    const counted = log.map(([, text, width]) => [/([\d.]+) of ([\d.]+) MB/.exec(text), width])
      .filter(([found]) => found !== null)
      .map(([found, width]) => [Number(found[1]), Number(found[2]), width]);
    assert.ok(counted.length > 10, `${counted.length} frames showed the bytes loaded`);
    const totals = new Set(counted.map(([, total]) => total));
    assert.deepEqual([...totals], [Number((bytes / 1e6).toFixed(1))], 'one total, the bytes fetched');
    for (let i = 1; i < counted.length; i++) {
      assert.ok(counted[i][0] >= counted[i - 1][0] && counted[i][2] >= counted[i - 1][2],
        `the bar went back: ${JSON.stringify(counted.slice(i - 1, i + 1))}`);
    }
    // The page painted the bar at many stages of the loading: it was not held up.
    const widths = new Set(counted.map(([, , width]) => width));
    assert.ok(widths.size >= 5, `the bar took only the widths ${[...widths]}`);
    const gaps = log.slice(1).map(([at], i) => at - log[i][0]);
    const loadingMs = log[log.length - 1][0] - log[0][0];
    console.log(`loading over a 1.6 MB/s line: ${ms(loadingMs)} in ${log.length} frames, ` +
      `the longest between two frames ${ms(Math.max(...gaps))}`);
    assert.ok(loadingMs > 1000, `${loadingMs} ms: the line was not slowed`);
    assert.deepEqual(errors, []);
    await context.close();
  });

test('a data set with a file missing is refused with the reason', { timeout: 60000 * patience }, async () => {
  const { context, page } = await openPage('missing');
  assert.equal(await state(page), 'failed');
  const text = await message(page);
  assert.match(text, /Problem loading datas/);
  assert.match(text, /data\/paa\.raw: missing/);
  await context.close();
});

// Opens the page of `name` for `body`, and closes it whatever happens, so
// that a failure leaves no show playing beside the next test's.
async function onPage(name, body) {
  const { context, page, errors } = await openPage(name);
  try {
    await body(page, errors);
  } finally {
    await context.close().catch(() => {});
  }
}

// A module dropped onto the page, as a file dragged from the desktop: a
// drop event on the page whose data holds the file.
async function dropModule(page, name, bytes) {
  await page.evaluate(([fileName, data]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], fileName));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, [...bytes]]);
}

// Every request the page makes from now on.
function requestsOf(page) {
  const urls = [];
  page.on('request', request => urls.push(request.url()));
  return urls;
}

const shortSong = () => fs.readFileSync(path.join(root, 'short', 'data', 'tehas2.mod'));

test('a dropped module plays in the show, and nothing leaves the page', { timeout: 60000 * patience }, async () => {
  await onPage('final', async (page, errors) => {
    const requests = requestsOf(page);
    await dropModule(page, 'my song.mod', shortSong());
    await page.waitForFunction(() => window.molvaren.state === 'ready', null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.molvaren.song), 'my song.mod');
    assert.match(await message(page), /Your song: my song\.mod\nclick or press a key to start$/);
    await page.keyboard.press('Enter');
    // The short song goes through every scene and ends the show in 2.96 s;
    // the final data set's own song would stay at 2400 for two minutes.
    await page.waitForFunction(() => window.molvaren.state === 'ready', null, { timeout: 15000 });
    const positions = await page.evaluate(() => window.molvaren.updates.map(update => update[2]));
    assert.ok(positions.some(position => position >= 800 && position < 2400), `positions ${positions.slice(0, 20)}...`);
    assert.ok(positions[positions.length - 1] >= 2548, `the last picture at ${positions[positions.length - 1]}`);
    assert.match(await message(page), /The show has ended/);
    assert.deepEqual(requests, [], 'the page asked the network for something');
    assert.deepEqual(errors, []);
  });
});

test('a module the show cannot play is refused with the reason, on the page', { timeout: 60000 * patience }, async () => {
  await onPage('final', async (page, errors) => {
    // Cut short inside its patterns.
    await dropModule(page, 'cut.mod', shortSong().subarray(0, 1500));
    await page.waitForFunction(() => window.molvaren.refused !== null && window.molvaren.state === 'ready', null,
      { timeout: 10000 });
    const text = await message(page);
    assert.match(text, /^cut\.mod cannot be played:\ncut\.mod: \S.*\n/);
    const reason = /\ncut\.mod: (.*)\n/.exec(text)[1];
    console.log(`refused on the page: "cut.mod: ${reason}"`);
    // The short module is 1,084 bytes of header, two patterns of 1,024 and 32 of sample.
    assert.match(reason, /^1500 bytes where 3164 are needed/);
    assert.equal(await page.evaluate(() => document.getElementById('overlay').hidden), false);
    // The final data set's song ends after two minutes: the show's warning of it comes with the offer.
    assert.match(text, new RegExp('\n\n(warning: the song never reaches .*\n)?Drop another module, or click or ' +
      'press a key to watch the show with its own song$'));
    assert.equal(await page.evaluate(() => window.molvaren.song), null);
    // The data set's own song is offered again.
    await page.keyboard.press('Enter');
    await waitForPosition(page, 2400, 10000);
    assert.deepEqual(errors, []);
  });
});

test('?song= takes a module from the page\'s own folder, and only from there', { timeout: 60000 * patience }, async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  try {
    await songFromTheFolder(await context.newPage());
  } finally {
    await context.close().catch(() => {});
  }
});

async function songFromTheFolder(page) {
  const plain = /a song is named by a plain file name in the page's folder/;
  for (const [name, reason] of [['../show/data/tehas2.mod', plain], ['data%2Ftehas2.mod', plain],
    ['..', plain], ['none.mod', /\?song=none\.mod: the page's folder has no such file/]]) {
    await page.goto(`${base}/final/?song=${name}`);
    await page.waitForFunction(() => window.molvaren && window.molvaren.state === 'failed', null, { timeout: 20000 });
    assert.match(await message(page), reason, name);
  }
  await page.goto(`${base}/final/?song=short.mod`);
  await page.waitForFunction(() => window.molvaren && window.molvaren.state === 'ready', null, { timeout: 20000 });
  assert.match(await message(page), /Your song: short\.mod/);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.molvaren.state === 'ready', null, { timeout: 15000 });
  const last = await page.evaluate(() => window.molvaren.show._molvaren_position());
  assert.ok(last >= 2548, `the short song's show ended at ${last}`);
}

// The first picture of a start part way, checked against the show's screen,
// and the time from loading the page to it.
async function startAt(page, start) {
  assert.equal(await state(page), 'ready', await message(page));
  assert.match(await message(page), new RegExp(`start at ${start}$`));
  const clicked = await page.evaluate(() => performance.now());
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.molvaren.firstPictureMs !== null, null, { timeout: 10000 });
  const figures = await page.evaluate(() => {
    const m = window.molvaren;
    return { readyMs: m.readyMs, aheadMs: m.aheadMs, firstPictureMs: m.firstPictureMs, first: m.updates[0],
      title: document.title };
  });
  const picture = await page.evaluate(comparePicture);
  return { clicked, figures, picture };
}

test('#start= starts the show there, drawn at once', { timeout: 120000 * patience }, async () => {
  for (const start of ['24', '16:8']) {
    await onPage(`show/#start=${start}`, async (page, errors) => {
      const { clicked, figures, picture } = await startAt(page, start);
      const [order, row = 0] = start.split(':').map(Number);
      const firstPosition = figures.first[2];
      assert.ok(Math.floor(firstPosition / 100) === order && firstPosition % 100 >= row &&
        firstPosition % 100 < row + 8, `the first picture shows ${firstPosition}`);
      assert.equal(picture.mismatches, 0, `canvas differs from the show's screen: ${JSON.stringify(picture.first)}`);
      assert.match(figures.title, new RegExp(`order ${order}, row \\d+, scene \\d+ of 10`));
      console.log(`#start=${start}: page loaded and run ahead to ${firstPosition} ${ms(figures.readyMs)} after the ` +
        `page was opened (the run ahead ${ms(figures.aheadMs)}); first picture ` +
        `${ms(figures.firstPictureMs - clicked)} after the key`);
      // It goes on from there.
      await waitForPosition(page, firstPosition + 4, 10000);
      assert.deepEqual(errors, []);
    });
  }
  await onPage('show/#start=26', async page => {
    assert.equal(await state(page), 'failed');
    assert.match(await message(page), /#start=26:0: the show never gets there; .* no further than position 2548/);
  });
});

test('Space pauses picture and sound; Right and Left jump between scene ranges', { timeout: 120000 * patience }, async () => {
  await onPage('show', async (page, errors) => {
    await page.keyboard.press('Enter');
    await waitForPosition(page, 20, 20000);
    const tickNow = () => page.evaluate(() => window.molvaren.show._molvaren_tick());
    await page.keyboard.press('Space');
    await page.waitForTimeout(200);
    const held = await page.evaluate(() => [window.molvaren.paused, window.molvaren.show._molvaren_tick(),
      window.molvaren.buffers.length, document.title]);
    assert.equal(held[0], true);
    assert.match(held[3], /paused, scene 1 of 10/);
    await page.waitForTimeout(1000);
    assert.equal(await tickNow(), held[1], 'the picture moved on while paused');
    assert.equal(await page.evaluate(() => window.molvaren.buffers.length), held[2], 'sound was made while paused');
    // Going on: the song takes up at the tick it held (once the audio
    // context runs again, which takes Firefox a moment), then in real time.
    const resumed = await page.evaluate(() => performance.now());
    await page.keyboard.press('Space');
    await page.waitForFunction(t => window.molvaren.show._molvaren_tick() > t, held[1], { timeout: 5000 });
    const first = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
    assert.ok(first[1] <= held[1] + 10, `going on from tick ${held[1]}, the song was at ${first[1]}`);
    // Firefox's context may give a tick or two, then hold a moment more before it runs.
    await page.waitForFunction(t => window.molvaren.show._molvaren_tick() > t + 10, first[1], { timeout: 5000 });
    const steady = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
    await page.waitForTimeout(1000);
    const second = await page.evaluate(() => [performance.now(), window.molvaren.show._molvaren_tick()]);
    const ticksPerSecond = (second[1] - steady[1]) / ((second[0] - steady[0]) / 1000);
    console.log(`paused at tick ${held[1]}; going on, tick ${first[1]} after ${ms(first[0] - resumed)}, ` +
      `tick ${steady[1]} after ${ms(steady[0] - resumed)}, then ${ticksPerSecond.toFixed(1)} ticks a second`);
    assert.ok(ticksPerSecond > 40 && ticksPerSecond < 60, `${ticksPerSecond} ticks a second after going on`);

    const positionNow = () => page.evaluate(() => window.molvaren.show._molvaren_position());
    await page.keyboard.press('ArrowRight');
    const right = await positionNow();
    assert.ok(right >= 348 && right < 352, `Right from the first scene went to ${right}`);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const twice = await positionNow();
    assert.ok(twice >= 600 && twice < 604, `Right twice more went to ${twice}`);
    assert.match(await page.evaluate(() => document.title), /order 6, row \d, scene 4 of 10/);
    const picture = await page.evaluate(comparePicture);
    assert.equal(picture.mismatches, 0, `canvas differs from the show's screen: ${JSON.stringify(picture.first)}`);
    await page.keyboard.press('ArrowLeft');
    const left = await positionNow();
    assert.ok(left >= 400 && left < 404, `Left went to ${left}`);
    await waitForPosition(page, left + 4, 10000);
    assert.equal(await state(page), 'running');
    assert.deepEqual(errors, []);
  });
});
