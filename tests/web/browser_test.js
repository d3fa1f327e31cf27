// The browser build in a real browser: Debian's Chromium, headless, loads the page from a
// loopback server and is played by touch as a phone would be.
//   node browser_test.js PAGE_FOLDER SERVE_SCRIPT GOLDEN_PNG [--update-golden]
// Fails on any console error or page error, and when a step does not happen in its time.
'use strict';
const fs = require('fs');
const {decodePng, differingShare} = require('./png');
const {startServer, launchBrowser, waitForStatus} = require('./chromium');

const [pageFolder, serveScript, goldenPath] = process.argv.slice(2);
const updateGolden = process.argv.includes('--update-golden') || !!process.env.CUPFALL_UPDATE_GOLDEN;
// A phone's portrait screen; the golden picture is taken at this size.
const VIEWPORT = {width: 405, height: 720, deviceScaleFactor: 1, isMobile: true, hasTouch: true};
// Pixels that may differ from the golden picture (by more than 40 in a channel): balls settle
// in the cup by the browser's frame times, and anti-aliasing varies at edges.
const GOLDEN_TOLERANCE = 0.03;

let failures = 0, passes = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  ok ? ++passes : ++failures;
}

async function openPage(browser, url, errors) {
  const page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

async function touchDrag(page, from, to, steps) {
  const session = await page.target().createCDPSession();
  const touch = (type, x, y) => session.send('Input.dispatchTouchEvent',
      {type, touchPoints: type === 'touchEnd' ? [] : [{x, y, id: 1}]});
  await touch('touchStart', from.x, from.y);
  for (let i = 1; i <= steps; ++i) {
    await touch('touchMove', from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    await new Promise((r) => setTimeout(r, 16));
  }
  await touch('touchEnd', to.x, to.y);
  await session.detach();
}

async function main() {
  const {url, server, reports} = await startServer(serveScript, pageFolder);
  const {browser, close} = await launchBrowser();
  const errors = [];
  try {
    // 1. The page loads, draws with WebGL2 and shows the stage waiting for the player.
    let page = await openPage(browser, `${url}?seed=3`, errors);
    const ready = await waitForStatus(page, (s) => s.inGame && s.phase === 'ready', 30,
                                      'the first stage shows');
    check(ready.width === VIEWPORT.width && ready.height === VIEWPORT.height,
          `the canvas fills the screen at the device pixel ratio (${ready.width}x${ready.height})`);
    const webgl2 = await page.evaluate(() => document.getElementById('canvas').getContext('webgl2') !== null);
    check(webgl2, 'the canvas draws through a WebGL2 context');
    await new Promise((r) => setTimeout(r, 2500));  // the cup fills and becomes ready

    // 2. The picture matches the golden one.
    const shot = decodePng(await page.screenshot({type: 'png'}));
    if (updateGolden || !fs.existsSync(goldenPath)) {
      fs.writeFileSync(goldenPath, await page.screenshot({type: 'png'}));
      console.log(`wrote ${goldenPath}`);
    } else {
      const share = differingShare(shot, decodePng(fs.readFileSync(goldenPath)), 40);
      check(share <= GOLDEN_TOLERANCE,
            `the screen matches the golden picture (${(share * 100).toFixed(2)} % of pixels differ, ` +
            `${GOLDEN_TOLERANCE * 100} % allowed)`);
    }

    // 3. A touch drag moves the cup and tips it on release.
    const before = await waitForStatus(page, () => true, 1, 'status');
    await touchDrag(page, {x: 200, y: 420}, {x: 290, y: 420}, 12);
    const tipped = await waitForStatus(page, (s) => s.phase === 'pouring', 10,
                                       'the cup tips after the drag');
    check(tipped.cupX !== before.cupX, `the touch drag moved the cup (x ${before.cupX.toFixed(2)} -> ${tipped.cupX.toFixed(2)})`);

    // 4. A tap switches the balls' colour (the first tap of stage 1 also ends the colour
    //    lesson, which stands the game still until then).
    const colour = (await waitForStatus(page, () => true, 1, 'status')).firstColour;
    let switched = null, taps = 0;
    for (; taps < 8 && !switched; ++taps) {
      await new Promise((r) => setTimeout(r, 1000));
      await page.touchscreen.tap(200, 300);
      switched = await waitForStatus(page, (s) => s.firstColour !== colour, 1, 'colour').catch(() => null);
    }
    if (!switched) await page.screenshot({path: 'colour-tap-failed.png'});
    check(!!switched, `a tap switched the colour (after ${taps} taps)`);
    await page.close();

    // 5. The bot clears a stage; the saved stage number reaches the browser's storage.
    page = await openPage(browser, `${url}?autoplay&seed=5`, errors);
    const start = await waitForStatus(page, (s) => s.inGame, 30, 'the autoplay page starts');
    const cleared = await waitForStatus(page, (s) => s.cleared >= 1 && s.savedStage > start.savedStage,
                                        180, 'the bot clears a stage and the next one is saved');
    check(true, `the bot cleared stage ${start.savedStage + 1}; saved stage number ${cleared.savedStage}`);
    await page.waitForFunction((n) => (Module.cupfallStorage || {}).synced >= 1, {timeout: 10000});

    // 6. After a reload the progress is kept.
    await page.goto(`${url}?seed=3`, {waitUntil: 'load'});
    const reloaded = await waitForStatus(page, (s) => s.inGame, 30, 'the reloaded page starts');
    check(reloaded.savedStage === cleared.savedStage,
          `after a reload the saved stage number is still ${reloaded.savedStage}`);
    check(reports.length >= 1, `the access report reached the page's server (${reports.length})`);
    await page.close();
  } finally {
    await close();
    server.kill();
  }
  for (const e of errors) check(false, e);
  if (errors.length === 0) check(true, 'no console error and no page error');
  console.log(`${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(`FAIL ${error.stack || error}`);
  process.exit(1);
});
