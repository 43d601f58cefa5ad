// An installation package made by quorvexc, walked through its wizard in
// Chromium as a person would: the licence, the folder, the user's details and
// the mail that carries them; then the installed program is where the wizard
// said and opens the site.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {once} from 'node:events';
import {access, chmod, mkdir, readdir, readFile, writeFile} from 'node:fs/promises';
import {join, relative} from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';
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
async function startWizard(t, setup, home, extra = {}) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    ...extra,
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
// `env(home)` adds to the wizard's environment.
async function openWizard(t, env = () => ({})) {
  const root = await tempDir(t);
  const setup = await compilePackage(root);
  const home = join(root, 'home');
  await mkdir(home);
  const wizard = await startWizard(t, setup, home, env(home));
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.setViewportSize({width: 760, height: 640});
  await page.goto(wizard.url);
  return {root, home, wizard, context, page};
}

// Presses the wizard's last button, `caption`: the page says the installer
// has finished (the window the installer opens itself is then closed).
async function finish(page, caption) {
  await page.getByRole('button', {name: caption}).click();
  await page.getByText('The installer has finished').waitFor();
}

// Stand-ins, first on the PATH, for the programs an installed program and
// its uninstaller start: "chromium" notes its arguments and the process
// that started it and ends; "zenity" notes its arguments and answers with
// the exit status in the file "answer" beside it (0: yes). Returns { bin,
// record(name) }: record resolves to the lines the stand-in `name` wrote.
async function standIns(t) {
  const bin = await tempDir(t);
  const note = (name) =>
      `#!/bin/sh\nprintf '%s\\n' "parent=$PPID" "$@" >> '${join(bin, name + '.txt')}'\n`;
  await writeFile(join(bin, 'chromium'), note('chromium'));
  await writeFile(join(bin, 'zenity'), `${note('zenity')}exit "$(cat '${join(bin, 'answer')}')"\n`);
  await writeFile(join(bin, 'answer'), '0');
  for (const name of ['chromium', 'zenity']) await chmod(join(bin, name), 0o755);
  const record = async (name) =>
      (await readFile(join(bin, name + '.txt'), 'utf8').catch(() => '')).split('\n').filter(Boolean);
  return {bin, record};
}

// Calls `probe` until it gives something, for what other processes do;
// throws after the limit.
async function eventually(probe, what) {
  const deadline = Date.now() + kLimitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} did not happen`);
    await sleep(100);
  }
}

// The program of a desktop entry's Exec value as one argument: quoted or
// not, with the string value's and the quoting's escapes undone.
function execProgram(exec) {
  const value = exec.replace(/\\(.)/g, '$1');
  if (!value.startsWith('"')) return value.replaceAll('%%', '%');
  return value.slice(1, value.lastIndexOf('"')).replace(/\\(.)/g, '$1').replaceAll('%%', '%');
}

// Every file and folder under `root`, relative to it, folders ending in "/".
async function treeOf(root) {
  const names = await readdir(root, {recursive: true, withFileTypes: true}).catch(() => []);
  return names
      .map((entry) => {
        const name = relative(root, join(entry.parentPath ?? entry.path, entry.name));
        return entry.isDirectory() ? `${name}/` : name;
      })
      .sort();
}

describe('the installation wizard in Chromium', {timeout: 180_000}, () => {
  test('installs after the licence is accepted and offers the details as mail', async (t) => {
    const {root, home, wizard, context, page} = await openWizard(t);
    assert.equal(await page.locator('h1').innerText(), 'Install Tide Tables');
    // The project has no licence of its own: the default one is shown.
    assert.match(await page.locator('.licence').innerText(), /If you do not agree to these terms/);

    // The folder asked for is where the program's own folder goes.
    // The folder shown is the program's own: the one it goes into.
    assert.match(await page.locator('#folder').inputValue(), /\/Tide Tables$/);
    const folder = join(root, 'apps', 'Tide Tables');
    await page.locator('#folder').fill(folder);
    await keepScreenshot(page, 'installer-wizard.png');
    // Without the licence accepted nothing is installed.
    await page.getByRole('button', {name: 'Install'}).click();
    await page.locator('p.error').waitFor();
    await assert.rejects(access(folder));
    assert.equal(await page.locator('#folder').inputValue(), folder);

    // Nor with a wrong installation password.
    await page.getByLabel('I accept the licence').check();
    await page.getByLabel('Installation password').fill('high tide');
    await page.getByRole('button', {name: 'Install'}).click();
    await page.locator('p.error', {hasText: 'installation password is wrong'}).waitFor();
    await assert.rejects(access(folder));
    // Every attempt was answered with the way back to the page: Back shows
    // the wizard's page, never a form sent again.
    const back = await page.goBack();
    assert.equal(back?.status(), 200);
    assert.equal(await page.locator('h1').innerText(), 'Install Tide Tables');
    await page.goForward();

    await page.getByLabel('Installation password').fill(installPassword);
    await page.getByRole('button', {name: 'Install'}).click();
    await page.locator('#installed').waitFor();
    const program = join(folder, 'tide');
    assert.equal(await page.locator('#installed').innerText(), folder);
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

    await finish(page, 'Finish');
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
    await finish(page, 'Cancel');
    const [code] = await wizard.exited;
    assert.equal(code, 0);
    await assert.rejects(access(join(home, 'data', 'applications', 'Tide-Tables.desktop')));
    await assert.rejects(access(join(home, '.local')));
  });

  test('opens the installed program, and its launcher uninstalls exactly it', async (t) => {
    const {bin, record} = await standIns(t);
    const state = (home) => join(home, 'state');
    const {root, home, wizard, page} = await openWizard(t, (home) => ({
      PATH: `${bin}:${process.env.PATH}`,
      XDG_STATE_HOME: state(home),
      DISPLAY: '',
      WAYLAND_DISPLAY: '',
    }));
    // A neighbour: another program's folder, launcher and state.
    const neighbour = {
      'apps/Charts/charts': 'not ours',
      'home/data/applications/Charts.desktop': 'not ours',
      'home/state/quorvex-viewer/99/keep': 'not ours',
      'home/state/quorvex-viewer/profiles/99/Default/Preferences': 'not ours',
      'home/state/quorvex-viewer/favourites-99': 'not ours',
    };
    for (const [name, text] of Object.entries(neighbour)) {
      await mkdir(join(root, name, '..'), {recursive: true});
      await writeFile(join(root, name), text);
    }
    const before = await treeOf(root);

    const folder = join(root, 'apps', 'Tide Tables');
    await page.getByLabel('I accept the licence').check();
    await page.getByLabel('Installation password').fill(installPassword);
    await page.locator('#folder').fill(folder);
    await page.getByRole('button', {name: 'Install'}).click();
    await page.locator('#installed').waitFor();

    // Open starts the installed program, which opens its window (here the
    // stand-in browser, which notes the program that started it).
    await page.getByRole('button', {name: 'Open'}).click();
    await page.locator('#opened', {hasText: 'Tide Tables was started.'}).waitFor();
    const started = await eventually(async () => {
      const lines = await record('chromium');
      return lines.length > 0 && lines;
    }, 'the installed program\'s window');
    const program = Number(started[0].slice('parent='.length));
    t.after(() => {
      try {
        process.kill(program, 'SIGKILL');
      } catch {
        // ended already
      }
    });
    assert.equal(
        (await readFile(`/proc/${program}/cmdline`, 'utf8')).split('\0')[0], join(folder, 'tide'));
    assert.ok(started.some((line) => /^--app=file:\/\/.*\/start\.html$/.test(line)), `${started}`);
    // What the program keeps of its own: its browser profile.
    const profiles = join(state(home), 'quorvex-viewer', 'profiles');
    const own = await eventually(async () => {
      const names = await readdir(profiles).catch(() => []);
      return names.find((name) => name !== '99');
    }, 'the program\'s profile');
    process.kill(program, 'SIGTERM');
    await keepScreenshot(page, 'installer-opened.png');

    // Finish closes the window and ends the installer.
    await finish(page, 'Finish');
    const [code] = await wizard.exited;
    assert.equal(code, 0);

    // The launcher's Uninstall action asks first (no terminal: the
    // desktop's dialog); kept, nothing goes.
    const launcherFile = join(home, 'data', 'applications', 'Tide-Tables.desktop');
    const launcher = await readFile(launcherFile, 'utf8');
    assert.match(launcher, /^Actions=uninstall;$/m);
    const action = /\[Desktop Action uninstall\]\nName=Uninstall\nExec=(.*)\n/.exec(launcher);
    assert.ok(action, launcher);
    const uninstall = execProgram(action[1]);
    assert.equal(uninstall, join(folder, 'uninstall'));
    const run = async () => {
      const child = spawn(uninstall, [], {
        env: {PATH: `${bin}:/usr/bin:/bin`, HOME: home, XDG_STATE_HOME: state(home)},
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      const [status] = await once(child, 'exit');
      return status;
    };
    const installed = await treeOf(root);
    await writeFile(join(bin, 'answer'), '1');
    assert.equal(await run(), 1);
    assert.ok((await record('zenity')).includes('--question'));
    assert.deepEqual(await treeOf(root), installed);
    assert.ok(installed.includes(`home/state/quorvex-viewer/profiles/${own}/`));

    // Answered yes: everything the installation made goes, and what the
    // program kept of its own; the neighbour's files stay.
    await writeFile(join(bin, 'answer'), '0');
    assert.equal(await run(), 0);
    // Made by the program and shared with every other: the state folder,
    // its folder of profiles and the browsers' log.
    const shared = ['home/state/quorvex-viewer/browser.log'];
    assert.deepEqual(
        await treeOf(root),
        [...before, ...shared.filter((name) => installed.includes(name))].sort());
  });
});
