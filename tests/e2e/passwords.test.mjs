// Passwords: a protected page shows the toolbar's password prompt, with no
// page of the site behind it, and once the prompt is closed a stand-in in
// the site's frame, until its own password is given; a whole-site
// password keeps every file back until it is given on the viewer's password
// page. Protected bytes never leave the viewer before that.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {setTimeout as sleep} from 'node:timers/promises';

import {
  allFramesHtml,
  cookieHeader,
  frameWith,
  launchBrowser,
  openViewer,
  passwordPrompt,
  promptVeil,
  settle,
  siteFrame,
  siteOrigin,
  submitPagePassword,
  submitPagePasswordPatiently,
  submitSitePassword,
  submitSitePasswordPatiently,
  unlockError,
  waitForSiteMarker,
} from './support/browser.mjs';
import {decodedBody, rawGet} from './support/http.mjs';
import {basePrefs, buildSite, fixtureSite, markers, title, withAgentTag} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

// How long the test waits for what must not happen.
const kEffectWaitMs = 500;

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// Asserts that the toolbar's prompt asks for the password of the protected
// page `name`, with no page of the site in the window meanwhile, and that
// none of `secrets` is anywhere in the DOM.
async function assertPageLocked(page, name, secrets) {
  const dialog = await passwordPrompt(page);
  assert.equal(await promptVeil(page), '/site/' + name);
  assert.equal((await dialog.locator('#qv-locked-page').innerText()).trim(), name);
  assert.equal(await dialog.locator('#qv-page-password').getAttribute('type'), 'password');
  const html = await allFramesHtml(page);
  for (const secret of secrets) assert.ok(!html.includes(secret), `"${secret}" is in the DOM`);
}

// Asserts that the password page of a locked site shows in some frame of
// `page` and that none of `secrets` is anywhere in its DOM.
async function assertSiteLocked(page, secrets) {
  const frame = await frameWith(page, 'form#qv-password-form');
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
      await assertPageLocked(page, protectedPage, [marker]);

      for (const wrong of [password.toUpperCase(), `${password} `, 'nothing like it']) {
        const answer = await submitPagePassword(page, wrong);
        assert.notEqual(answer.status, 200, `"${wrong}" opened the page`);
        assert.equal(await unlockError(page), answer.text);
        assert.equal(await page.locator('#qv-page-password').inputValue(), '');
        await assertPageLocked(page, protectedPage, [marker]);
      }

      // Three wrong passwords make the next attempt wait a little.
      await submitPagePasswordPatiently(page, password);
      assert.equal(await waitForSiteMarker(page, marker), marker);
      assert.equal(await page.locator('#qv-password-dialog').isHidden(), true);
      // The page is served on an origin of its own.
      const frameUrl = new URL(page.frames().find((f) => f.url().endsWith(protectedPage)).url());
      assert.notEqual(frameUrl.origin, await siteOrigin(page));
      assert.notEqual(frameUrl.origin, viewer.origin);
      // Unlocked for the rest of the run: a fresh load shows it at once.
      await siteFrame(page).locator('body').evaluate(() => location.reload());
      await waitForSiteMarker(page, marker);
      assert.equal(await page.locator('#qv-password-dialog').isHidden(), true);
    });
  }

  test('no spelling of a protected page\'s URL gets its bytes before the password', async (t) => {
    const exe =
        await buildSite(t, {protect: {'secret.html': 'lamp oil', 'docs/private.html': 'Reef#2'}});
    const viewer = await startViewer(t, exe);
    const {context, page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    const site = await siteOrigin(page);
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
    // Every port the viewer listens on: the UI's, the site's, and no other
    // before a password has been given.
    const ports = await viewer.ports();
    assert.deepEqual(
        ports, [new URL(viewer.origin).port, new URL(site).port].map(Number).sort((a, b) => a - b));
    for (const port of ports) {
      const origin = `http://${viewer.address}:${port}`;
      for (const path of paths) {
        for (const headers of [{cookie}, {cookie, 'accept-encoding': 'gzip'}]) {
          const response = await rawGet(origin, path, headers);
          const text = decodedBody(response).toString('latin1');
          const label = `${origin}${path}`;
          assert.ok(
              !text.includes(markers.secret) && !text.includes(markers.private),
              `${label} was served`);
          // Neither may the entry's encrypted bytes go out as if they were
          // the page: the answer is the stand-in, an error, or on the UI's
          // port the way to the same address on the site's.
          if (origin === viewer.origin) {
            assert.equal(response.status, 303, label);
            assert.equal(response.headers.location, site + path, label);
          } else {
            assert.ok(
                response.status >= 400 || text.includes('id="qv-locked"'),
                `${label} answered ${response.status} without the stand-in`);
          }
        }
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
    await submitPagePasswordPatiently(page, 'lamp oil');
    await waitForSiteMarker(page, markers.secret);
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/index.html'));
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-private').click();
    await assertPageLocked(page, 'docs/private.html', [markers.private]);
    const answer = await submitPagePassword(page, 'lamp oil');
    assert.notEqual(answer.status, 200);
    await unlockError(page);
    assert.ok(!(await allFramesHtml(page)).includes(markers.private), 'the page was shown');
  });
});

describe('a whole-site password', {timeout: 180_000}, () => {
  const sitePassword = 'harbour master';
  const known =
      ['/site/index.html', '/site/about/team.html', '/site/images/gradient.png', '/site/style.css'];

  // Fetches each known file from `origin` with the browser's cookie; returns
  // the answers.
  async function fetchKnown(context, viewer, origin) {
    const cookie = await cookieHeader(context, viewer.origin);
    const answers = new Map();
    for (const path of known) answers.set(path, await rawGet(origin, path, {cookie}));
    return answers;
  }

  test('nothing is served before the password, everything after it', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
    const {context, page} = await openViewer(t, browser, viewer);
    await assertSiteLocked(page, [markers.index]);

    // Every port the viewer listens on: the UI's and the site's.
    const ports = await viewer.ports();
    assert.equal(ports.length, 2, `ports ${ports}`);
    const png = await readFile(join(fixtureSite, 'images/gradient.png'));
    for (const port of ports) {
      const locked = await fetchKnown(context, viewer, `http://${viewer.address}:${port}`);
      for (const [path, response] of locked) {
        const body = decodedBody(response);
        const text = body.toString('latin1');
        const label = `port ${port}: ${path}`;
        assert.ok(!text.includes(title) && !text.includes('keepers'), `${label} was served`);
        assert.ok(body.indexOf(png.subarray(16, 64)) < 0, `${label} holds the image's bytes`);
        assert.ok(
            response.status >= 400 || text.includes('qv-password-form'),
            `${label} answered ${response.status}`);
      }
    }
    const direct = await context.newPage();
    await direct.goto(`${viewer.origin}/site/index.html`);
    assert.ok(!(await allFramesHtml(direct)).includes(markers.index), '/site/index.html was shown');
    await direct.close();

    for (const wrong of ['Harbour Master', 'harbour', `${sitePassword}x`]) {
      await submitSitePassword(page, wrong);
      await frameWith(page, '#qv-error');
      await assertSiteLocked(page, [markers.index]);
    }
    // Three wrong passwords make the next attempt wait a little.
    await submitSitePasswordPatiently(page, sitePassword);
    assert.equal(await waitForSiteMarker(page, markers.index), markers.index);
    assert.equal((await page.locator('#qv-title').innerText()).trim(), title);

    const site = await siteOrigin(page);
    const unlocked = await fetchKnown(context, viewer, site);
    for (const path of known) {
      const expected = await readFile(join(fixtureSite, path.slice('/site/'.length)));
      const served = path.endsWith('.html') ? withAgentTag(expected) : expected;
      assert.ok(
          decodedBody(unlocked.get(path)).equals(served), `${path} differs after the password`);
    }
    // The UI's origin leads there.
    for (const [path, response] of await fetchKnown(context, viewer, viewer.origin)) {
      assert.equal(response.status, 303, path);
      assert.equal(response.headers.location, site + path);
    }
  });

  test('the browser shows the password page, then the pages and their images', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
    const {page} = await openViewer(t, browser, viewer);
    await assertSiteLocked(page, [markers.index, title]);
    assert.equal(await page.locator('#qv-site').count(), 0, 'the toolbar page was shown');

    await submitSitePassword(page, sitePassword);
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

  test('Back after the password leads to the page before, never to a form sent again',
       async (t) => {
         const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
         const context = await browser.newContext();
         t.after(() => context.close());
         const page = await context.newPage();
         const before = 'data:text/html,<title>Before</title><h1 id="before">The page before</h1>';
         await page.goto(before);
         await page.goto(viewer.url);
         await assertSiteLocked(page, [markers.index]);
         // Every attempt is answered with the way back to the page, which
         // then shows what came of it.
         const answers = [];
         page.on('response', (response) => {
           const request = response.request();
           if (request.method() === 'POST' && !new URL(request.url()).pathname.startsWith('/qv/'))
             answers.push(response.status());
         });
         await submitSitePassword(page, 'Harbour Master');
         assert.match(await page.locator('#qv-error').innerText(), /not right/);
         await submitSitePasswordPatiently(page, sitePassword);
         await waitForSiteMarker(page, markers.index);

         // One step back: the page before, not the password page and not the
         // browser's page that offers to send the form again.
         await page.goBack();
         await page.locator('#before').waitFor();
         assert.equal(page.url(), before);
         // Forward again: the site, open.
         await page.goForward();
         await waitForSiteMarker(page, markers.index);
         assert.ok(answers.length >= 2 && answers.every((status) => status === 303),
                   `the attempts were answered ${answers}`);
       });

  test('a page asked for directly shows after the password', async (t) => {
    const viewer = await startViewer(t, await buildSite(t, {sitePassword}));
    const {context} = await openViewer(t, browser, viewer);
    const page = await context.newPage();
    await page.goto(`${viewer.origin}/site/about/team.html`);
    await assertSiteLocked(page, [markers.team]);
    await submitSitePassword(page, sitePassword);
    await page.waitForLoadState('load');
    assert.ok(
        (await allFramesHtml(page)).includes(markers.team), 'the asked-for page is not shown');
  });

  test('with a protected page inside, both passwords are needed for it', async (t) => {
    const exe = await buildSite(t, {sitePassword, protect: {'secret.html': 'lamp oil'}});
    const viewer = await startViewer(t, exe);
    const {page} = await openViewer(t, browser, viewer);
    await submitSitePassword(page, sitePassword);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-secret').click();
    await assertPageLocked(page, 'secret.html', [markers.secret]);
    assert.notEqual((await submitPagePassword(page, sitePassword)).status, 200);
    await unlockError(page);
    await assertPageLocked(page, 'secret.html', [markers.secret]);
    await submitPagePasswordPatiently(page, 'lamp oil');
    await waitForSiteMarker(page, markers.secret);
  });
});

describe('the password prompt', {timeout: 180_000}, () => {
  // The id of the element that has the focus in `frame`, once it is
  // `expected` or the wait is over.
  const focusIn = (frame, expected) =>
      settle(() => frame.evaluate(() => document.activeElement?.id ?? ''), (id) => id === expected);

  const cases = [
    {name: 'a page opened by a link', startPage: 'index.html', link: 'a#to-private'},
    {name: 'a start page that is protected', startPage: 'docs/private.html'},
  ];
  for (const {name, startPage, link} of cases) {
    test(`${name}: names the site and the page, its field takes the typing`, async (t) => {
      const exe = await buildSite(
          t, {prefs: basePrefs({startPage}), protect: {'docs/private.html': 'Reef#2'}});
      const viewer = await startViewer(t, exe);
      const {page} = await openViewer(t, browser, viewer);
      if (link) {
        await waitForSiteMarker(page, markers.index);
        await siteFrame(page).locator(link).click();
      }
      await assertPageLocked(page, 'docs/private.html', [markers.private]);
      // The prompt is the toolbar's own, and its field has the focus.
      const main = page.mainFrame();
      assert.equal(await focusIn(main, 'qv-page-password'), 'qv-page-password');
      // Closed, it leaves the stand-in in the frame, which names the site
      // and the page as well, and does not ask again by itself.
      await page.keyboard.press('Escape');
      const standIn = siteFrame(page).locator('main#qv-locked');
      assert.equal((await standIn.locator('h1').innerText()).trim(), title);
      assert.equal((await standIn.locator('.qv-page').innerText()).trim(), 'docs/private.html');
      await sleep(kEffectWaitMs);
      assert.equal(await page.locator('#qv-password-dialog').isHidden(), true);
      // A click on the stand-in asks again; typed without another click,
      // the password opens the page.
      await standIn.click();
      await passwordPrompt(page);
      assert.equal(await focusIn(main, 'qv-page-password'), 'qv-page-password');
      await page.keyboard.type('Reef#2');
      await page.keyboard.press('Enter');
      await waitForSiteMarker(page, markers.private);
      assert.equal(await page.locator('#qv-password-dialog').isHidden(), true);
    });
  }

  test('leaves no empty page in the window\'s history', async (t) => {
    const exe = await buildSite(t, {protect: {'secret.html': 'lamp oil'}});
    const viewer = await startViewer(t, exe);
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-secret').click();
    const dialog = await passwordPrompt(page);
    assert.equal(await promptVeil(page), '/site/secret.html');
    // Back from the prompt: the page before, the prompt closed.
    await page.keyboard.press('Alt+ArrowLeft');
    await waitForSiteMarker(page, markers.index);
    await dialog.waitFor({state: 'hidden'});
    // Forward again: the protected page asks again; closed, its stand-in.
    await page.keyboard.press('Alt+ArrowRight');
    await passwordPrompt(page);
    assert.equal(await promptVeil(page), '/site/secret.html');
    await page.keyboard.press('Escape');
    await siteFrame(page).locator('main#qv-locked').waitFor();
  });

  test('works by keyboard alone', async (t) => {
    const exe = await buildSite(t, {protect: {'secret.html': 'lamp oil'}});
    const viewer = await startViewer(t, exe);
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-secret').click();
    const dialog = await passwordPrompt(page);
    const main = page.mainFrame();
    assert.equal(await focusIn(main, 'qv-page-password'), 'qv-page-password');

    // Esc closes it; a click on the stand-in asks again, the field focused.
    await page.keyboard.press('Escape');
    await dialog.waitFor({state: 'hidden'});
    await siteFrame(page).locator('main#qv-locked').click();
    await passwordPrompt(page);
    assert.equal(await focusIn(main, 'qv-page-password'), 'qv-page-password');

    // A wrong password, sent with Enter: the error shows and the field,
    // emptied, keeps the focus.
    await page.keyboard.type('lamp oil!');
    const [refused] = await Promise.all([
      page.waitForResponse((response) => new URL(response.url()).pathname === '/qv/unlock'),
      page.keyboard.press('Enter'),
    ]);
    assert.notEqual(refused.status(), 200);
    assert.equal(await unlockError(page), await refused.text());
    assert.equal(await focusIn(main, 'qv-page-password'), 'qv-page-password');
    assert.equal(await page.locator('#qv-page-password').inputValue(), '');

    // Typed, then Tab to Unlock and Enter: the page opens.
    await page.keyboard.type('lamp oil');
    await page.keyboard.press('Tab');
    assert.equal(await focusIn(main, 'qv-page-unlock'), 'qv-page-unlock');
    const [answer] = await Promise.all([
      page.waitForResponse((response) => new URL(response.url()).pathname === '/qv/unlock'),
      page.keyboard.press('Enter'),
    ]);
    assert.equal(answer.status(), 200);
    await waitForSiteMarker(page, markers.secret);
    await dialog.waitFor({state: 'hidden'});
  });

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
