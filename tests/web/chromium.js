// Debian's Chromium, headless, started by puppeteer-core with a fresh profile, and the page's
// own server on a free loopback port: what the browser test and the measurements share.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn} = require('child_process');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.CUPFALL_CHROMIUM || '/usr/bin/chromium';

/// Serves `folder` with app/web/serve.py; resolves to {url, server, reports} once it listens.
function startServer(serveScript, folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [serveScript, folder, '--port', '0', '--quiet'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    const reports = [];
    let buffered = '';
    server.stdout.on('data', (chunk) => {
      buffered += chunk;
      let newline;
      while ((newline = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, newline);
        buffered = buffered.slice(newline + 1);
        const serving = line.match(/^serving Cupfall at (\S+)/);
        if (serving) resolve({url: serving[1], server, reports});
        if (line.startsWith('access report: ')) reports.push(line.slice(15));
      }
    });
    server.on('exit', (code) => reject(new Error(`the page server stopped (${code})`)));
  });
}

async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cupfall-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
                '--autoplay-policy=user-gesture-required', `--user-data-dir=${profile}`];
  // Chromium refuses to start as root with its sandbox; only then is it left out.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: 'new', args,
                                          userDataDir: profile});
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

/// Waits until `test(status)` holds for the page's status, at most `seconds`.
async function waitForStatus(page, test, seconds, what) {
  const start = Date.now();
  for (;;) {
    const status = await page.evaluate(() => (window.Module && Module.cupfallStatus) || null);
    if (status && test(status)) return status;
    if (Date.now() - start > seconds * 1000)
      throw new Error(`${what}: not within ${seconds} s (status ${JSON.stringify(status)})`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

module.exports = {startServer, launchBrowser, waitForStatus};
