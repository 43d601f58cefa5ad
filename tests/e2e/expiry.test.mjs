// Expiry: a site with "Days" keeps its first run's time in the state
// directory and, once that many days have passed, serves only the expired
// page.
import assert from 'node:assert/strict';
import {mkdir, readFile, writeFile} from 'node:fs/promises';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {allFramesHtml, cookieHeader, frameWith, launchBrowser, openViewer, submitSitePassword, waitForSiteMarker} from './support/browser.mjs';
import {decodedBody, rawGet} from './support/http.mjs';
import {basePrefs, buildSite, markers} from './support/site.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const kDay = 86_400;
const now = () => Math.floor(Date.now() / 1000);

// The state file of the site with `id` under the state directory `stateHome`.
const stateFile = (stateHome, id) => join(stateHome, 'quorvex-viewer', id);

// Builds a site with `days` (absent when undefined), locked with
// `sitePassword` when given, and, when `age` (seconds) is given, a state file
// recording a first run that long ago; starts it.
async function startAged(t, {days, age, sitePassword, contact}) {
  const id = '424242';
  const prefs = [
    ...basePrefs({id}), ...(days === undefined ? [] : [`Days=${days}`]),
    ...(contact === undefined ? [] : [`ExpiryContact=${contact}`])
  ];
  const exe = await buildSite(t, {prefs, sitePassword});
  const stateHome = await tempDir(t);
  let recorded;
  if (age !== undefined) {
    recorded = `${now() - age}\n`;
    await mkdir(join(stateHome, 'quorvex-viewer'), {recursive: true});
    await writeFile(stateFile(stateHome, id), recorded);
  }
  const viewer = await startViewer(t, exe, {stateHome});
  return {viewer, file: stateFile(stateHome, id), recorded};
}

describe('an expired site', {timeout: 180_000}, () => {
  const cases = [
    {name: 'Days=1, first run two days ago', days: '1', age: 2 * kDay},
    {name: 'Days=30, first run exactly 30 days ago', days: '30', age: 30 * kDay},
    {name: 'Days=7, first run a year ago', days: '7', age: 365 * kDay},
  ];
  for (const {name, days, age} of cases) {
    test(`${name}: only the expired page shows`, async (t) => {
      const {viewer, file, recorded} = await startAged(t, {days, age});
      const {context, page} = await openViewer(t, browser, viewer);
      await frameWith(page, '#qv-expired');
      const html = await allFramesHtml(page);
      assert.ok(!html.includes(markers.index), 'the start page is in the DOM');

      // Nothing on any port the viewer listens on: the UI's, the site's.
      const cookie = await cookieHeader(context, viewer.origin);
      const ports = await viewer.ports();
      assert.equal(ports.length, 2, `ports ${ports}`);
      for (const port of ports) {
        for (const path
                 of ['/site/index.html', '/site/about/team.html', '/site/images/gradient.png']) {
          const response = await rawGet(`http://${viewer.address}:${port}`, path, {cookie});
          const text = decodedBody(response).toString('latin1');
          const leaked = [markers.index, markers.team, 'IHDR'].filter((part) => text.includes(part));
          assert.deepEqual(leaked, [], `port ${port}: ${path} was served`);
          assert.equal(response.status, 403, `port ${port}: ${path}`);
        }
      }
      // Running an expired site does not restart its period.
      assert.equal(await readFile(file, 'utf8'), recorded);
    });
  }
});

describe('a site that has not expired', {timeout: 180_000}, () => {
  const cases = [
    {name: 'Days=30, first run an hour short of 30 days ago', days: '30', age: 30 * kDay - 3600},
    {name: 'Days=1, first run a minute ago', days: '1', age: 60},
    {name: 'no Days, an old state file', days: undefined, age: 1000 * kDay},
  ];
  for (const {name, days, age} of cases) {
    test(`${name}: the site shows and the first run's time stays`, async (t) => {
      const {viewer, file, recorded} = await startAged(t, {days, age});
      const {page} = await openViewer(t, browser, viewer);
      await waitForSiteMarker(page, markers.index);
      assert.equal(await page.locator('#qv-expired').count(), 0);
      assert.equal(await readFile(file, 'utf8'), recorded);
    });
  }

  test('the first run of a site with Days records its time', async (t) => {
    const before = now();
    const {viewer, file} = await startAged(t, {days: '7'});
    const {page} = await openViewer(t, browser, viewer);
    await waitForSiteMarker(page, markers.index);
    const afterwards = now();
    const text = await readFile(file, 'utf8');
    assert.match(text, /^\d+\n$/);
    const recorded = Number(text.trim());
    assert.ok(
        recorded >= before && recorded <= afterwards,
        `recorded ${recorded}, run ${before}..${afterwards}`);
  });
});

describe('an expired site with a whole-site password', {timeout: 120_000}, () => {
  test('shows the expired page once the password has been given', async (t) => {
    const {viewer, file, recorded} =
        await startAged(t, {days: '1', age: 2 * kDay, sitePassword: 'tide'});
    const {page} = await openViewer(t, browser, viewer);
    await submitSitePassword(page, 'tide');
    await frameWith(page, '#qv-expired');
    assert.ok(!(await allFramesHtml(page)).includes(markers.index), 'the start page is in the DOM');
    assert.equal(await readFile(file, 'utf8'), recorded);
  });
});

describe('the expired page', {timeout: 120_000}, () => {
  const months = [
    'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
    'October', 'November', 'December',
  ];
  // `seconds` since the epoch as the page writes a date, in local time.
  const longDate = (seconds) => {
    const date = new Date(seconds * 1000);
    return `${date.getDate()} ${months[date.getMonth()]} ${date.getFullYear()}`;
  };

  const cases = [
    {name: 'with a contact line', contact: 'Ask <Ann> at the harbour office & Co.'},
    {name: 'without one', contact: undefined},
  ];
  for (const {name, contact} of cases) {
    test(`${name}: says when the copy expired`, async (t) => {
      const {viewer, recorded} = await startAged(t, {days: '3', age: 10 * kDay, contact});
      const {page} = await openViewer(t, browser, viewer);
      const frame = await frameWith(page, '#qv-expired');
      const expiredOn = longDate(Number(recorded.trim()) + 3 * kDay);
      assert.equal(
          (await frame.locator('#qv-expired-on').innerText()).trim(),
          `This copy expired on ${expiredOn}. It can no longer be viewed.`);
      const shown = await frame.locator('#qv-contact').allInnerTexts();
      assert.deepEqual(shown.map((text) => text.trim()), contact === undefined ? [] : [contact]);
    });
  }
});
