// The site as a visitor sees it through the viewer: pages in the toolbar
// page's frame, links between them, images, the toolbar's title and
// animation, and the files served byte for byte.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {cookieHeader, frameWith, launchBrowser, openViewer, siteFrame, siteOrigin, waitForSiteMarker} from './support/browser.mjs';
import {decodedBody, rawGet} from './support/http.mjs';
import {basePrefs, buildSite, fixtureSite, fixtureSiteWith, markers, title, withAgentTag} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// A page large enough to span several deflate blocks, whose last paragraph
// shows only when the whole body arrived intact.
const tideLines = [];
for (let i = 0; i < 3000; ++i) {
  tideLines.push(`<p>Tide table line ${i}: high water at ${(i * 37) % 1440} minutes.</p>\n`);
}
const longPage = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Tides</title></head>' +
    `<body>\n${tideLines.join('')}<p id="marker">End of the tide table</p></body></html>\n`;

describe('pages in the site frame', {timeout: 120_000}, () => {
  test('the start page shows in the site frame and the title in the toolbar', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {page} = await openViewer(t, browser, viewer);
    assert.equal(await waitForSiteMarker(page, markers.index), markers.index);
    assert.equal((await page.locator('#qv-title').innerText()).trim(), title);
    // The stylesheet is served so that the browser applies it.
    const color =
        await siteFrame(page).locator('p.styled').evaluate((p) => getComputedStyle(p).color);
    assert.equal(color, 'rgb(12, 34, 56)');
  });

  test('a link to a page in a sub-directory opens it, and its relative links work', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-team').click();
    assert.equal(await waitForSiteMarker(page, markers.team), markers.team);
    await siteFrame(page).locator('a#to-home').click();
    await waitForSiteMarker(page, markers.index);
  });

  test('a start page in a sub-directory, stored with "\\" separators, opens', async (t) => {
    const prefs = [...basePrefs({startPage: 'docs\\start.html'}), 'AllowHome=1'];
    const viewer = await startViewer(t, await buildSite(t, {prefs}));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.charts);
    await siteFrame(page).locator('a#to-team').click();
    await waitForSiteMarker(page, markers.team);
    await page.locator('#qv-home').click();
    await waitForSiteMarker(page, markers.charts);
  });

  test('Back, Forward and Home move the site frame through its history', async (t) => {
    const viewer =
        await startViewer(t, await buildSite(t, {prefs: [...basePrefs(), 'AllowHome=1']}));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('a#to-team').click();
    await waitForSiteMarker(page, markers.team);
    await page.locator('#qv-back').click();
    await waitForSiteMarker(page, markers.index);
    await page.locator('#qv-forward').click();
    await waitForSiteMarker(page, markers.team);
    await page.locator('#qv-home').click();
    await waitForSiteMarker(page, markers.index);
  });

  test('a title with markup characters shows as text', async (t) => {
    const shown = 'Tom & Jerry <b>at sea</b>';
    const prefs = basePrefs().map((line) => (line.startsWith('Title=') ? `Title=${shown}` : line));
    const viewer = await startViewer(t, await buildSite(t, {prefs}));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    assert.equal((await page.locator('#qv-title').innerText()).trim(), shown);
    assert.equal(await page.locator('#qv-title b').count(), 0, 'the title was inserted as markup');
  });

  test('a long page arrives whole', async (t) => {
    const site = await fixtureSiteWith(t, {'tides.html': longPage});
    const viewer = await startViewer(t, await buildSite(t, {site}));
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    await siteFrame(page).locator('body').evaluate(() => (location.href = 'tides.html'));
    await waitForSiteMarker(page, 'End of the tide table');
  });
});

describe('images', {timeout: 120_000}, () => {
  const cases = [
    {name: 'PNG', id: 'png', file: 'images/gradient.png', width: 24, height: 16},
    {name: 'JPEG', id: 'jpeg', file: 'images/stripes.jpg', width: 32, height: 20},
  ];
  for (const {name, id, file, width, height} of cases) {
    test(`the ${name} image of the start page decodes at its size`, async (t) => {
      const viewer = await startViewer(t, await buildSite(t));
      const {page} = await openViewer(t, browser, viewer);
      await waitForSiteMarker(page, markers.index);
      const image = siteFrame(page).locator(`img#${id}`);
      const size = await image.evaluate(async (img) => {
        await img.decode().catch(() => {});
        return {width: img.naturalWidth, height: img.naturalHeight};
      });
      assert.deepEqual(size, {width, height}, `${file} did not decode`);
    });
  }

  test('the animation shows in the toolbar', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {page} = await openViewer(t, browser, viewer);
    const width = await page.locator('img#qv-animation').evaluate(async (img) => {
      await img.decode().catch(() => {});
      return img.naturalWidth;
    });
    assert.ok(width > 0, 'img#qv-animation did not decode');
  });
});

describe('files as served', {timeout: 120_000}, () => {
  // Each file is fetched from the site's origin with and without
  // "Accept-Encoding: gzip"; once its Content-Encoding is undone it must
  // equal the file in the site folder, a page with the agent's tag after its
  // doctype. The UI's origin leads to the same address on the site's.
  const cases = [
    {file: 'index.html', type: 'text/html'},
    {file: 'about/team.html', type: 'text/html'},
    {file: 'tides.html', type: 'text/html'},
    {file: 'style.css', type: 'text/css'},
    {file: 'images/gradient.png', type: 'image/png'},
    {file: 'images/stripes.jpg', type: 'image/jpeg'},
  ];

  test('each file comes with its Content-Type and exactly its bytes', async (t) => {
    const site = await fixtureSiteWith(t, {'tides.html': longPage});
    const viewer = await startViewer(t, await buildSite(t, {site}));
    const {context, page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    const origin = await siteOrigin(page);
    assert.notEqual(origin, viewer.origin);
    const cookie = await cookieHeader(context, viewer.origin);
    for (const {file, type} of cases) {
      const stored = await readFile(join(site, file));
      const expected = type === 'text/html' ? withAgentTag(stored) : stored;
      for (const acceptEncoding of [undefined, 'gzip']) {
        const headers = acceptEncoding ? {cookie, 'accept-encoding': acceptEncoding} : {cookie};
        const response = await rawGet(origin, `/site/${file}`, headers);
        const label = `${file} (Accept-Encoding: ${acceptEncoding ?? 'none'})`;
        assert.equal(response.status, 200, label);
        assert.equal(response.headers['content-type']?.split(';')[0].trim(), type, label);
        if (!acceptEncoding) assert.equal(response.headers['content-encoding'], undefined, label);
        assert.ok(decodedBody(response).equals(expected), `${label}: the bytes differ`);

        const ui = await rawGet(viewer.origin, `/site/${file}`, headers);
        assert.equal(ui.status, 303, `${label} on the UI's origin`);
        assert.equal(ui.headers.location, `${origin}/site/${file}`, label);
      }
    }
  });

  test('names differing only in letter case find the same file', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {context, page} = await openViewer(t, browser, viewer);
    const origin = await siteOrigin(page);
    const cookie = await cookieHeader(context, viewer.origin);
    const expected = withAgentTag(await readFile(join(fixtureSite, 'about/team.html')));
    for (const path of ['/site/About/Team.html', '/site/ABOUT/TEAM.HTML']) {
      const response = await rawGet(origin, path, {cookie});
      assert.equal(response.status, 200, path);
      assert.ok(response.body.equals(expected), `${path}: the bytes differ`);
    }
  });

  test('a missing page in the site frame is named, and its link leads to the start page',
       async (t) => {
         const viewer = await startViewer(t, await buildSite(t));
         const {page} = await openViewer(t, browser, viewer);
         await waitForSiteMarker(page, markers.index);
         await siteFrame(page).locator('body').evaluate(
             () => (location.href = '/site/trips/x%20y.html'));
         const frame = await frameWith(page, '#qv-not-found');
         assert.notEqual(frame, page.mainFrame());
         assert.match(
             await frame.locator('#qv-not-found').innerText(),
             /There is no page 'trips\/x y\.html' in this site\./);
         await frame.locator('a#qv-start').click();
         await waitForSiteMarker(page, markers.index);
         assert.equal(page.url(), `${viewer.origin}/`);
       });

  test('a missing page at the top of a window is named, and its link leads to the start page',
       async (t) => {
         const viewer = await startViewer(t, await buildSite(t));
         const {page} = await openViewer(t, browser, viewer);
         await waitForSiteMarker(page, markers.index);
         const origin = await siteOrigin(page);
         // Asked for on the UI's origin, it is answered on the site's.
         await page.goto(`${viewer.origin}/site/trips/x%20y.html`);
         assert.equal(page.url(), `${origin}/site/trips/x%20y.html`);
         assert.match(
             await page.locator('#qv-not-found').innerText(),
             /There is no page 'trips\/x y\.html' in this site\./);
         await Promise.all([page.waitForNavigation(), page.locator('a#qv-start').click()]);
         assert.equal(page.url(), `${origin}/site/index.html`);
         assert.equal(await page.locator('#marker').innerText(), markers.index);
       });

  test('a name the site does not hold is 404', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const {context, page} = await openViewer(t, browser, viewer);
    const origin = await siteOrigin(page);
    const cookie = await cookieHeader(context, viewer.origin);
    for (const path of ['/site/missing.html', '/site/images/gradient.png.bak']) {
      assert.equal((await rawGet(origin, path, {cookie})).status, 404, path);
    }
  });
});
