// Passwords: a protected page shows the viewer's password page until its own
// password is given; a whole-site password keeps every file back until it is
// given. Protected bytes never leave the viewer before that.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {allFramesHtml, cookieHeader, frameWith, launchBrowser, openViewer, settle, siteFrame, submitPassword, submitPasswordPatiently, waitForRefusal, waitForSiteMarker} from './support/browser.mjs';
import {decodedBody, rawGet} from './support/http.mjs';
import {basePrefs, buildSite, fixtureSite, markers, title} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// Asserts that the password page shows in some frame of `page` and that
// none of `secrets` is anywhere in its DOM.
async function assertLocked(page, secrets) {
  await frameWith(page, 'form#qv-password-form');
  const frame = await frameWith(page, 'input#qv-password');
  assert.equal(await frame.getAttribute('input#qv-password', 'type'), 'password');
  const html = await allFramesHtml(page);
  for (const secret of secrets) assert.ok(!html.includes(secret), `"${secret}" is in the DOM`);
}

describe('protected pages', {timeout: 180_000}, () => {
  const cases = [
    {page: 'secret.html', link: 'a#to-secret', marker: markers.secret, password: 'lamp oil'},
    {page: 'docs/private.html', link: 'a#to-private', marker: markers.private, password: 'Reef#2'},
  ];

  for (const {page: protectedPage, link, marker, password} of cases) {
    test(`${protectedPage}: a wrong password is refused, the right one shows it`, async (t) => {
      const exe = await buildSite(t, {protect: {[protectedPage]: password}});
      const viewer = await startViewer(t, exe);
      const {page} = await openViewer(t, browser, viewer);
      await waitForSiteMarker(page, markers.index);
      await siteFrame(page).locator(link).click();
      await assertLocked(page, [marker]);

      for (const wrong of [password.toUpperCase(), `${password} `, 'nothing like it']) {
        await submitPassword(page, wrong);
        await waitForRefusal(page);
        if (await siteFrame(page).locator('h1:text-is("Damaged page")').count()) {
          // Reported as damaged: back to the password page.
          await siteFrame(page).locator('body').evaluate(() => (location.href = location.pathname));
        }
        await assertLocked(page, [marker]);
      }

      // Three wrong passwords make the next attempt wait a little.
      await submitPasswordPatiently(page, password);
      assert.equal(await waitForSiteMarker(page, marker), marker);
      // Unlocked for the rest of the run: a fresh load shows it at once.
      await siteFrame(page).locator('body').evaluate(() => location.reload());
      await waitForSiteMarker(page, marker);
    });
  }

  test('no spelling of a protected page\'s URL gets its bytes before the password', async (t) => {
    const exe =
        await buildSite(t, {protect: {'secret.html': 'lamp oil', 'docs/private.html': 'Reef#2'}});
    const viewer = await startViewer(t, exe);
    const {context} = await openViewer(t, browser, viewer);
    const cookie = await cookieHeader(context, viewer.origin);
    const paths = [
      '/site/secret.html',
      '/site/SECRET.HTML',
      '/site/./secret.html',
      '/site//secret.html',
      '/site/about/../secret.html',
      '/site/%73ecret.html',
      '/site/secret.html?x=1',
      '/site/docs/private.html',
      '/site/Docs/Private.html',
      '/site/docs%5cprivate.html',
      '/site/docs%2fprivate.html',
    ];
    for (const path of paths) {
      for (const headers of [{cookie}, {cookie, 'accept-encoding': 'gzip'}]) {
        const response = await rawGet(viewer.origin, path, headers);
        const text = decodedBody(response).toString('latin1');
        assert.ok(
            !text.includes(markers.secret) && !text.includes(markers.private),
            `${path} was served`);
        // Neither may the entry's encrypted bytes go out as if they were
        // the page: the answer is the password page or an error.
        assert.ok(
            response.status >= 400 || text.includes('qv-password-form'),
            `${path} answered ${response.status} without the password page`);
      }
    }
  });

  test('a password given for one page does not open another', async (t) => {
    const exe =
        await buildSite(t, {protect: {'secret.html': 'lamp oil', 'docs/private.html': 'Reef#2'}});
    const viewer = await startViewer(t, exe);
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-secret').click();
    await submitPassword(page, 'lamp oil');
    await waitForSiteMarker(page, markers.secret);
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/index.html'));
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-private').click();
    await assertLocked(page, [markers.private]);
    await submitPassword(page, 'lamp oil');
    await waitForRefusal(page);
    assert.ok(!(await allFramesHtml(page)).includes(markers.private), 'the page was shown');
  });
});

describe('a whole-site password', {timeout: 180_000}, () => {
  const sitePassword = 'harbour master';
  const known =
      ['/site/index.html', '/site/about/team.html', '/site/images/gradient.png', '/site/style.css'];

  // Fetches each known file with the browser's cookie; returns the bodies.
  async function fetchKnown(context, viewer) {
    const cookie = await cookieHeader(context, viewer.origin);
    const bodies = new Map();
    for (const path of known)
      bodies.set(path, decodedBody(await rawGet(viewer.origin, path, {cookie})));
    return bodies;
  }

  test('nothing is served before the password, everything after it', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
    const {context, page} = await openViewer(t, browser, viewer);
    await assertLocked(page, [markers.index]);

    const png = await readFile(join(fixtureSite, 'images/gradient.png'));
    const locked = await fetchKnown(context, viewer);
    for (const [path, body] of locked) {
      const text = body.toString('latin1');
      assert.ok(!text.includes(title) && !text.includes('keepers'), `${path} was served`);
      assert.ok(body.indexOf(png.subarray(16, 64)) < 0, `${path} holds the image's bytes`);
    }
    const direct = await context.newPage();
    await direct.goto(`${viewer.origin}/site/index.html`);
    assert.ok(!(await allFramesHtml(direct)).includes(markers.index), '/site/index.html was shown');
    await direct.close();

    for (const wrong of ['Harbour Master', 'harbour', `${sitePassword}x`]) {
      await submitPassword(page, wrong);
      await frameWith(page, '#qv-error');
      await assertLocked(page, [markers.index]);
    }
    // Three wrong passwords make the next attempt wait a little.
    await submitPasswordPatiently(page, sitePassword);
    assert.equal(await waitForSiteMarker(page, markers.index), markers.index);
    assert.equal((await page.locator('#qv-title').innerText()).trim(), title);

    const unlocked = await fetchKnown(context, viewer);
    for (const path of known) {
      const expected = await readFile(join(fixtureSite, path.slice('/site/'.length)));
      assert.ok(unlocked.get(path).equals(expected), `${path} differs after the password`);
    }
  });

  test('the browser shows the password page, then the pages and their images', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
    const {page} = await openViewer(t, browser, viewer);
    await assertLocked(page, [markers.index, title]);
    assert.equal(await page.locator('#qv-site').count(), 0, 'the toolbar page was shown');

    await submitPassword(page, sitePassword);
    await waitForSiteMarker(page, markers.index);
    // The images, decrypted as they are served, are pictures the browser can
    // show, of their own sizes.
    const sizes = await siteFrame(page).locator('img').evaluateAll(
        (images) => images.map(
            (image) => [image.id, image.complete, image.naturalWidth, image.naturalHeight]));
    assert.deepEqual(sizes, [['png', true, 24, 16], ['jpeg', true, 32, 20]]);
    // The stylesheet applies.
    const colour = await siteFrame(page).locator('.styled').evaluate(
        (element) => getComputedStyle(element).color);
    assert.equal(colour, 'rgb(12, 34, 56)', 'style.css was not applied');

    await siteFrame(page).locator('a#to-team').click();
    await waitForSiteMarker(page, markers.team);
  });

  test('a page asked for directly shows after the password', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
    const {context} = await openViewer(t, browser, viewer);
    const page = await context.newPage();
    await page.goto(`${viewer.origin}/site/about/team.html`);
    await assertLocked(page, [markers.team]);
    await submitPassword(page, sitePassword);
    await page.waitForLoadState('load');
    assert.ok(
        (await allFramesHtml(page)).includes(markers.team), 'the asked-for page is not shown');
  });

  test('with a protected page inside, both passwords are needed for it', async (t) => {
    const exe = await buildSite(t, {sitePassword, protect: {'secret.html': 'lamp oil'}});
    const viewer = await startViewer(t, exe);
    const {page} = await openViewer(t, browser, viewer);
    await submitPassword(page, sitePassword);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-secret').click();
    await assertLocked(page, [markers.secret]);
    await submitPassword(page, sitePassword);
    await waitForRefusal(page);
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/secret.html'));
    await submitPassword(page, 'lamp oil');
    await waitForSiteMarker(page, markers.secret);
  });
});

describe('the password page', {timeout: 180_000}, () => {
  // The id of the element that has the focus in `frame`, once it is
  // `expected` or the wait is over.
  const focusIn = (frame, expected) =>
      settle(() => frame.evaluate(() => document.activeElement?.id ?? ''), (id) => id === expected);

  const cases = [
    {name: 'a page opened by a link', startPage: 'index.html', link: 'a#to-private'},
    {name: 'a start page that is protected', startPage: 'docs/private.html'},
  ];
  for (const {name, startPage, link} of cases) {
    test(`${name}: names the site and the page and takes the typing inside the frame`, async (t) => {
      const exe = await buildSite(
          t, {prefs: basePrefs({startPage}), protect: {'docs/private.html': 'Reef#2'}});
      const viewer = await startViewer(t, exe);
      const {page} = await openViewer(t, browser, viewer);
      if (link) {
        await waitForSiteMarker(page, markers.index);
        await siteFrame(page).locator(link).click();
      }
      const frame = await frameWith(page, 'form#qv-password-form');
      assert.notEqual(frame, page.mainFrame(), 'the password page is not inside the frame');
      assert.equal((await frame.locator('h1').innerText()).trim(), title);
      assert.equal((await frame.locator('#qv-page-name').innerText()).trim(), 'docs/private.html');
      assert.equal(await focusIn(frame, 'qv-password'), 'qv-password');
      // Typed without a click, the password opens the page.
      await page.keyboard.type('Reef#2');
      await Promise.all([frame.waitForNavigation(), page.keyboard.press('Enter')]);
      await waitForSiteMarker(page, markers.private);
    });
  }

  test('of a locked site is a window that reports, its field focused', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword: 'tide'}));
    const context = await browser.newContext();
    t.after(() => context.close());
    const page = await context.newPage();
    const beat = page.waitForRequest(
        (request) => request.method() === 'POST' && request.url().includes('/qv/heartbeat?w='));
    await page.goto(viewer.url);
    assert.equal((await beat).url().startsWith(`${viewer.origin}/qv/heartbeat?w=`), true);
    assert.equal((await page.locator('h1').innerText()).trim(), 'Password');
    assert.equal(await focusIn(page.mainFrame(), 'qv-password'), 'qv-password');
    // Nothing offers to keep the password.
    assert.equal(await page.locator('#qv-password').getAttribute('autocomplete'), 'off');
  });
});
