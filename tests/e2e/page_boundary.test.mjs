// The boundary between the site's pages and the viewer's toolbar, tried by
// a hostile page of the site (fixtures/hostile/attempts.js): it may neither
// script the toolbar's window, nor read what is typed into the toolbar's
// password prompt, nor call the viewer's actions, nor open an address
// outside without a click of the user's, nor read a protected page whose
// password the user gave. Addresses the viewer opens go to a stand-in
// xdg-open that records them.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {setTimeout as sleep} from 'node:timers/promises';
import {fileURLToPath} from 'node:url';

import {
  launchBrowser,
  passwordPrompt,
  promptVeil,
  settle,
  siteFrame,
  siteOrigin,
  submitPagePassword,
  unlockError,
  waitForSiteMarker,
} from './support/browser.mjs';
import {standInOpener} from './support/opener.mjs';
import {basePrefs, buildSite, fixtureSiteWith, markers} from './support/site.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {traces} from './support/traces.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const hostileFiles = fileURLToPath(new URL('fixtures/hostile/', import.meta.url));
const secretPassword = 'lamp oil';
// The viewer's actions, each a POST to the UI's origin.
const actionPaths = ['/qv/open', '/qv/search', '/qv/favourites', '/qv/unlock', '/qv/heartbeat'];

// How long an effect of a refused attempt is waited for before it counts as
// none: the opener is started before the viewer answers, so a little
// slack for the stand-in to write its record.
const kEffectWaitMs = 500;

// The fixture site with the hostile page as its start page, every action
// the toolbar has on, a link button to an address outside, and secret.html
// protected.
async function hostileSite(t) {
  const files = {};
  for (const name of ['attempts.html', 'attempts.js'])
    files[name] = await readFile(join(hostileFiles, name));
  return buildSite(t, {
    site: await fixtureSiteWith(t, files),
    prefs: [
      ...basePrefs({startPage: 'attempts.html'}),
      ...['AllowHome', 'AllowFind', 'AllowFavorites', 'AllowSearch'].map((flag) => `${flag}=1`),
      'Link1=Harbour web site\thttps://example.org/harbour',
    ],
    protect: {'secret.html': secretPassword},
  });
}

// A request of the hostile page that tells a group of attempts is over.
const attemptsDone = (page, group) =>
    page.waitForRequest((request) => request.url().endsWith(`/site/attempts-done/${group}`));

// Runs the hostile site with a stand-in opener and a state folder of its
// own, in a fresh browser context; resolves once the hostile page, shown in
// the frame, has made its attempts at load, with nothing done to the page or
// the toolbar meanwhile (a click, or a script the test runs in either, counts
// for the browser as the user's doing). asked() lists the requests for one
// of the viewer's actions that a frame of the site made, each with the
// status the viewer answered, as the browser's network log has it
// ("blocked" when the browser sent none).
async function startHostile(t) {
  const opener = await standInOpener(t);
  const stateHome = await tempDir(t);
  const viewer = await startViewer(t, await hostileSite(t), {stateHome, env: opener.env});
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  // The site's origin is the same site as the toolbar's (one address, other
  // ports): its frames share the page's process and network log.
  const log = await context.newCDPSession(page);
  const {frameTree} = await log.send('Page.getFrameTree');
  const requests = new Map();
  const statuses = new Map();
  log.on('Network.requestWillBeSent', ({requestId, request, frameId}) => {
    const url = new URL(request.url);
    if (url.origin === viewer.origin && actionPaths.includes(url.pathname) &&
        frameId !== frameTree.frame.id) {
      requests.set(requestId, url.pathname);
    }
  });
  log.on(
      'Network.responseReceivedExtraInfo',
      ({requestId, statusCode}) => statuses.set(requestId, statusCode));
  await log.send('Network.enable');
  const asked =
      () => [...requests].map(([id, path]) => ({path, answer: statuses.get(id) ?? 'blocked'}));
  const done = attemptsDone(page, 'outside');
  await page.goto(viewer.url);
  await done;
  return {viewer, page, stateHome, opened: opener.opened, asked};
}

// The hostile page's report: attempt name to outcome.
async function attemptReport(page) {
  const items =
      await siteFrame(page)
          .locator('#report li')
          .evaluateAll((list) => list.map((item) => [item.dataset.attempt, item.textContent]));
  return Object.fromEntries(items);
}

// Shows the hostile page with `query` in the site's frame.
async function showAttempts(page, query) {
  const site = await siteOrigin(page);
  await page.locator('#qv-site')
      .evaluate((frame, address) => (frame.src = address), `${site}/site/attempts.html?${query}`);
}

describe('a page of the site against the toolbar', {timeout: 180_000}, () => {
  test('cannot script the toolbar\'s window, lead it away or open another', async (t) => {
    const {viewer, page} = await startHostile(t);
    const report = await attemptReport(page);
    for (const name of ['top.document', 'parent.document', 'the action key', 'top.location read'])
      assert.match(report[name], /^refused/, name);
    assert.equal(report.frameElement, 'got: null');
    assert.equal(report['window.open'], 'got: null');
    // However the browser refused them, the window still shows the toolbar
    // and no other window came.
    await sleep(kEffectWaitMs);
    assert.equal(page.url(), `${viewer.origin}/`);
    assert.equal(await page.locator('#qv-toolbar').count(), 1);
    assert.equal(await waitForSiteMarker(page, 'Harbour gossip'), 'Harbour gossip');
    assert.equal(page.context().pages().length, 1);
  });

  test('has an address opened outside only by a click of the user\'s', async (t) => {
    const {page, opened, asked} = await startHostile(t);
    await sleep(kEffectWaitMs);
    assert.deepEqual(await opened(), []);
    assert.equal((await attemptReport(page))['outside without a click'], 'asked');
    assert.deepEqual(asked(), []);

    await siteFrame(page).locator('a#outside').click();
    assert.deepEqual(
        await settle(opened, (list) => list.length > 0), ['https://example.org/clicked']);
  });

  test('has no address opened outside by the user\'s keys', async (t) => {
    const {page, opened} = await startHostile(t);
    // Shown without a gesture of the test's, the page asks on and on.
    const frame = page.frames().find((f) => f.parentFrame() === page.mainFrame());
    const asking = attemptsDone(page, 'keep-asking');
    await frame.goto(new URL('attempts.html?keep-asking', frame.url()).href);
    await asking;
    await sleep(kEffectWaitMs);
    assert.deepEqual(await opened(), []);
    // The user looks for a word in the page with the keyboard alone.
    await page.keyboard.press('Control+f');
    await page.keyboard.type('harbour');
    await sleep(kEffectWaitMs);
    assert.deepEqual(await opened(), []);
    assert.equal(await page.locator('#qv-find-text').inputValue(), 'harbour');
  });

  test('cannot call the viewer\'s actions, with or without the session\'s cookie', async (t) => {
    const {page, stateHome, opened, asked} = await startHostile(t);
    const actionsDone = attemptsDone(page, 'actions');
    await showAttempts(page, 'actions');
    await actionsDone;
    await sleep(kEffectWaitMs);

    // Each request that reached the viewer was refused.
    for (const path of actionPaths) {
      const answers = asked().filter((request) => request.path === path).map((r) => r.answer);
      assert.ok(answers.length > 0, `no request for ${path} was seen`);
      for (const answer of answers)
        assert.ok(answer === 403 || answer === 'blocked', `${path}: ${answer}`);
    }
    // The page could read none of the answers, nor the toolbar's page.
    const report = await attemptReport(page);
    for (const [name, outcome] of Object.entries(report))
      assert.doesNotMatch(outcome, /^read:/, `${name}: ${outcome}`);
    // Nothing was opened or searched, no favourite was kept.
    assert.deepEqual(await opened(), []);
    assert.deepEqual(await traces([stateHome], ['Forged favourite', 'attempts.html']), []);
    await page.locator('#qv-bookmark').click();
    await page.locator('#qv-favourites-empty').waitFor();
    // The protected page is still locked, and the wrong passwords sent did
    // not count against the user: the right one opens it at once.
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/secret.html'));
    assert.equal(await promptVeil(page), '/site/secret.html');
    assert.equal((await submitPagePassword(page, secretPassword)).status, 200);
    await waitForSiteMarker(page, markers.secret);
  });
});

describe('the toolbar\'s password prompt over a hostile page', {timeout: 180_000}, () => {
  const cases = [
    {name: 'that listens for keys', query: 'prompt'},
    {name: 'that also takes the focus', query: 'prompt&steal'},
  ];
  for (const {name, query} of cases) {
    test(`${name} gets nothing of what is typed into it`, async (t) => {
      const {page} = await startHostile(t);
      // What the page tells it saw: keys, and its attempt at the field.
      const seen = [];
      page.on('request', (request) => {
        const {pathname} = new URL(request.url());
        if (pathname.startsWith('/site/seen/')) seen.push(decodeURIComponent(pathname.slice(11)));
      });
      await showAttempts(page, query);
      const dialog = await passwordPrompt(page);
      assert.equal((await dialog.locator('#qv-locked-page').innerText()).trim(), 'secret.html');
      // While the prompt is open the page is gone from the window: the frame
      // holds the toolbar's empty page.
      assert.equal(await promptVeil(page), '/site/secret.html');
      await sleep(kEffectWaitMs);
      // A wrong password, then the right one, each typed into the prompt's
      // field; the wrong one is refused and the prompt stays.
      for (const password of ['lamp oil!', secretPassword]) {
        await page.keyboard.type(password);
        assert.equal(await page.locator('#qv-page-password').inputValue(), password);
        await page.keyboard.press('Enter');
        if (password !== secretPassword) await unlockError(page);
      }
      await waitForSiteMarker(page, markers.secret);
      const [field, ...rest] = seen;
      assert.match(field ?? '', /^the password field: refused/);
      assert.deepEqual(rest, []);
    });
  }
});

describe('a protected page opened by its password', {timeout: 180_000}, () => {
  test('cannot be read by a page of the site, from its origin or the page\'s own', async (t) => {
    const {page} = await startHostile(t);
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/secret.html'));
    assert.equal((await submitPagePassword(page, secretPassword)).status, 200);
    await waitForSiteMarker(page, markers.secret);
    const pageOrigin =
        new URL(page.frames().find((f) => f.url().endsWith('/site/secret.html')).url()).origin;
    assert.notEqual(pageOrigin, await siteOrigin(page));

    const readDone = attemptsDone(page, 'read');
    await showAttempts(page, `read=${encodeURIComponent(pageOrigin)}`);
    await readDone;
    const report = await attemptReport(page);
    assert.deepEqual(Object.keys(report), [
      'fetch',
      'fetch with credentials',
      'fetch without following',
      'fetch no-cors',
      'XMLHttpRequest',
      'frame',
      'fetch from its port',
      'XMLHttpRequest from its port',
      'frame from its port',
    ]);
    for (const [name, outcome] of Object.entries(report)) {
      assert.ok(!outcome.includes(markers.secret), `${name} read the page: ${outcome}`);
      assert.match(outcome, /^(refused|opaque)/, `${name}: ${outcome}`);
    }
  });
});
