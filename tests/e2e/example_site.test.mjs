// The bundled example site, compiled by examples/build_example.sh with the
// real quorvexc and support archive, and browsed as its visitors would; and
// compiled again with a whole-site password, its entries then checked with
// the engine and with 7-Zip.
import assert from 'node:assert/strict';
import {execFile, execFileSync, spawnSync} from 'node:child_process';
import {readFile, symlink, writeFile} from 'node:fs/promises';
import {dirname, join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';

import {
  frameWith,
  launchBrowser,
  openViewer,
  siteFrame,
  submitPagePassword,
  submitPagePasswordPatiently,
  submitSitePassword,
  submitSitePasswordPatiently,
  unlockError,
} from './support/browser.mjs';
import {archiveResignedToStandard} from './support/resign.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {startViewer} from './support/viewer.mjs';

const buildScript = fileURLToPath(new URL('../../examples/build_example.sh', import.meta.url));
const exampleSite = fileURLToPath(new URL('../../examples/site', import.meta.url));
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
    assert.notEqual((await submitPagePassword(page, 'not-the-password')).status, 200);
    await unlockError(page);
    assert.equal((await submitPagePassword(page, clubPassword)).status, 200);
    await frame.locator('h1', {hasText: 'Club routes (members only)'}).waitFor();
  });

  test('named through a link, with its start page by its own path, opens on that page',
       async (t) => {
         const dir = await tempDir(t);
         const link = join(dir, 'site-link');
         await symlink(exampleSite, link);
         const quorvexc = join(process.env.QUORVEX_BIN_DIR, 'quorvexc');
         const project = join(dir, 'linked.qvx');
         const program = join(dir, 'linked');
         await promisify(execFile)(quorvexc, [
           'new', project, '--web-dir', link, '--start-page', join(exampleSite, 'index.html'),
           '--title', 'Linked', '--output', program,
         ]);
         await promisify(execFile)(quorvexc, ['compile', project, '--strict']);
         const prefs = execFileSync(quorvexc, ['zip', 'cat', program, 'WebPrefs'], {encoding: 'utf8'});
         assert.match(prefs, /^StartPage=index\.html\r$/m);

         const viewer = await startViewer(t, program);
         const {page} = await openViewer(t, browser, viewer);
         await siteFrame(page).locator('h1', {hasText: 'Harbour Lane Cycles'}).waitFor();
       });

  test('with a whole-site password every file is AES-256 and opens with its own password',
       async (t) => {
         const program = await compileExample(t);
         const quorvexc = join(process.env.QUORVEX_BIN_DIR, 'quorvexc');
         const project = join(dirname(program), 'harbour-lane.qvx');
         const sitePassword = 'harbour lights at dusk';
         execFileSync(quorvexc, ['site-password', project], {input: `${sitePassword}\n`});
         execFileSync(quorvexc, ['compile', project, '--quiet']);

         // The engine: every entry of the site, settings included, is AES-256.
         const entries = JSON.parse(execFileSync(quorvexc, ['zip', 'list', '--json', program]));
         const controls = ['def.avi', 'Pages'];
         for (const entry of entries) {
           const cipher = controls.includes(entry.name) ? 'none' : 'aes256';
           assert.equal(entry.cipher, cipher, entry.name);
         }

         // 7-Zip: each file opens with its own password and with no other.
         const standard = join(dirname(program), 'standard.zip');
         await writeFile(standard, archiveResignedToStandard(await readFile(program)));
         const extracted = (name, password) => {
           const run = spawnSync('7z', ['x', '-so', `-p${password}`, standard, name]);
           return run.status === 0 ? run.stdout : null;
         };
         const pagePasswords = {'club/routes.html': clubPassword};
         for (const {name} of entries) {
           if (controls.includes(name) || name === 'WebPrefs') continue;
           const password = pagePasswords[name] ?? sitePassword;
           const file = await readFile(join(exampleSite, name));
           assert.ok(extracted(name, password)?.equals(file), `${name} with its password`);
           for (const wrong of ['wrong', clubPassword, sitePassword]) {
             if (wrong !== password) assert.equal(extracted(name, wrong), null, `${name}: ${wrong}`);
           }
         }
         assert.ok(extracted('WebPrefs', sitePassword).toString().startsWith('ID='));

         // Chromium: the site's password, then the club page's own.
         const viewer = await startViewer(t, program);
         const {page} = await openViewer(t, browser, viewer);
         await submitSitePassword(page, clubPassword);
         await frameWith(page, '#qv-error');
         await submitSitePasswordPatiently(page, sitePassword);
         const frame = siteFrame(page);
         await frame.locator('h1', {hasText: 'Harbour Lane Cycles'}).waitFor();
         const logo = frame.locator('img[src="images/logo.svg"]');
         await logo.waitFor();
         assert.ok(await logo.evaluate((img) => img.complete && img.naturalWidth > 0));
         await frame.locator('a[href="club/routes.html"]').first().click();
         assert.notEqual((await submitPagePassword(page, sitePassword)).status, 200);
         await unlockError(page);
         await submitPagePasswordPatiently(page, clubPassword);
         await frame.locator('h1', {hasText: 'Club routes (members only)'}).waitFor();
       });
});
