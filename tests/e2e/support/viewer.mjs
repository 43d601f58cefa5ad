// Running a site executable as a server: started with --no-browser, its
// start URL read from the first line of its output, stopped with SIGTERM
// when the test ends, whatever happened.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import {readFile} from 'node:fs/promises';

import {tempDir} from './temp_dir.mjs';

// How long a viewer may take to print its URL or to exit after SIGTERM
// before the test gives up on it; a guard against hangs, not a measurement.
const kStartLimitMs = 20_000;
const kStopLimitMs = 10_000;

// Viewers still running, killed should the test process end without
// stopping them.
const running = new Set();
process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL');
});

// Starts `exe` and resolves once it has printed its start URL. The state
// directory (XDG_STATE_HOME) is `stateHome`, or a fresh temporary one; `env`
// adds to or replaces variables of the test's own environment.
// Returns { url, origin, address, ports, stop }: origin is the UI's, address
// the viewer's loopback address; ports() resolves to every port it listens
// on now; stop() sends SIGTERM and resolves to the exit { code, signal }, and
// the test's end calls it too.
export async function startViewer(t, exe, {stateHome, env: extra = {}} = {}) {
  const env = {...process.env, ...extra, XDG_STATE_HOME: stateHome ?? (await tempDir(t))};
  const child = spawn(exe, ['--no-browser'], {env, stdio: ['ignore', 'pipe', 'pipe']});
  running.add(child);
  const exited = once(child, 'exit').then(([code, signal]) => {
    running.delete(child);
    return {code, signal};
  });
  let stopping;
  const stop = () => {
    stopping ??= (async () => {
      if (running.has(child)) child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), kStopLimitMs);
      try {
        return await exited;
      } finally {
        clearTimeout(timer);
      }
    })();
    return stopping;
  };
  t.after(stop);

  let stdout = '';
  let stderr = '';
  child.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));
  const firstLine = new Promise((resolve, reject) => {
    child.stdout.setEncoding('utf8').on('data', (text) => {
      stdout += text;
      if (stdout.includes('\n')) resolve(stdout.slice(0, stdout.indexOf('\n')));
    });
    exited.then(({code, signal}) => {
      reject(new Error(`the viewer exited (${signal ?? code}) before printing its URL: ${stderr}`));
    });
    const timer = setTimeout(() => {
      reject(new Error(`the viewer printed no URL within ${kStartLimitMs} ms: ${stderr}`));
    }, kStartLimitMs);
    timer.unref();
  });
  const url = await firstLine;
  const match = /^(http:\/\/(127\.\d+\.\d+\.\d+):\d+)\/\?token=[0-9a-fA-F]+$/.exec(url);
  if (!match) throw new Error(`the viewer's first line is not a start URL: ${JSON.stringify(url)}`);
  return {url, origin: match[1], address: match[2], ports: () => listeningPorts(match[2]), stop};
}

// The TCP ports listening on the IPv4 `address` (each viewer has an address
// of its own), from the kernel's table of sockets.
export async function listeningPorts(address) {
  // Where the viewer could bind no address of its own, other programs'
  // ports would count as its.
  if (address === '127.0.0.1')
    throw new Error('the viewer listens on 127.0.0.1, not its own address');
  const kListen = '0A';
  // The table writes an address as the hex of its bytes in the machine's
  // order (little-endian here), then ":" and the port in hex.
  const hex = address.split('.')
                  .map((part) => Number(part).toString(16).padStart(2, '0').toUpperCase())
                  .reverse()
                  .join('');
  const ports = [];
  for (const line of (await readFile('/proc/net/tcp', 'utf8')).split('\n').slice(1)) {
    const [, local, , state] = line.trim().split(/\s+/);
    if (state !== kListen || !local) continue;
    const [ip, port] = local.split(':');
    if (ip === hex) ports.push(parseInt(port, 16));
  }
  return ports.sort((a, b) => a - b);
}
