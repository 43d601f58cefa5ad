// Debian's Chromium driven by playwright-core, and the page helpers the
// tests share.
import {mkdir} from 'node:fs/promises';
import {join} from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';

let chromium;
try {
  ({chromium} = await import('playwright-core'));
} catch (error) {
  if (error.code !== 'ERR_MODULE_NOT_FOUND') throw error;
  throw new Error(
      'playwright-core is not installed for the browser tests: run "npm ci --prefix tests/e2e" ' +
      'in the project root');
}

// How long a helper waits for something to show in the page; a guard
// against hangs, not a measurement.
const kWaitLimitMs = 15_000;

// Chromium as root, headless, and quiet on the network: without the
// background-networking switches its own connections are refused here.
export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// A fresh browser context (no cookies) with the viewer's start URL loaded.
// Returns { context, page }; the context closes when the test ends.
export async function openViewer(t, browser, viewer) {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(viewer.url);
  await page.waitForLoadState('load');
  return {context, page};
}

// The page shown in the toolbar page's site frame.
export function siteFrame(page) {
  return page.frameLocator('iframe#qv-site');
}

// The text of #marker in the site frame, once it shows `expected`; throws
// with what the frame shows instead when it does not.
export async function waitForSiteMarker(page, expected) {
  const marker = siteFrame(page).locator('#marker');
  try {
    await marker.filter({hasText: expected}).waitFor({timeout: kWaitLimitMs});
  } catch {
    const shown = await siteFrame(page)
                      .locator('body')
                      .innerText({timeout: 1000})
                      .catch(() => '(no site frame)');
    throw new Error(`the site frame does not show "${expected}" but: ${shown.slice(0, 300)}`);
  }
  return marker.innerText();
}

// The first frame of `page` (the page itself or any frame inside it) that
// holds `selector`, waiting for it to appear.
export async function frameWith(page, selector) {
  const deadline = Date.now() + kWaitLimitMs;
  for (;;) {
    for (const frame of page.frames()) {
      if (await frame.$(selector).catch(() => null)) return frame;
    }
    if (Date.now() > deadline) throw new Error(`no frame of ${page.url()} holds ${selector}`);
    await sleep(100);
  }
}

// The HTML of the page and of every frame in it, for checks that something
// is nowhere in the DOM.
export async function allFramesHtml(page) {
  await page.waitForLoadState('load');
  const parts = [];
  for (const frame of page.frames()) parts.push(await frame.content().catch(() => ''));
  return parts.join('\n');
}

// Fills in the password page of a locked site (a page of the viewer's own,
// at the top of the window or in some frame of `page`) and submits it;
// throws with the answer's status when the form's request is refused.
export async function submitSitePassword(page, password) {
  const frame = await frameWith(page, 'form#qv-password-form');
  await frame.fill('input#qv-password', password);
  const answer = page.waitForResponse((response) => response.request().method() === 'POST');
  try {
    await Promise.all([frame.waitForNavigation(), frame.click('button#qv-unlock')]);
  } catch (error) {
    const response = await answer.catch(() => null);
    if (!response) throw error;
    const origin = await response.request().headerValue('origin');
    throw new Error(
        `the password form's request (Origin: ${origin}) was answered ` +
        `${response.status()}: ${error.message.split('\n')[0]}`);
  }
}

// Submits the whole site's `password` as its rightful user would: when the
// viewer answers that too many wrong passwords came just before, waits the
// seconds it names and submits again.
export async function submitSitePasswordPatiently(page, password) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    await submitSitePassword(page, password);
    let text = '';
    for (const frame of page.frames()) {
      const error = await frame.$('#qv-error').catch(() => null);
      if (error) text = await error.innerText();
    }
    const wait = /Please wait (\d+) seconds?/.exec(text);
    if (!wait) return;
    await sleep(Number(wait[1]) * 1000 + 200);
  }
  throw new Error('the viewer kept asking to wait');
}

// The toolbar's prompt for a protected page's password, once it shows.
export async function passwordPrompt(page) {
  const dialog = page.locator('#qv-password-dialog');
  await dialog.waitFor({state: 'visible', timeout: kWaitLimitMs});
  return dialog;
}

// While the toolbar's password prompt is open, its site frame holds an
// empty page of the toolbar's own instead of any page of the site: resolves
// to the protected page's path that this page keeps, once the frame holds
// it, or to null when it does not within the wait.
export async function promptVeil(page) {
  const frame = page.locator('iframe#qv-site');
  const veil = () => frame.evaluate((element) => {
    const url = element.contentDocument?.URL ?? '';
    return url.startsWith('about:blank#') ? decodeURIComponent(url.slice(12)) : null;
  });
  return settle(veil, (path) => path !== null);
}

// Types `password` into the toolbar's prompt for a protected page and sends
// it with the Unlock button; resolves to the viewer's answer to the unlock
// request, { status, text }: 200 and the page's address, or the reason shown
// in the prompt.
export async function submitPagePassword(page, password) {
  const dialog = await passwordPrompt(page);
  await dialog.locator('#qv-page-password').fill(password);
  const [response] = await Promise.all([
    page.waitForResponse((response) => new URL(response.url()).pathname === '/qv/unlock'),
    dialog.locator('#qv-page-unlock').click(),
  ]);
  return {status: response.status(), text: await response.text()};
}

// Submits a protected page's `password` as its rightful user would: when the
// viewer answers that too many wrong passwords came just before, waits the
// seconds it names and submits again. Throws when the password is refused.
export async function submitPagePasswordPatiently(page, password) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const {status, text} = await submitPagePassword(page, password);
    if (status === 200) return;
    const wait = /Please wait (\d+) seconds?/.exec(text);
    if (status !== 429 || !wait) throw new Error(`the password was refused (${status}): ${text}`);
    await sleep(Number(wait[1]) * 1000 + 200);
  }
  throw new Error('the viewer kept asking to wait');
}

// The refusal the toolbar's prompt shows under a wrong password, once it
// shows. (One wrong password in 256 passes an entry's one-byte check; the
// viewer cannot tell it from damaged data and says the page is damaged.
// Either way the page stays locked.)
export async function unlockError(page) {
  const error = page.locator('#qv-unlock-error');
  await error.waitFor({state: 'visible', timeout: kWaitLimitMs});
  return error.innerText();
}

// The origin of the site's pages, as the toolbar page of `page` names it.
export function siteOrigin(page) {
  return page.locator('body').getAttribute('data-site');
}

// The cookie header of `context` for the viewer at `origin`, for requests
// made outside the browser.
export async function cookieHeader(context, origin) {
  const cookies = await context.cookies(origin);
  return cookies.map(({name, value}) => `${name}=${value}`).join('; ');
}

// Calls `probe` until `done(value)` holds or the wait limit passes; returns
// the last value, for the caller to assert on. For state the viewer's page
// script sets up shortly after a page has loaded.
export async function settle(probe, done) {
  const deadline = Date.now() + kWaitLimitMs;
  for (;;) {
    const value = await probe();
    if (done(value) || Date.now() > deadline) return value;
    await sleep(100);
  }
}

// Keeps a picture of `page` as `name` in QUORVEX_SCREENSHOT_DIR (the build's
// screenshots: the windows as people see them, for looking at and for the
// manual); nothing when that is not set. Headless Chromium on a busy machine
// now and then has no frame to give ("Unable to capture screenshot"): it is
// asked again a little later.
export async function keepScreenshot(page, name) {
  const directory = process.env.QUORVEX_SCREENSHOT_DIR;
  if (!directory) return;
  await mkdir(directory, {recursive: true});
  for (let attempt = 1;; ++attempt) {
    try {
      await page.screenshot({path: join(directory, name)});
      return;
    } catch (error) {
      if (attempt === 3 || !/Unable to capture screenshot/.test(error.message)) throw error;
      await sleep(500);
    }
  }
}
