// Measures the page in headless Chromium: frames per second with N balls in play at a phone's
// portrait sizes, the time from navigation to the first frame, and the bytes the page loads.
//   node measure.js PAGE_FOLDER SERVE_SCRIPT [SECONDS]
'use strict';
const {startServer, launchBrowser, waitForStatus} = require('./chromium');

const [pageFolder, serveScript, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg || 5);
const SIZES = [{width: 405, height: 720}, {width: 1080, height: 1920}];
const BALLS = [500, 2000];

async function fps(browser, url, size, balls) {
  const page = await browser.newPage();
  await page.setViewport({...size, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
  await page.goto(`${url}?autoplay&seed=4&hold=${balls}`, {waitUntil: 'load'});
  await waitForStatus(page, (s) => s.inGame && s.ballsInPlay > 0 && s.phase !== 'ready', 60, 'the pour');
  // Until the rain of balls holds the count.
  const held = await page.evaluate(async (balls) => {
    const start = performance.now();
    for (;;) {
      const active = Module.cupfallStatus.frames;
      await new Promise((r) => setTimeout(r, 250));
      if (performance.now() - start > 20000) return false;
      if (Module.cupfallStatus.heldBalls >= balls * 0.95 || performance.now() - start > 8000) return active;
    }
  }, balls);
  const result = await page.evaluate(async (seconds) => {
    const f0 = Module.cupfallStatus.frames, t0 = performance.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    return {frames: Module.cupfallStatus.frames - f0, ms: performance.now() - t0,
            held: Module.cupfallStatus.heldBalls};
  }, SECONDS);
  await page.close();
  return {...result, fps: result.frames * 1000 / result.ms, warm: held};
}

async function firstFrame(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 405, height: 720, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
  let bytes = {};
  page.on('response', async (response) => {
    const name = new URL(response.url()).pathname.split('/').pop() || 'index.html';
    try { bytes[name] = (await response.buffer()).length; } catch (e) { /* a redirect */ }
  });
  await page.goto(`${url}?seed=3&no-offline`, {waitUntil: 'load'});
  const status = await waitForStatus(page, (s) => s.firstFrameAt > 0, 60, 'the first frame');
  await page.close();
  return {firstFrameMs: status.firstFrameAt, bytes};
}

async function main() {
  const {url, server} = await startServer(serveScript, pageFolder);
  const {browser, close} = await launchBrowser();
  try {
    for (let i = 0; i < 3; ++i) {
      const f = await firstFrame(browser, url);
      console.log(`first frame ${f.firstFrameMs.toFixed(0)} ms after navigation; bytes ${JSON.stringify(f.bytes)}`);
    }
    for (const size of SIZES) {
      for (const balls of BALLS) {
        const r = await fps(browser, url, size, balls);
        console.log(`${size.width}x${size.height}, ${balls} balls asked (${r.held} in play): ` +
                    `${r.fps.toFixed(1)} fps over ${(r.ms / 1000).toFixed(1)} s`);
      }
    }
  } finally {
    await close();
    server.kill();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
