// The bundled example site, compiled by examples/build_example.sh with the
// real quorvexc and support archive, and browsed as its visitors would.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {symlink} from 'node:fs/promises';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';

import {launchBrowser, openViewer, siteFrame, submitPassword} from './support/browser.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {startViewer} from './support/viewer.mjs';

const buildScript = fileURLToPath(new URL('../../examples/build_example.sh', import.meta.url));
// The sample password the script prints for the protected club page.
const clubPassword = 'spokes-and-tea';

// Runs the example's build script against the programs of this build, with
// its output in a temporary directory; returns the compiled program.
async function compileExample(t) {
  const binDir = process.env.QUORVEX_BIN_DIR;
  if (!binDir) throw new Error('QUORVEX_BIN_DIR is not set: run these tests through ctest');
  const buildDir = await tempDir(t);
  await symlink(binDir, join(buildDir, 'bin'));
  await promisify(execFile)(buildScript, [], {env: {...process.env, BUILD_DIR: buildDir}});
  return join(buildDir, 'example', 'harbour-lane');
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

describe('the compiled example site', {timeout: 120_000}, () => {
  test('serves its start page, its images and its protected club page', async (t) => {
    const viewer = await startViewer(t, await compileExample(t));
    const {page} = await openViewer(t, browser, viewer);
    const frame = siteFrame(page);
    await frame.locator('h1', {hasText: 'Harbour Lane Cycles'}).waitFor();
    assert.equal((await page.locator('#qv-title').innerText()).trim(), 'Harbour Lane Cycles');

    const logo = frame.locator('img[src="images/logo.svg"]');
    await logo.waitFor();
    assert.ok(await logo.evaluate((img) => img.complete && img.naturalWidth > 0));

    await frame.locator('a[href="club/routes.html"]').first().click();
    await submitPassword(page, 'not-the-password');
    assert.equal(await frame.locator('#qv-error').count(), 1);
    await submitPassword(page, clubPassword);
    await frame.locator('h1', {hasText: 'Club routes (members only)'}).waitFor();
  });
});
