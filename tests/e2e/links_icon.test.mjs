// Link buttons and the site's icon in the browser: a page of the site opens
// in the site's frame; an address is handed to the desktop's opener (here a
// stand-in xdg-open that records its arguments) and never loads in the
// window; the window's icon is the site's own, or the viewer's default.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, openViewer, settle, siteFrame, waitForSiteMarker} from './support/browser.mjs';
import {standInOpener} from './support/opener.mjs';
import {basePrefs, buildSite, markers} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// An icon file: its directory head and one picture's bytes, base64.
const iconBytes = Buffer.concat([Buffer.from([0, 0, 1, 0, 1, 0]), Buffer.alloc(90, 7)]);

describe('link buttons', {timeout: 180_000}, () => {
  test('show their captions, open pages in the frame and addresses outside', async (t) => {
    const prefs = [
      ...basePrefs(),
      'AllowHome=1',
      'Link1=The <team>\tabout\\team.html',
      'Link2=Lights on the web\thttps://example.org/lights?x=1&y=%252',
    ];
    const opener = await standInOpener(t);
    const viewer = await startViewer(t, await buildSite(t, {prefs}), {env: opener.env});
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);

    assert.deepEqual(
        await page.locator('button.qv-link').allInnerTexts(), ['The <team>', 'Lights on the web']);

    await page.locator('#qv-link-1').click();
    await waitForSiteMarker(page, markers.team);

    await page.locator('#qv-link-2').click();
    const opened = await settle(opener.opened, (list) => list.length > 0);
    assert.deepEqual(opened, ['https://example.org/lights?x=1&y=%2']);
    // The address never loads in the site's window: the frame and the page
    // stay where they were.
    assert.equal(page.url(), `${viewer.origin}/`);
    assert.equal(await siteFrame(page).locator('#marker').innerText(), markers.team);
    assert.equal(page.frames().some((frame) => frame.url().includes('example.org')), false);
  });

  test('a site without link settings shows none', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    assert.equal(await page.locator('button.qv-link').count(), 0);
  });
});

describe('the site icon', {timeout: 120_000}, () => {
  const cases = [
    {name: 'the site\'s own', prefs: [`Icon=${iconBytes.toString('base64')}`], type: 'image/x-icon',
     bytes: iconBytes},
    {name: 'the default one', prefs: [], type: 'image/png', bytes: null},
  ];
  for (const {name, prefs, type, bytes} of cases) {
    test(name, async (t) => {
      const viewer = await startViewer(t, await buildSite(t, {prefs: [...basePrefs(), ...prefs]}));
      const {page} = await openViewer(t, browser, viewer);
      await waitForSiteMarker(page, markers.index);
      const href = await page.locator('link[rel="icon"]').evaluate((link) => link.href);
      assert.equal(href, `${viewer.origin}/qv/icon`);
      const answer = await page.request.get(href);
      assert.equal(answer.status(), 200);
      assert.equal(answer.headers()['content-type'], type);
      const body = await answer.body();
      if (bytes) assert.deepEqual(body, bytes);
      else assert.deepEqual(body.subarray(0, 8), Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'));
    });
  }
});
