// Draws the manual's pictures of the viewer's toolbar: a test site with every
// toolbar setting on, two link buttons and the default animation, at 800,
// 1050 and 1600 pixels wide in the light and the dark colour scheme, written
// to docs/images/viewer-toolbar-<width>-<scheme>.png; the toolbar's prompt
// for the password of a protected page, after a wrong password, 1050 pixels
// wide, docs/images/viewer-password-prompt-<scheme>.png; and the link
// buttons' picture, docs/images/viewer-link-buttons.png: four link buttons
// beside the buttons a site without Source and Search has, 1100 pixels wide.
//
//   cd tests/e2e && QUORVEX_VIEWER=$B/bin/quorvex-viewer \
//     QUORVEX_MAKE_TEST_SITE=$B/tests/viewer/make_test_site QUORVEX_BIN_DIR=$B/bin \
//     node toolbar_screenshots.mjs
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {launchBrowser, submitPagePassword, unlockError, waitForSiteMarker} from './support/browser.mjs';
import {basePrefs, buildSite, markers} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

const images = fileURLToPath(new URL('../../docs/images/', import.meta.url));
const animation = join(process.env.QUORVEX_BIN_DIR ?? '', '..', 'art', 'def.avi');

export const everyFlag = ['AllowHome', 'AllowFind', 'AllowPrint', 'AllowSource', 'AllowMail',
                          'AllowFavorites', 'AllowSearch', 'AllowMenu'].map((flag) => `${flag}=1`);
export const twoLinks = ['Link1=Opening hours\tabout\\team.html',
                         'Link2=Harbour web site\thttps://example.org/harbour'];

// What the helpers expect of a test: cleanups run at the end.
const cleanups = [];
const t = {after: (cleanup) => cleanups.push(cleanup)};

try {
  const exe = await buildSite(t, {
    prefs: [...basePrefs(), ...everyFlag, ...twoLinks],
    avi: animation,
    protect: {'docs/private.html': 'Reef#2'},
  });
  const viewer = await startViewer(t, exe);
  const browser = await launchBrowser();
  cleanups.push(() => browser.close());
  // The start address works once: one page, resized and recoloured.
  const page = await browser.newPage({viewport: {width: 1600, height: 260}});
  await page.goto(viewer.url);
  await waitForSiteMarker(page, markers.index);
  await page.frameLocator('iframe#qv-site').locator('a#to-team').click();
  await waitForSiteMarker(page, markers.team);
  await page.locator('#qv-animation').evaluate((img) => img.decode());
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({colorScheme: scheme});
    for (const width of [800, 1050, 1600]) {
      await page.setViewportSize({width, height: 260});
      // The row is laid out again on the next frame after a resize.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const file = join(images, `viewer-toolbar-${width}-${scheme}.png`);
      await page.screenshot({path: file});
      console.log(file);
    }
  }

  // The prompt for a protected page, with no page of the site behind it,
  // after a wrong password; the field keeps the focus.
  await page.setViewportSize({width: 1050, height: 420});
  await page.frameLocator('iframe#qv-site').locator('body').evaluate(
      () => (location.href = '/site/docs/private.html'));
  await submitPagePassword(page, 'reef');
  await unlockError(page);
  await page.locator('#qv-page-password').focus();
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({colorScheme: scheme});
    const file = join(images, `viewer-password-prompt-${scheme}.png`);
    await page.screenshot({path: file});
    console.log(file);
  }

  const fourLinks = ['Link1=Our team\tabout\\team.html', 'Link2=Opening hours\tdocs\\start.html',
                     'Link3=Harbour web site\thttps://example.org/harbour',
                     'Link4=Write to us\tmailto:lights@example.org'];
  const fewerFlags = ['AllowHome', 'AllowFind', 'AllowPrint', 'AllowMail', 'AllowFavorites']
                         .map((flag) => `${flag}=1`);
  const linksExe = await buildSite(t, {prefs: [...basePrefs(), ...fewerFlags, ...fourLinks],
                                       avi: animation});
  const linksViewer = await startViewer(t, linksExe);
  const linksPage = await browser.newPage({viewport: {width: 1100, height: 230}});
  await linksPage.goto(linksViewer.url);
  await waitForSiteMarker(linksPage, markers.index);
  await linksPage.locator('#qv-animation').evaluate((img) => img.decode());
  const file = join(images, 'viewer-link-buttons.png');
  await linksPage.screenshot({path: file});
  console.log(file);
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup();
}
