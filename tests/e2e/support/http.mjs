// Plain HTTP requests to the viewer that the browser would not send as they
// are (paths with ".." or escapes are left exactly as written).
import http from 'node:http';
import {gunzipSync} from 'node:zlib';

// GETs `path` from `origin` with `headers`; resolves to
// { status, headers, body } where body is the Buffer as received.
export function rawGet(origin, path, headers = {}) {
  const {hostname, port} = new URL(origin);
  return new Promise((resolve, reject) => {
    const request = http.request({hostname, port, path, headers, method: 'GET'}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const body = Buffer.concat(chunks);
        resolve({status: response.statusCode, headers: response.headers, body});
      });
      response.on('error', reject);
    });
    request.on('error', reject);
    request.end();
  });
}

// The body of a response with its Content-Encoding undone (gzip or none).
export function decodedBody(response) {
  const encoding = response.headers['content-encoding'];
  if (encoding === undefined || encoding === 'identity') return response.body;
  if (encoding === 'gzip') return gunzipSync(response.body);
  throw new Error(`unexpected Content-Encoding ${encoding}`);
}
