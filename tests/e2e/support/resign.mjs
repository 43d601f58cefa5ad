// A compiled program's archive, without the program in front of it and
// re-signed as a standard ZIP archive, so that tools that know only the
// published signatures read it (7-Zip also takes the signature's bytes inside
// a program for the start of an archive). The records are found as a reader
// finds them: the end record, then each central header and the local header
// it points to.
import assert from 'node:assert/strict';

const project = {central: 0x0003875d, local: 0x00027393, end: 0x000024c5};
const standard = {central: 0x02014b50, local: 0x04034b50, end: 0x06054b50};
const endRecordSize = 22;
const centralHeaderSize = 46;

export function archiveResignedToStandard(program) {
  const bytes = Buffer.from(program);
  let end = -1;
  for (let at = bytes.length - endRecordSize; at >= 0 && end < 0; --at) {
    if (bytes.readUInt32LE(at) === project.end &&
        at + endRecordSize + bytes.readUInt16LE(at + 20) === bytes.length)
      end = at;
  }
  assert.ok(end >= 0, 'no archive at the end of the program');
  const centralOffset = bytes.readUInt32LE(end + 16);
  const count = bytes.readUInt16LE(end + 10);
  // Where the archive starts: its first local header.
  let start = centralOffset;
  for (let i = 0, at = centralOffset; i < count; ++i) {
    start = Math.min(start, bytes.readUInt32LE(at + 42));
    at += centralHeaderSize + bytes.readUInt16LE(at + 28) + bytes.readUInt16LE(at + 30) +
        bytes.readUInt16LE(at + 32);
  }
  let at = centralOffset;
  for (let i = 0; i < count; ++i) {
    assert.equal(bytes.readUInt32LE(at), project.central, `central header ${i}`);
    bytes.writeUInt32LE(standard.central, at);
    const local = bytes.readUInt32LE(at + 42);
    assert.equal(bytes.readUInt32LE(local), project.local, `local header ${i}`);
    bytes.writeUInt32LE(standard.local, local);
    bytes.writeUInt32LE(local - start, at + 42);
    at += centralHeaderSize + bytes.readUInt16LE(at + 28) + bytes.readUInt16LE(at + 30) +
        bytes.readUInt16LE(at + 32);
  }
  bytes.writeUInt32LE(standard.end, end);
  bytes.writeUInt32LE(centralOffset - start, end + 16);
  return bytes.subarray(start);
}
