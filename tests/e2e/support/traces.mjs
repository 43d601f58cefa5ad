// Searching folders for what must not be left on disk: every name, every
// link's target and every file's bytes, whatever the kind of file.
import {lstat, readdir, readFile, readlink} from 'node:fs/promises';
import {join} from 'node:path';

// The byte forms a text may take in a file: UTF-8 (ASCII alike) and UTF-16
// (browsers keep titles and other strings so), each also in lower case.
function forms(text) {
  const variants = new Set([text, text.toLowerCase(), text.toUpperCase()]);
  const found = [];
  for (const variant of variants) {
    found.push({encoding: 'utf-8', bytes: Buffer.from(variant, 'utf8')});
    found.push({encoding: 'utf-16le', bytes: Buffer.from(variant, 'utf16le')});
    found.push({encoding: 'utf-16be', bytes: Buffer.from(variant, 'utf16le').swap16()});
  }
  return found;
}

// Where any of `texts` shows under the folders `roots` (missing ones hold
// nothing): a list of { path, text, where, encoding }, empty when there is
// none. `where` is "name", "link" or "content". Files are read whole, so
// this is for folders of modest size such as a browser profile.
export async function traces(roots, texts) {
  const needles = texts.flatMap((text) => forms(text).map((form) => ({text, ...form})));
  const hits = [];
  const look = (path, where, bytes) => {
    for (const {text, encoding, bytes: needle} of needles) {
      if (bytes.indexOf(needle) >= 0) hits.push({path, text, where, encoding});
    }
  };
  const walk = async (folder) => {
    let entries;
    try {
      entries = await readdir(folder);
    } catch (error) {
      if (error.code === 'ENOENT') return;
      throw error;
    }
    for (const name of entries) {
      const path = join(folder, name);
      look(path, 'name', Buffer.from(name, 'utf8'));
      const status = await lstat(path).catch(() => null);
      if (!status) continue;  // gone meanwhile
      if (status.isDirectory()) {
        await walk(path);
      } else if (status.isSymbolicLink()) {
        look(path, 'link', Buffer.from(await readlink(path), 'utf8'));
      } else if (status.isFile()) {
        look(path, 'content', await readFile(path));
      }
      // Sockets, pipes and devices have no contents to keep: their names
      // are what they could give away.
    }
  };
  for (const root of roots) await walk(root);
  return hits;
}
