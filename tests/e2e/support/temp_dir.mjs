// Temporary directories that live as long as one test.
import {mkdtemp, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

// A fresh directory under the system's temporary path, removed with all it
// holds when the test `t` ends.
export async function tempDir(t) {
  const path = await mkdtemp(join(tmpdir(), 'quorvex-e2e-'));
  t.after(() => rm(path, {recursive: true, force: true}));
  return path;
}
