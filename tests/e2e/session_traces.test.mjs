// What a session on a site with passwords leaves on disk: the compiled
// program is run as a user runs it, starting its own browser window (a
// stand-in "chromium" on its PATH runs Debian's Chromium headless with a
// DevTools port, which the test drives); once the window has closed and the
// program has ended, neither the browser's profile nor the viewer's folders
// (nor the home and temporary folders it ran with) may hold the title or the
// text of a page that was under a password.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import {chmod, mkdir, readdir, readFile, writeFile} from 'node:fs/promises';
import net from 'node:net';
import {join} from 'node:path';
import {describe, test} from 'node:test';
import {setTimeout as sleep} from 'node:timers/promises';
import {chromium} from 'playwright-core';

import {siteFrame, submitPagePassword, waitForSiteMarker} from './support/browser.mjs';
import {basePrefs, buildSite, fixtureSiteWith, title} from './support/site.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {traces} from './support/traces.mjs';

// Guards against hangs, not measurements: the browser's DevTools port
// coming up, and the program ending once its window has gone (it waits a
// few seconds for another window).
const kBrowserLimitMs = 30_000;
const kEndLimitMs = 45_000;

// A page whose title and text carry markers that only it holds.
const titleMarker = 'Ledger zq7kx3 of the night watch';
const textMarker = 'Lamp room entry wv52jd: the spare key hangs by the seaward door';
const ledgerPage = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${titleMarker}</title></head>
<body><h1 id="marker">${textMarker}</h1></body></html>
`;
const startPage = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Night watch</title></head>
<body><h1 id="marker">Night watch</h1><p><a id="to-ledger" href="ledger.html">Ledger</a></p>
</body></html>
`;

// A TCP port of the loopback address that nothing listens on now.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Writes the stand-in "chromium" into `bin`: it records its arguments and
// its process id (kept by exec), then runs Debian's Chromium headless, as
// root, with DevTools on `port`, and the arguments the viewer gave.
async function writeBrowserStandIn(bin, port) {
  const script = `#!/bin/sh
printf '%s\\n' "$@" > '${join(bin, 'arguments.txt')}'
echo $$ > '${join(bin, 'browser.pid')}'
exec /usr/bin/chromium --no-sandbox --headless=new --remote-debugging-port=${port} \\
  --disable-gpu --disable-background-networking --disable-component-update --disable-sync "$@"
`;
  await writeFile(join(bin, 'chromium'), script);
  await chmod(join(bin, 'chromium'), 0o755);
}

// Connects to the browser's DevTools port once it is up.
async function connectToBrowser(port) {
  const deadline = Date.now() + kBrowserLimitMs;
  for (;;) {
    try {
      return await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    } catch (error) {
      if (Date.now() > deadline) throw new Error(`no browser on DevTools port ${port}: ${error}`);
      await sleep(200);
    }
  }
}

// The window's page once it shows an address of the viewer's.
async function viewerPage(browser) {
  const deadline = Date.now() + kBrowserLimitMs;
  for (;;) {
    for (const context of browser.contexts()) {
      for (const page of context.pages()) {
        if (/^http:\/\/127\.\d+\.\d+\.\d+:\d+\//.test(page.url())) return page;
      }
    }
    if (Date.now() > deadline) throw new Error('the browser shows no page of the viewer');
    await sleep(100);
  }
}

// True while the stand-in browser that listens for DevTools on `port` runs
// as process `pid` (a process id is used again once its process is gone).
async function browserRuns(pid, port) {
  const command = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
  return command.split('\0').includes(`--remote-debugging-port=${port}`);
}

// Runs `exe` as a user runs it, without --no-browser, with the stand-in
// browser first on its PATH and folders of its own for its state, runtime,
// home and temporary files (under `folders`). Resolves once the window
// shows a page of the viewer's, to { page, given, closeWindow, ended }:
// `given` the browser's arguments; closeWindow() closes the window and ends
// the browser as its user does, and resolves once the browser has ended;
// ended() resolves to how the program ended, once it has ended by itself or
// was given SIGTERM after kEndLimitMs ({ code, signal, stderr, waitedInVain }).
// Whatever happens, neither outlives the test.
async function runWithBrowser(t, exe, folders) {
  const port = await freePort();
  await writeBrowserStandIn(folders.bin, port);
  const viewer = spawn(exe, [], {
    env: {
      ...process.env,
      PATH: `${folders.bin}:${process.env.PATH}`,
      XDG_STATE_HOME: folders.state,
      XDG_RUNTIME_DIR: folders.runtime,
      HOME: folders.home,
      XDG_CONFIG_HOME: join(folders.home, '.config'),
      XDG_CACHE_HOME: join(folders.home, '.cache'),
      XDG_DATA_HOME: join(folders.home, '.local', 'share'),
      TMPDIR: folders.tmp,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  viewer.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));
  const exited = once(viewer, 'exit');
  let browserPid = 0;
  t.after(async () => {
    viewer.kill('SIGKILL');
    // Its helper processes end with it.
    if (browserPid && (await browserRuns(browserPid, port))) process.kill(browserPid, 'SIGKILL');
  });
  // The stand-in writes its process id before the browser starts.
  const deadline = Date.now() + kBrowserLimitMs;
  while (!browserPid) {
    browserPid = Number(await readFile(join(folders.bin, 'browser.pid'), 'utf8').catch(() => 0));
    if (Date.now() > deadline) throw new Error(`the program started no browser: ${stderr}`);
    if (!browserPid) await sleep(100);
  }
  const browser = await connectToBrowser(port);
  const page = await viewerPage(browser);
  const given = (await readFile(join(folders.bin, 'arguments.txt'), 'utf8')).split('\n');
  const closeWindow = async () => {
    await page.close({runBeforeUnload: false});
    // Closing a browser connected to over DevTools only disconnects from it.
    const session = await browser.newBrowserCDPSession();
    await session.send('Browser.close').catch(() => {});
    const deadline = Date.now() + kBrowserLimitMs;
    while (await browserRuns(browserPid, port)) {
      if (Date.now() > deadline) throw new Error('the browser did not end');
      await sleep(100);
    }
  };
  const ended = async () => {
    let waitedInVain = false;
    const timer = setTimeout(() => {
      waitedInVain = true;
      viewer.kill('SIGTERM');
    }, kEndLimitMs);
    const [code, signal] = await exited;
    clearTimeout(timer);
    return {code, signal, stderr, waitedInVain};
  };
  return {page, given, closeWindow, ended};
}

// The private folders of the viewer's under `runtime`.
const privateFolders = async (runtime) =>
    (await readdir(runtime)).filter((name) => name.startsWith('quorvex-viewer-'));

// The sites: locked as a whole, or with the markers' page protected. Each
// `opens` the page with the markers in the window's `page`.
const cases = [
  {
    name: 'a site with a whole-site password',
    locks: {sitePassword: 'slack water'},
    opens: async (page) => {
      await page.locator('input#qv-password').fill('slack water');
      await Promise.all([page.waitForNavigation(), page.locator('button#qv-unlock').click()]);
      await waitForSiteMarker(page, 'Night watch');
      await siteFrame(page).locator('a#to-ledger').click();
    },
  },
  {
    name: 'a site with a protected page',
    locks: {protect: {'ledger.html': 'slack water'}},
    opens: async (page) => {
      await waitForSiteMarker(page, 'Night watch');
      await siteFrame(page).locator('a#to-ledger').click();
      assert.equal((await submitPagePassword(page, 'slack water')).status, 200);
    },
  },
];

describe('a session', {timeout: 180_000}, () => {
  for (const {name, locks, opens} of cases) {
    test(`on ${name} leaves no title or text of it on disk`, async (t) => {
      const root = await tempDir(t);
      const folders = {};
      for (const folder of ['bin', 'state', 'runtime', 'home', 'tmp']) {
        folders[folder] = join(root, folder);
        await mkdir(folders[folder], {mode: 0o700});
      }
      const site = await fixtureSiteWith(t, {'index.html': startPage, 'ledger.html': ledgerPage});
      const prefs = [...basePrefs(), 'AllowFavorites=1', 'AllowFind=1'];
      const exe = await buildSite(t, {site, ...locks, prefs});
      const {page, given, closeWindow, ended} = await runWithBrowser(t, exe, folders);

      // The window was started on the private start page, in a profile of
      // the run's private folder that keeps nothing.
      const [privateFolder] = await privateFolders(folders.runtime);
      assert.ok(privateFolder, 'no private folder under XDG_RUNTIME_DIR');
      const privatePath = join(folders.runtime, privateFolder);
      assert.ok(given.includes(`--app=file://${privatePath}/start.html`), given.join(' '));
      assert.ok(given.includes(`--user-data-dir=${privatePath}/profile`), given.join(' '));
      assert.ok(given.includes('--incognito'), given.join(' '));

      // The page with the markers, kept as a favourite.
      await opens(page);
      assert.equal(await waitForSiteMarker(page, textMarker), textMarker);
      assert.equal(await page.title(), `${titleMarker} \u2013 ${title}`);
      // The start page has done its work and is gone.
      assert.equal((await readdir(privatePath)).includes('start.html'), false);
      await page.locator('#qv-bookmark').click();
      await page.locator('#qv-favourites-empty').waitFor();
      await page.locator('#qv-favourite-add').click();
      await page.locator('#qv-favourite-list .qv-favourite-open').waitFor();

      // The window closes, the browser ends, and so does the program.
      await closeWindow();
      const end = await ended();
      assert.equal(end.waitedInVain, false, 'the program went on after its window had closed');
      assert.deepEqual([end.code, end.signal], [0, null], end.stderr);

      // The private folder went with the run; nothing anywhere holds the
      // page's title or text.
      assert.deepEqual(await privateFolders(folders.runtime), []);
      const found = await traces(
          [folders.state, folders.runtime, folders.home, folders.tmp, privatePath],
          [titleMarker, 'zq7kx3', textMarker, 'wv52jd']);
      assert.deepEqual(found, []);
    });
  }
});
