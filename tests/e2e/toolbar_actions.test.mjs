// The toolbar's actions in the browser, across the boundary between the
// toolbar's origin and the site's: links of the site's pages to other sites,
// the one-row toolbar and its More menu, find, source, print, web search,
// mail, favourites and the page's title. Addresses the viewer opens outside
// go to a stand-in xdg-open that records its arguments.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {
  keepScreenshot,
  launchBrowser,
  openViewer,
  settle,
  siteFrame,
  submitPagePasswordPatiently,
  waitForSiteMarker,
} from './support/browser.mjs';
import {standInOpener} from './support/opener.mjs';
import {basePrefs, buildSite, fixtureSiteWith, markers, title} from './support/site.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {traces} from './support/traces.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const everyFlag = ['AllowHome', 'AllowFind', 'AllowPrint', 'AllowSource', 'AllowMail',
                   'AllowFavorites', 'AllowSearch'].map((flag) => `${flag}=1`);
const links = ['Link1=Opening hours\tabout\\team.html', 'Link2=Harbour web site\thttps://example.org/'];
const toolbarIds = ['qv-back', 'qv-forward', 'qv-home', 'qv-find', 'qv-print', 'qv-source',
                    'qv-mail', 'qv-bookmark', 'qv-link-1', 'qv-link-2', 'qv-search-group'];

// A page of links, and one whose text has a word three times.
const tripsPage = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Trips</title></head><body>
<h1 id="marker">Trips on the water</h1>
<p><a id="web" href="https://example.org/trips?day=1&amp;kind=sea">Sea trips</a>
<a id="blank" href="http://example.net/" target="_blank">In another window</a>
<a id="mail" href="mailto:skipper@example.org?subject=Trips">Write to the skipper</a>
<a id="script" href="javascript:void(document.title='ran')">Script</a>
<a id="file" href="file:///etc/hostname">A file</a>
<a id="inside" href="about/team.html" target="_blank">The keepers, in the frame</a></p>
<p>The lantern room. A <b>Lantern</b> needs oil. <span>Every lantern</span> is lit at dusk.</p>
<script>window.noop = 0;</script><p>lanter n is not one.</p>
</body></html>
`;

// Starts the viewer of a site with every toolbar setting and two link
// buttons, a stand-in opener first on its PATH; returns the viewer, the
// opened page and opened(), the addresses handed to the opener.
async function startToolbarSite(t, {stateHome, exe} = {}) {
  const opener = await standInOpener(t);
  exe ??= await buildSite(t, {
    site: await fixtureSiteWith(t, {'trips.html': tripsPage}),
    prefs: [...basePrefs({startPage: 'trips.html'}), ...everyFlag, ...links],
  });
  const viewer = await startViewer(t, exe, {stateHome, env: opener.env});
  const {page} = await openViewer(t, browser, viewer);
  await waitForSiteMarker(page, 'Trips on the water');
  return {viewer, page, opened: opener.opened, exe};
}

// Where the toolbar's visible parts are: its height, and the box of every
// visible element in it.
function toolbarLayout(page) {
  return page.evaluate(() => {
    const toolbar = document.getElementById('qv-toolbar');
    const boxes = {};
    for (const element of toolbar.querySelectorAll('button, input, img, #qv-heading')) {
      if (element.offsetParent === null) continue;
      const {top, left, width, height} = element.getBoundingClientRect();
      boxes[element.id || element.className] = {top, left, width, height};
    }
    return {height: toolbar.getBoundingClientRect().height, boxes};
  });
}

describe('links of the site\'s pages', {timeout: 120_000}, () => {
  test('to other sites open outside; the frame stays on the site', async (t) => {
    const {viewer, page, opened} = await startToolbarSite(t);
    const frame = siteFrame(page);
    for (const id of ['web', 'blank', 'mail']) await frame.locator(`a#${id}`).click();
    const expected = ['http://example.net/', 'https://example.org/trips?day=1&kind=sea',
                      'mailto:skipper@example.org?subject=Trips'];
    assert.deepEqual(await settle(opened, (lines) => lines.length >= 3), expected);
    assert.match(await page.locator('#qv-status').innerText(), /Opened in your mail program/);
    // Neither a script nor a file address is handed over.
    await frame.locator('a#script').click();
    await frame.locator('a#file').click();
    // A page of the site asked for another window opens in the frame.
    await frame.locator('a#inside').click();
    await waitForSiteMarker(page, markers.team);
    assert.deepEqual(await opened(), expected);
    assert.equal(page.url(), `${viewer.origin}/`);
    assert.equal(page.context().pages().length, 1);
    assert.equal(page.frames().some((f) => /example\.(org|net)|^file:/.test(f.url())), false);
  });
});

describe('the toolbar row', {timeout: 180_000}, () => {
  test('is one row at every width and scheme; what does not fit is in More', async (t) => {
    const {page} = await startToolbarSite(t);
    const seen = {};
    for (const colorScheme of ['light', 'dark']) {
      await page.emulateMedia({colorScheme});
      for (const width of [800, 1050, 1600]) {
        const what = `${width} px, ${colorScheme}`;
        await page.setViewportSize({width, height: 600});
        // The row is laid out again on the next frame after a resize.
        await page.evaluate(() => new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(resolve));
        }));
        const state = await settle(() => page.evaluate((ids) => {
          const inMenu = ids.filter((id) => document.getElementById(id).closest('#qv-more-menu'));
          return {
            inMenu,
            more: !document.getElementById('qv-more').hidden,
            scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
            toolbarScroll: document.getElementById('qv-toolbar').scrollWidth -
                document.getElementById('qv-toolbar').clientWidth,
            background: getComputedStyle(document.getElementById('qv-toolbar')).backgroundColor,
            expectedWidth: innerWidth,
          };
        }, toolbarIds), (s) => s.expectedWidth === width);
        const {height, boxes} = await toolbarLayout(page);
        assert.equal(height, 46, what);
        for (const [id, box] of Object.entries(boxes)) {
          assert.ok(box.top >= 0 && box.top + box.height <= 46, `${what}: ${id} leaves the row`);
          assert.ok(box.left + box.width <= width, `${what}: ${id} is cut off`);
        }
        const buttonTops = new Set(Object.entries(boxes)
                                       .filter(([id]) => toolbarIds.includes(id))
                                       .map(([, box]) => box.top));
        assert.equal(buttonTops.size, 1, `${what}: buttons on more than one line`);
        assert.ok(state.scroll <= 0 && state.toolbarScroll <= 0, `${what}: scrolls sideways`);
        // Each item is either in the row or in the menu, and More is there
        // exactly when the menu holds something.
        for (const id of toolbarIds) {
          const inRow = (id === 'qv-search-group' ? 'qv-search-text' : id) in boxes;
          assert.ok(state.inMenu.includes(id) !== inRow,
                    `${what}: ${id} is not either in the row or in the menu`);
        }
        assert.equal(state.more, state.inMenu.length > 0, what);
        seen[what] = state;
        await keepScreenshot(page, `viewer-toolbar-${width}-${colorScheme}.png`);
      }
    }
    assert.ok(seen['800 px, light'].inMenu.length > 0, 'nothing went into More at 800 px');
    assert.deepEqual(seen['1600 px, light'].inMenu, []);
    assert.notEqual(seen['800 px, light'].background, seen['800 px, dark'].background);

    // The menu opens under More and its buttons work.
    await page.setViewportSize({width: 640, height: 600});
    await settle(() => page.locator('#qv-more-menu #qv-link-1').count(), (n) => n === 1);
    await page.locator('#qv-more').click();
    assert.equal(await page.locator('#qv-more').getAttribute('aria-expanded'), 'true');
    await page.locator('#qv-more-menu #qv-link-1').click();
    await waitForSiteMarker(page, markers.team);
    assert.equal(await page.locator('#qv-more-menu').isHidden(), true);
  });

  test('without motion the animation stands still, hidden', async (t) => {
    const viewer = await startViewer(t, await buildSite(t));
    const context = await browser.newContext({reducedMotion: 'reduce'});
    t.after(() => context.close());
    const page = await context.newPage();
    await page.goto(viewer.url);
    await waitForSiteMarker(page, markers.index);
    assert.equal(await page.locator('#qv-animation').evaluate(
                     (img) => getComputedStyle(img).visibility), 'hidden');
  });
});

describe('find', {timeout: 120_000}, () => {
  test('counts the matches, steps through them and moves nothing', async (t) => {
    const {page} = await startToolbarSite(t);
    const before = await toolbarLayout(page);
    const frameTop = await page.locator('#qv-site').evaluate((f) => f.getBoundingClientRect().top);
    await page.locator('#qv-find').click();
    await page.locator('#qv-find-text').fill('lantern');
    // The page's agent counts and answers a moment later.
    const count = page.locator('#qv-find-count');
    const shows = (text) => settle(() => count.innerText(), (shown) => shown === text);
    assert.equal(await shows('1 of 3'), '1 of 3');
    await page.locator('#qv-find-next').click();
    assert.equal(await shows('2 of 3'), '2 of 3');
    await page.locator('#qv-find-text').press('Enter');
    assert.equal(await shows('3 of 3'), '3 of 3');
    await page.locator('#qv-find-text').press('Enter');
    assert.equal(await shows('1 of 3'), '1 of 3');
    await page.locator('#qv-find-text').press('Shift+Enter');
    assert.equal(await shows('3 of 3'), '3 of 3');
    await page.locator('#qv-find-previous').click();
    assert.equal(await shows('2 of 3'), '2 of 3');
    // The current match is the one marked.
    assert.equal(await siteFrame(page).locator('body').evaluate(() => {
      const [range] = CSS.highlights.get('qv-find-now');
      return range.startContainer.parentElement.tagName;
    }), 'B');
    assert.deepEqual(await toolbarLayout(page), before);
    assert.equal(await page.locator('#qv-site').evaluate((f) => f.getBoundingClientRect().top), frameTop);

    await page.locator('#qv-find-text').fill('no such words');
    assert.equal(await shows('No matches'), 'No matches');
    await page.locator('#qv-find-text').press('Escape');
    assert.equal(await page.locator('#qv-find-bar').isHidden(), true);
    // Ctrl+F in the site's page opens it again, by the page's agent.
    await siteFrame(page).locator('h1').click();
    await page.keyboard.press('Control+f');
    const findBar = page.locator('#qv-find-bar');
    assert.equal(await settle(() => findBar.isVisible(), (visible) => visible), true);
    assert.deepEqual(await toolbarLayout(page), before);
  });
});

describe('source, search, mail and the title', {timeout: 120_000}, () => {
  test('the source panel shows the page\'s HTML under its title', async (t) => {
    const {page} = await startToolbarSite(t);
    await page.locator('#qv-source').click();
    const panel = page.locator('#qv-source-panel');
    await settle(() => page.locator('#qv-source-text').innerText(), (text) => text.includes('<h1'));
    assert.equal(await page.locator('#qv-source-title').innerText(), 'Source of Trips');
    assert.ok((await page.locator('#qv-source-text').innerText()).includes(
        '<h1 id="marker">Trips on the water</h1>'));
    assert.equal(page.context().pages().length, 1, 'a window was opened');
    await page.keyboard.press('Escape');
    assert.equal(await panel.isHidden(), true);
  });

  test('search and mail go to the desktop\'s opener', async (t) => {
    const {page, opened} = await startToolbarSite(t);
    await page.setViewportSize({width: 1600, height: 600});
    await page.locator('#qv-search-text').fill('harbour lights & more');
    await page.locator('#qv-search-text').press('Enter');
    await page.locator('#qv-mail').click();
    const expected = ['https://duckduckgo.com/?q=harbour%20lights%20%26%20more',
                      `mailto:?subject=Trips&body=${encodeURIComponent(title)}`].sort();
    assert.deepEqual(await settle(opened, (lines) => lines.length >= 2), expected);
    assert.equal(page.context().pages().length, 1, 'a window was opened');
  });

  test('the window and the toolbar name the page and the site', async (t) => {
    const {page} = await startToolbarSite(t);
    const named = async () => ({
      window: await page.title(),
      shown: await page.locator('#qv-heading').evaluate((h) => h.textContent),
    });
    const trips = {window: `Trips \u2013 ${title}`, shown: `Trips${title}`};
    assert.deepEqual(await settle(named, (n) => n.window === trips.window), trips);
    assert.equal(await page.locator('#qv-site').getAttribute('title'), title);
    await page.locator('#qv-home').click();
    await waitForSiteMarker(page, 'Trips on the water');
    await siteFrame(page).locator('a#inside').click();
    await waitForSiteMarker(page, markers.team);
    const team = {window: `The keepers \u2013 ${title}`, shown: `The keepers${title}`};
    assert.deepEqual(await settle(named, (n) => n.window === team.window), team);
    // Alt+Left goes back, from the site's page as from the toolbar.
    await siteFrame(page).locator('h1').click();
    await page.keyboard.press('Alt+ArrowLeft');
    await waitForSiteMarker(page, 'Trips on the water');
    assert.deepEqual(await settle(named, (n) => n.window === trips.window), trips);
  });

  test('a site in its last week says when it expires', async (t) => {
    const exe = await buildSite(t, {prefs: [...basePrefs(), 'Days=3']});
    const viewer = await startViewer(t, exe);
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    const status = page.locator('#qv-status[role="status"]');
    assert.equal(await status.innerText(), 'This site expires in 3 days');
  });
});

describe('favourites', {timeout: 120_000}, () => {
  test('are added, listed, and opened after the viewer starts again', async (t) => {
    const stateHome = await tempDir(t);
    const first = await startToolbarSite(t, {stateHome});
    await siteFrame(first.page).locator('a#inside').click();
    await waitForSiteMarker(first.page, markers.team);
    await first.page.locator('#qv-bookmark').click();
    // The panel opens once the viewer has answered with the list.
    await first.page.locator('#qv-favourites-empty').waitFor();
    await first.page.locator('#qv-favourite-add').click();
    const entries = first.page.locator('#qv-favourite-list .qv-favourite-open');
    assert.deepEqual(await settle(() => entries.allInnerTexts(), (list) => list.length === 1),
                     ['The keepers']);
    await first.viewer.stop();

    const second = await startToolbarSite(t, {stateHome, exe: first.exe});
    await second.page.locator('#qv-bookmark').click();
    const listed = second.page.locator('#qv-favourite-list .qv-favourite-open');
    assert.deepEqual(await settle(() => listed.allInnerTexts(), (list) => list.length === 1),
                     ['The keepers']);
    await listed.first().click();
    await waitForSiteMarker(second.page, markers.team);
    await second.page.locator('#qv-bookmark').click();
    await second.page.locator('.qv-favourite-remove').click();
    assert.equal(await settle(() => listed.count(), (n) => n === 0), 0);
  });

  test('of a protected page are kept without its title', async (t) => {
    const stateHome = await tempDir(t);
    const prefs = [...basePrefs(), 'AllowFavorites=1'];
    const exe = await buildSite(t, {prefs, protect: {'secret.html': 'lamp oil'}});
    const viewer = await startViewer(t, exe, {stateHome});
    const {page} = await openViewer(t, browser, viewer);
    const methods = [];
    page.on('request', (request) => {
      if (request.url().includes('/qv/favourites')) methods.push(request.method());
    });
    await waitForSiteMarker(page, markers.index);
    const favourites = page.locator('#qv-favourite-list .qv-favourite-open');
    const addShown = async (count) => {
      await page.locator('#qv-bookmark').click();
      await page.locator('#qv-favourite-add').click();
      await settle(() => favourites.count(), (n) => n === count);
      await page.keyboard.press('Escape');
    };
    await siteFrame(page).locator('a#to-team').click();
    await waitForSiteMarker(page, markers.team);
    await addShown(1);
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/secret.html'));
    await submitPagePasswordPatiently(page, 'lamp oil');
    await waitForSiteMarker(page, markers.secret);
    const secretTitle = await siteFrame(page).locator('body').evaluate(() => document.title);
    await addShown(2);
    // Listed by its address, which opens it again. (The panel opens once the
    // viewer has answered with the list.)
    await page.locator('#qv-bookmark').click();
    await page.locator('#qv-favourites').waitFor({state: 'visible'});
    assert.deepEqual(await favourites.allInnerTexts(), ['The keepers', '/site/secret.html']);
    assert.ok(methods.length > 0 && methods.every((method) => method === 'POST'), `${methods}`);
    await page.keyboard.press('Escape');
    await siteFrame(page).locator('body').evaluate(() => (location.href = '/site/index.html'));
    await waitForSiteMarker(page, markers.index);
    await page.locator('#qv-bookmark').click();
    await favourites.last().click();
    await waitForSiteMarker(page, markers.secret);
    // On disk: the other page's title, nothing of the protected one's.
    assert.notEqual((await traces([stateHome], ['The keepers'])).length, 0);
    assert.deepEqual(await traces([stateHome], [secretTitle, markers.secret]), []);
  });
});

describe('print', {timeout: 120_000}, () => {
  // The page's window.print, replaced before any script of the page runs
  // (and so before the agent takes it) by one that counts its calls.
  const countPrints = () => {
    window.print = () => {
      window.qvPrints = (window.qvPrints ?? 0) + 1;
    };
  };
  const prints = (page) => siteFrame(page).locator('body').evaluate(() => window.qvPrints ?? 0);

  const cases = [
    {name: 'allowed: the button and Ctrl+P print the page', allow: true},
    {name: 'not allowed: neither Ctrl+P nor the page itself prints', allow: false},
  ];
  for (const {name, allow} of cases) {
    test(name, async (t) => {
      const prefs = [...basePrefs(), `AllowPrint=${allow ? 1 : 0}`];
      const viewer = await startViewer(t, await buildSite(t, {prefs}));
      const context = await browser.newContext();
      t.after(() => context.close());
      await context.addInitScript(countPrints);
      const page = await context.newPage();
      await page.goto(viewer.url);
      await waitForSiteMarker(page, markers.index);
      assert.equal(await page.locator('#qv-print').count(), allow ? 1 : 0);
      if (allow) {
        await page.locator('#qv-print').click();
        assert.equal(await settle(() => prints(page), (n) => n === 1), 1);
      }
      // Ctrl+P typed in the page, then in the toolbar.
      await siteFrame(page).locator('h1').click();
      await page.keyboard.press('Control+p');
      await page.locator('#qv-title').click();
      await page.keyboard.press('Control+p');
      const expected = allow ? 3 : 0;
      assert.equal(await settle(() => prints(page), (n) => n === expected), expected);
      if (!allow) {
        // The page's own call does not print either.
        await siteFrame(page).locator('body').evaluate(() => window.print());
        assert.equal(await prints(page), 0);
      }
    });
  }
});
