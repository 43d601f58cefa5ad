// Compiled test sites: a site folder turned into a viewer executable by
// make_test_site, the way the compile does it.
import {execFile} from 'node:child_process';
import {randomInt} from 'node:crypto';
import {cp, mkdir, writeFile} from 'node:fs/promises';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';

import {tempDir} from './temp_dir.mjs';

// The fixture site: a start page, sub-directory pages, two pages the tests
// protect, a stylesheet and two small images made for these tests:
// images/gradient.png (24 x 16) was written with Python's zlib, and
// images/stripes.jpg (32 x 20) is a canvas of coloured stripes that Chromium
// encoded as JPEG.
export const fixtureSite = fileURLToPath(new URL('../fixtures/site', import.meta.url));

// What each fixture page shows in its #marker element.
export const markers = {
  index: 'Welcome to Harbour Lights',
  team: 'The keepers of the lights',
  secret: 'Keeper\'s log: the lamp oil is hidden under the stairs',
  private: 'Private chart: the reef lies two cables east of the pier',
  charts: 'Charts of the harbour',
};

export const title = 'Harbour Lights';

// The tag the viewer puts into every HTML page of the site that it serves:
// it loads the agent through which the toolbar talks to the page.
export const agentTag = '<script src="/qv/agent.js"></script>';

// An HTML file's bytes as the viewer serves them: the agent's tag right
// after the doctype that starts the file (as every page here does).
export function withAgentTag(file) {
  const text = file.toString('latin1');
  const doctype = /^<!doctype[^>]*>/i.exec(text);
  if (!doctype) throw new Error('the page does not start with a doctype');
  const at = doctype[0].length;
  return Buffer.from(text.slice(0, at) + agentTag + text.slice(at), 'latin1');
}

// The path of the program named by the environment variable `name`, which
// the ctest registration sets.
function programFromEnvironment(name) {
  const path = process.env[name];
  if (!path) {
    throw new Error(`${name} is not set: run these tests through ctest, or set it to the program`);
  }
  return path;
}

// "WebPrefs" lines every test site starts from: a fresh ID, the title and
// the start page.
export function basePrefs({id = String(randomInt(0, 2147483647)), startPage = 'index.html'} = {}) {
  return [`ID=${id}`, `Title=${title}`, `StartPage=${startPage}`];
}

// A copy of the fixture site in a temporary directory with `files` (relative
// path to contents) added or replaced.
export async function fixtureSiteWith(t, files) {
  const dir = join(await tempDir(t), 'site');
  await cp(fixtureSite, dir, {recursive: true});
  for (const [relative, contents] of Object.entries(files)) {
    await mkdir(dirname(join(dir, relative)), {recursive: true});
    await writeFile(join(dir, relative), contents);
  }
  return dir;
}

// Builds the site executable into a temporary directory and returns its path.
//   prefs: the "WebPrefs" lines, KEY=VALUE, in order
//   sitePassword: encrypts "WebPrefs" (the whole site) with it
//   protect: relative page path ("/" separators) to its password
//   avi: an AVI file to store as the site's animation
export async function buildSite(
    t, {site = fixtureSite, prefs = basePrefs(), sitePassword, protect = {}, avi} = {}) {
  const out = join(await tempDir(t), 'site-viewer');
  const args = ['--viewer', programFromEnvironment('QUORVEX_VIEWER'), '--site', site, '--out', out];
  for (const line of prefs) args.push('--webprefs', line);
  if (sitePassword !== undefined) args.push('--site-password', sitePassword);
  for (const [page, password] of Object.entries(protect))
    args.push('--protect', `${page}=${password}`);
  if (avi !== undefined) args.push('--avi', avi);
  try {
    await promisify(execFile)(programFromEnvironment('QUORVEX_MAKE_TEST_SITE'), args);
  } catch (error) {
    throw new Error(`make_test_site failed: ${error.stderr || error.message}`);
  }
  return out;
}
