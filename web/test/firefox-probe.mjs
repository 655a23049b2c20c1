// Starts the show's page N times in Firefox (WebDriver BiDi through
// puppeteer-core) and measures, for each start, how long until its sound
// runs, and the pictures drawn per second over the next seconds.
// usage: node test/firefox-probe.mjs URL [STARTS]
import puppeteer from 'puppeteer-core';

const url = process.argv[2];
const starts = Number(process.argv[3] || 10);
const browser = await puppeteer.launch({
  defaultViewport: { width: 1300, height: 1000 },
  protocolTimeout: 120000,
  browser: 'firefox', executablePath: process.env.MOLVAREN_FIREFOX || '/usr/bin/firefox-esr', headless: true,
  extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 },
});
const results = [];
for (let i = 0; i < starts; i++) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.molvaren && window.molvaren.state === 'ready', { timeout: 30000, polling: 50 });
  await page.bringToFront();
  const clickedAt = await page.evaluate(() => performance.now());
  await page.mouse.click(400, 300);  // on the offer to start
  const running = await page.waitForFunction(() => window.molvaren.state === 'running', { timeout: 10000, polling: 50 })
    .then(() => true, () => false);
  if (!running) {
    console.log(`start ${i + 1}: the show did not start (state ${await page.evaluate(() => window.molvaren.state)})`);
    results.push({ untilSound: null, perSecond: 0 });
    await page.close();
    continue;
  }
  await page.waitForFunction(() => window.molvaren.buffers.length > 0, { timeout: 15000, polling: 50 }).catch(() => {});
  const sound = await page.evaluate(() => ({ sound: window.molvaren.sound, joined: window.molvaren.soundJoinedMs,
    started: window.molvaren.startedMs, first: window.molvaren.buffers.length ? window.molvaren.buffers[0][3] : null,
    updates: window.molvaren.updates.length }));
  const u0 = await page.evaluate(() => [performance.now(), window.molvaren.updates.length]);
  await new Promise(resolve => setTimeout(resolve, 5000));
  const u1 = await page.evaluate(() => [performance.now(), window.molvaren.updates.length]);
  const perSecond = (u1[1] - u0[1]) / ((u1[0] - u0[0]) / 1000);
  // The first buffer of sound asked for, from the click (a page without
  // soundJoinedMs, from before the sound could join late, reads the same).
  const untilSound = sound.sound && sound.first !== null ? sound.first - clickedAt : null;
  sound.joined = sound.joined ?? null;
  results.push({ untilSound, perSecond });
  console.log(`start ${i + 1}: sound ${untilSound !== null ? `after ${untilSound.toFixed(0)} ms` : 'never'}` +
    `${sound.joined !== null ? ' (joined late)' : ''}, ${perSecond.toFixed(1)} updates a second`);
  await page.close();
}
await browser.close();
const times = results.map(r => r.untilSound).filter(t => t !== null).sort((a, b) => a - b);
console.log(`sound in ${times.length} of ${starts} starts; until it started: ${times.map(t => t.toFixed(0)).join(', ')} ms`);
console.log(`updates a second: ${results.map(r => r.perSecond.toFixed(1)).join(', ')}`);
