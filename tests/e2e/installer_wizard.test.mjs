// An installation package made by quorvexc, walked through its wizard in
// Chromium as a person would: the licence, the folder, the user's details and
// the mail that carries them; then the installed program is where the wizard
// said and opens the site.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {once} from 'node:events';
import {access, mkdir, readFile, writeFile} from 'node:fs/promises';
import {join} from 'node:path';
import {createInterface} from 'node:readline';
import {after, before, describe, test} from 'node:test';

import {keepScreenshot, launchBrowser} from './support/browser.mjs';
import {tempDir} from './support/temp_dir.mjs';
import {startViewer} from './support/viewer.mjs';

// How long the package may take to print its address or to end after the
// person finished; a guard against hangs, not a measurement.
const kLimitMs = 20_000;

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// The password of the packages the tests make.
const installPassword = 'low tide at 6';

// A project of a one-page site with an installation package that shows the
// default licence, is encrypted under `installPassword` and asks for the
// user's details; compiled. Returns the package.
async function compilePackage(root) {
  const quorvexc = join(process.env.QUORVEX_BIN_DIR, 'quorvexc');
  const site = join(root, 'site');
  await mkdir(site);
  await writeFile(join(site, 'index.html'),
                  '<!DOCTYPE html><title>Tide tables</title><h1 id="marker">Tide tables</h1>');
  const project = join(root, 'tide.qvx');
  const program = join(root, 'out', 'tide');
  await mkdir(join(root, 'out'));
  execFileSync(quorvexc, [
    'new', project, '--web-dir', site, '--start-page', join(site, 'index.html'), '--title',
    'Tide Tables', '--output', program,
  ]);
  execFileSync(quorvexc, [
    'set', project, 'InstallFile=1', 'ShowLicence=1', 'UserDetails=1',
    'MailAddr=tides@example.org', 'ProgramDir=Tide Tables', 'EncryptInstall=1',
  ]);
  const passwordFile = join(root, 'password.txt');
  await writeFile(passwordFile, `${installPassword}\n`);
  execFileSync(quorvexc, ['install-password', project, '--password-file', passwordFile]);
  execFileSync(quorvexc, ['compile', project, '--quiet']);
  return `${program}-setup`;
}

// Runs the package's wizard without a browser of its own in a person's
// `home`; resolves to { url, exited } once it printed its address.
async function startWizard(t, setup, home) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
  };
  const child = spawn(setup, ['--no-browser'], {env, stdio: ['ignore', 'pipe', 'inherit']});
  t.after(() => child.kill('SIGKILL'));
  const exited = once(child, 'exit');
  const lines = createInterface({input: child.stdout});
  const timer = setTimeout(() => child.kill('SIGKILL'), kLimitMs);
  const [url] = await once(lines, 'line');
  clearTimeout(timer);
  return {url, exited};
}

// A compiled package's wizard, started in a fresh home, open in a page of
// Chromium: { root, home, wizard, context, page }.
async function openWizard(t) {
  const root = await tempDir(t);
  const setup = await compilePackage(root);
  const home = join(root, 'home');
  await mkdir(home);
  const wizard = await startWizard(t, setup, home);
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.setViewportSize({width: 760, height: 640});
  await page.goto(wizard.url);
  return {root, home, wizard, context, page};
}

describe('the installation wizard in Chromium', {timeout: 180_000}, () => {
  test('installs after the licence is accepted and offers the details as mail', async (t) => {
    const {root, home, wizard, context, page} = await openWizard(t);
    assert.equal(await page.locator('h1').innerText(), 'Install Tide Tables');
    // The project has no licence of its own: the default one is shown.
    assert.match(await page.locator('.licence').innerText(), /If you do not agree to these terms/);

    // The folder asked for is where the program's own folder goes.
    const folder = join(root, 'apps', 'Tide Tables');
    await page.locator('#dest').fill(join(root, 'apps'));
    await keepScreenshot(page, 'installer-wizard.png');
    // Without the licence accepted nothing is installed.
    await page.getByRole('button', {name: 'Install'}).click();
    await page.locator('p.error').waitFor();
    await assert.rejects(access(folder));
    assert.equal(await page.locator('#dest').inputValue(), join(root, 'apps'));

    // Nor with a wrong installation password.
    await page.getByLabel('I accept the licence').check();
    await page.getByLabel('Installation password').fill('high tide');
    await page.getByRole('button', {name: 'Install'}).click();
    await page.locator('p.error', {hasText: 'installation password is wrong'}).waitFor();
    await assert.rejects(access(folder));

    await page.getByLabel('Installation password').fill(installPassword);
    await page.getByRole('button', {name: 'Install'}).click();
    await page.getByText('is installed as').waitFor();
    const program = join(folder, 'tide');
    assert.equal(await page.locator('code').first().innerText(), program);
    await keepScreenshot(page, 'installer-installed.png');

    await page.getByLabel('Name').fill('Ann Lee');
    await page.getByLabel('Organisation').fill('Harbour & Co');
    await page.getByLabel('E-mail').fill('ann@example.org');
    await page.getByRole('button', {name: 'Next'}).click();
    await keepScreenshot(page, 'installer-details-mail.png');
    const mail = new URL(await page.locator('a#mail').getAttribute('href'));
    assert.equal(mail.protocol, 'mailto:');
    assert.equal(mail.pathname, 'tides@example.org');
    const body = mail.searchParams.get('body');
    for (const given of ['Ann Lee', 'Harbour & Co', 'ann@example.org']) {
      assert.ok(body.includes(given), `${given} in ${body}`);
    }

    await page.getByRole('button', {name: 'Finish'}).click();
    await page.getByText('The installer has finished').waitFor();
    const [code] = await wizard.exited;
    assert.equal(code, 0);

    // The installed program and its launcher, and the site it serves.
    const launcher =
        await readFile(join(home, 'data', 'applications', 'Tide-Tables.desktop'), 'utf8');
    assert.match(launcher, /^Name=Tide Tables$/m);
    const viewer = await startViewer(t, program);
    const site = await context.newPage();
    await site.goto(viewer.url);
    await site.frameLocator('iframe#qv-site').locator('#marker', {hasText: 'Tide tables'}).waitFor();
  });

  test('cancelled, installs nothing', async (t) => {
    const {home, wizard, page} = await openWizard(t);
    await page.getByRole('button', {name: 'Cancel'}).click();
    await page.getByText('The installer has finished').waitFor();
    const [code] = await wizard.exited;
    assert.equal(code, 0);
    await assert.rejects(access(join(home, 'data', 'applications', 'Tide-Tables.desktop')));
    await assert.rejects(access(join(home, '.local')));
  });
});
