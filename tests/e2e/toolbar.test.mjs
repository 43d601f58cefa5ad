// The toolbar holds exactly the buttons the site's flags allow: Back and
// Forward always, every other one only when its flag is exactly "1".
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, openViewer, settle, siteFrame, waitForSiteMarker} from './support/browser.mjs';
import {basePrefs, buildSite, markers} from './support/site.mjs';
import {startViewer} from './support/viewer.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const buttonOfFlag = {
  AllowHome: 'qv-home',
  AllowFind: 'qv-find',
  AllowPrint: 'qv-print',
  AllowSource: 'qv-source',
  AllowMail: 'qv-mail',
  AllowFavorites: 'qv-bookmark',
  AllowSearch: 'qv-search',
};
const alwaysThere = ['qv-back', 'qv-forward'];
const allButtons = [...alwaysThere, ...Object.values(buttonOfFlag)];
const flags = Object.keys(buttonOfFlag);

// "WebPrefs" lines after the base ones, and the flag-governed buttons
// expected besides Back and Forward.
const cases = [
  {name: 'no flags', lines: [], buttons: []},
  {name: 'every flag "1"', lines: flags.map((f) => `${f}=1`), buttons: Object.values(buttonOfFlag)},
  {name: 'every flag "0"', lines: flags.map((f) => `${f}=0`), buttons: []},
  ...flags.map((flag) => ({
                 name: `only ${flag}`,
                 lines: flags.map((f) => `${f}=${f === flag ? 1 : 0}`),
                 buttons: [buttonOfFlag[flag]],
               })),
  {
    name: 'all but AllowHome and AllowSearch',
    lines: flags.map((f) => `${f}=${f === 'AllowHome' || f === 'AllowSearch' ? 0 : 1}`),
    buttons: ['qv-find', 'qv-print', 'qv-source', 'qv-mail', 'qv-bookmark'],
  },
  {
    name: 'values that are not exactly "1"',
    lines: ['AllowHome=yes', 'AllowFind=true', 'AllowPrint=01', 'AllowSource=2', 'AllowMail=on'],
    buttons: [],
  },
  {
    name: 'a key in other letter case',
    lines: ['allowprint=1', 'ALLOWMAIL=1'],
    buttons: ['qv-print', 'qv-mail']
  },
  {
    name: 'the first of two lines wins',
    lines: ['AllowFind=1', 'AllowFind=0', 'AllowHome=0', 'AllowHome=1'],
    buttons: ['qv-find']
  },
  {name: 'flags without buttons', lines: ['AllowMenu=1', 'Maximize=1'], buttons: []},
];

describe('toolbar buttons', {timeout: 300_000}, () => {
  for (const {name, lines, buttons} of cases) {
    test(name, async (t) => {
      const viewer = await startViewer(t, await buildSite(t, {prefs: [...basePrefs(), ...lines]}));
      const {page} = await openViewer(t, browser, viewer);
      await waitForSiteMarker(page, markers.index);
      const present = await page.evaluate(
          (ids) => ids.filter((id) => document.getElementById(id) !== null), allButtons);
      assert.deepEqual(new Set(present), new Set([...alwaysThere, ...buttons]));
      for (const id of present)
        assert.ok(await page.locator(`#${id}`).isVisible(), `#${id} is hidden`);
    });
  }
});

describe('the context menu', {timeout: 120_000}, () => {
  // Whether a right click's contextmenu event is cancelled, in the toolbar
  // page and in the site's page.
  async function menuBlocked(page) {
    const fire = (element) => !element.dispatchEvent(
        new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2}));
    return {
      toolbar: await page.locator('#qv-title').evaluate(fire),
      site: await siteFrame(page).locator('#marker').evaluate(fire),
    };
  }

  const menuCases = [
    {lines: ['AllowMenu=1'], blocked: false},
    {lines: ['AllowMenu=0'], blocked: true},
    {lines: [], blocked: true},
  ];
  for (const {lines, blocked} of menuCases) {
    test(
        `${lines[0] ?? 'no AllowMenu'}: the menu is ${blocked ? 'blocked' : 'allowed'}`,
        async (t) => {
          const viewer =
              await startViewer(t, await buildSite(t, {prefs: [...basePrefs(), ...lines]}));
          const {page} = await openViewer(t, browser, viewer);
          await waitForSiteMarker(page, markers.index);
          const expected = {toolbar: blocked, site: blocked};
          const isExpected = (state) => state.toolbar === blocked && state.site === blocked;
          assert.deepEqual(await settle(() => menuBlocked(page), isExpected), expected);
          // Still so on the next page of the site.
          await siteFrame(page).locator('a#to-team').click();
          await waitForSiteMarker(page, markers.team);
          assert.deepEqual(await settle(() => menuBlocked(page), isExpected), expected);
        });
  }
});
