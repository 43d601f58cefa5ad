// A stand-in for the desktop's opener of addresses, xdg-open: first on the
// PATH the viewer is started with, it writes its arguments to a record, one
// a line, and opens nothing.
import {chmod, readFile, writeFile} from 'node:fs/promises';
import {join} from 'node:path';

import {tempDir} from './temp_dir.mjs';

// Returns { env, opened }: the environment to start the viewer with, and
// opened(), which resolves to the addresses handed over so far, sorted (the
// viewer starts the opener without waiting for it, so their order is not
// known).
export async function standInOpener(t) {
  const bin = await tempDir(t);
  const record = join(bin, 'opened.txt');
  await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${record}'\n`);
  await chmod(join(bin, 'xdg-open'), 0o755);
  const opened = async () => {
    const text = await readFile(record, 'utf8').catch(() => '');
    return text.split('\n').filter(Boolean).sort();
  };
  return {env: {PATH: `${bin}:${process.env.PATH}`}, opened};
}
