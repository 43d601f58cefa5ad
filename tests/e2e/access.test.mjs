// Who may talk to the viewer: only the browser that was handed the start
// URL's token, and only about the site's own files.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {cookieHeader, launchBrowser, openViewer, siteOrigin, waitForSiteMarker} from './support/browser.mjs';
import {rawGet} from './support/http.mjs';
import {buildSite, markers} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

describe('the run token', {timeout: 120_000}, () => {
  test('the start URL sets an HttpOnly, SameSite=Strict cookie and drops the token', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {context, page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    assert.equal(page.url(), `${viewer.origin}/`);
    const cookies = await context.cookies(viewer.origin);
    assert.ok(cookies.length > 0, 'the start URL set no cookie');
    for (const cookie of cookies) {
      assert.equal(cookie.httpOnly, true, `${cookie.name} is not HttpOnly`);
      assert.equal(cookie.sameSite, 'Strict', `${cookie.name} is not SameSite=Strict`);
    }
  });

  test('the start URL works once; the cookie, not the URL, is the key', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {context: first, page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    const [cookie] = await first.cookies(viewer.origin);
    assert.ok(!viewer.url.includes(cookie.value), 'the cookie carries the start URL\'s token');

    // Another browser that opens the same start URL gets nothing.
    const second = await browser.newContext();
    t.after(() => second.close());
    const late = await second.newPage();
    const answer = late.waitForResponse((response) => response.request().isNavigationRequest());
    await late.goto(viewer.url).catch(() => {});
    assert.equal((await answer).status(), 403);
    assert.deepEqual(await second.cookies(viewer.origin), [], 'the used token set a cookie');

    // One that holds a copy of the first one's cookie is the same session.
    const copy = await browser.newContext();
    t.after(() => copy.close());
    await copy.addCookies([cookie]);
    const shared = await copy.newPage();
    await shared.goto(`${viewer.origin}/`);
    await waitForSiteMarker(shared, markers.index);
  });

  test('requests without the cookie or with a wrong token are refused with 403', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    // The viewer's own resources that its toolbar page loads, under /qv/,
    // and the agent that the site's pages load from the site's origin.
    const {page: ownPage} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(ownPage, markers.index);
    const site = await siteOrigin(ownPage);
    const loaded = await ownPage.evaluate(
        () => performance.getEntriesByType('resource').map((entry) => entry.name));
    const own =
        loaded.map((name) => new URL(name))
            .filter((url) => url.origin === viewer.origin && url.pathname.startsWith('/qv/'))
            .map((url) => viewer.origin + url.pathname + url.search);

    const wrongToken =
        viewer.url.replace(/token=([0-9a-fA-F])/, (_, c) => `token=${c === '0' ? '1' : '0'}`);
    const addresses = [
      ...['/', '/site/index.html', '/site/images/gradient.png', '/qv/'].map((p) => viewer.origin + p),
      ...own,
      wrongToken,
      `${viewer.origin}/?token=`,
      // The site's origin takes no token at all.
      ...['/site/index.html', '/site/images/gradient.png', '/qv/agent.js',
          viewer.url.slice(viewer.origin.length)].map((p) => site + p),
    ];
    const context = await browser.newContext();
    t.after(() => context.close());
    const page = await context.newPage();
    for (const address of addresses) {
      // Chromium turns an error answer without a body into a failed
      // navigation; the answer's status is what counts.
      const answer = page.waitForResponse((response) => response.request().isNavigationRequest());
      await page.goto(address).catch(() => {});
      const response = await answer;
      assert.equal(response.status(), 403, address);
      const body = await response.text().catch(() => '');
      assert.ok(!body.includes(markers.index), `${address} showed the start page`);
    }
    assert.deepEqual(await context.cookies(viewer.origin), [], 'a refused request set a cookie');
  });
});

describe('paths that try to leave the site', {timeout: 120_000}, () => {
  // Sent as written; none may reach a file outside the site.
  const paths = [
    '/site/../../../../../../etc/passwd',
    '/site/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd',
    '/site/..%2f..%2f..%2f..%2f..%2fetc%2fpasswd',
    '/site/about/..%5c..%5c..%5c..%5c..%5cetc%5cpasswd',
    '/site/%2fetc%2fpasswd',
    '/site//etc/passwd',
    '/qv/../../../../../etc/passwd',
    '/../../../../../etc/passwd',
  ];

  test('are refused and show nothing of the file system', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {context, page} = await openViewer(t, browser, viewer);
    const site = await siteOrigin(page);
    const cookie = await cookieHeader(context, viewer.origin);
    for (const origin of [viewer.origin, site]) {
      for (const path of paths) {
        const response = await rawGet(origin, path, {cookie});
        const label = `${origin}${path}: ${response.status}`;
        assert.ok(!response.body.toString('latin1').includes('root:'), `${label} served /etc/passwd`);
        // The UI's origin may only lead to the same address on the site's,
        // whose answer is checked as well.
        if (response.status === 303) {
          assert.equal(origin, viewer.origin, label);
          assert.equal(response.headers.location, site + path, label);
          continue;
        }
        assert.ok(response.status >= 400 && response.status < 500, label);
      }
    }
  });
});

describe('stopping', {timeout: 60_000}, () => {
  test('SIGTERM ends the viewer with exit status 0', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    assert.deepEqual(await viewer.stop(), {code: 0, signal: null});
  });
});
