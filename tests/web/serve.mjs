// The page's server (web/serve.py), without a browser: it serves the page's
// own files and nothing else from a folder holding every hostile kind of
// entry, codes them with gzip only for a client that accepts it, sends the
// module as application/wasm, runs with its output closed or broken, and on
// a port already in use says so and ends with status 1 before any address.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serveScript, startServer } from './browser.mjs';

// { status, headers, body } of one request.
function get(url, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, headers }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    request.on('error', reject);
    request.setTimeout(5000, () => request.destroy(new Error(`no answer to ${method} ${url}`)));
    request.end();
  });
}

// A raw request line, for paths that URL parsing would tidy.
function getRaw(port, target) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(`GET ${target} HTTP/1.0\r\n\r\n`));
    const chunks = [];
    socket.on('data', (c) => chunks.push(c));
    socket.on('end', () => resolve(Number(/^HTTP\/1\.[01] (\d+)/.exec(Buffer.concat(chunks).toString())?.[1])));
    socket.on('error', reject);
    socket.setTimeout(5000, () => socket.destroy(new Error(`no answer to ${target}`)));
  });
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A served folder: the page's files beside every hostile kind of entry.
function hostileFolder(webDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brixo-serve-'));
  fs.chmodSync(dir, 0o755);
  for (const name of ['index.html', 'brixo.wasm', 'brixo.js', 'page.css', 'icon-192.png']) {
    fs.copyFileSync(path.join(webDir, name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, 'CMakeCache.txt'), 'build settings\n');
  fs.writeFileSync(path.join(dir, 'compile_commands.json'), '[]\n');
  fs.writeFileSync(path.join(dir, '.hidden.js'), 'hidden\n');
  fs.symlinkSync('/etc/passwd', path.join(dir, 'out.js'));
  fs.symlinkSync('index.html', path.join(dir, 'in.html'));
  execFileSync('mkfifo', [path.join(dir, 'pipe.js')]);
  execFileSync('mknod', [path.join(dir, 'device.js'), 'c', '1', '3']);
  fs.mkdirSync(path.join(dir, 'folder.js'));
  fs.mkdirSync(path.join(dir, 'icons'));
  fs.writeFileSync(path.join(dir, 'icons', 'index.html'), 'inside\n');
  // Another user's file: the server runs as nobody and cannot read it.
  fs.writeFileSync(path.join(dir, 'private.js'), 'secret\n', { mode: 0o600 });
  // A 4 GB sparse file, far over what the page's files can be.
  const big = fs.openSync(path.join(dir, 'big.wasm'), 'w');
  fs.ftruncateSync(big, 4 * 1024 ** 3);
  fs.closeSync(big);
  return dir;
}

// As nobody, with Debian's python3 (not one under root's home).
const nobody = ['setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups', 'env', 'PATH=/usr/bin:/bin'];

export function serveChecks({ root }) {
  const checks = [];
  const check = (name, body) => checks.push({ name, body });

  check('the server sends the page\'s own files only, whatever else the folder holds', async ({ webDir }) => {
    const dir = hostileFolder(webDir);
    const server = await startServer(dir, 0, process.getuid() === 0 ? nobody : []);
    try {
      const page = await get(server.url);
      if (page.status !== 200 || !page.headers['content-type'].startsWith('text/html') ||
        !page.body.equals(fs.readFileSync(path.join(dir, 'index.html')))) {
        throw new Error(`/ answers ${page.status} ${page.headers['content-type']}`);
      }
      const refused = ['CMakeCache.txt', 'compile_commands.json', '.hidden.js', 'out.js', 'in.html', 'pipe.js',
        'device.js', 'folder.js', 'icons/', 'icons/index.html', 'private.js', 'big.wasm', 'missing.js'];
      for (const name of refused) {
        const answer = await get(server.url + name);
        if (answer.status !== 404) throw new Error(`/${name} answers ${answer.status}`);
      }
      for (const target of ['/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt', '//etc/passwd', '/./index.html/',
        '/index.html/..', '/%2F', '/etc/passwd']) {
        const status = await getRaw(server.port, target);
        if (status !== 404) throw new Error(`${target} answers ${status}`);
      }
      // The server still answers after all of them.
      if ((await get(server.url + 'page.css')).status !== 200) throw new Error('page.css is not served');
    } finally {
      await server.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  check('the module goes out as application/wasm, gzip-coded only for a client that accepts gzip', async ({ webDir }) => {
    const server = await startServer(webDir);
    try {
      const wasm = fs.readFileSync(path.join(webDir, 'brixo.wasm'));
      const cases = [
        { accept: 'gzip, deflate, br', coded: true },
        { accept: 'br;q=1.0, gzip;q=0.5', coded: true },
        { accept: '*', coded: true },
        { accept: undefined, coded: false },
        { accept: 'identity', coded: false },
        { accept: 'gzip;q=0', coded: false },
      ];
      for (const { accept, coded } of cases) {
        const answer = await get(server.url + 'brixo.wasm', { headers: accept === undefined ? {} : { 'Accept-Encoding': accept } });
        const what = `Accept-Encoding ${JSON.stringify(accept)}`;
        if (answer.headers['content-type'] !== 'application/wasm') throw new Error(`${what}: ${answer.headers['content-type']}`);
        if ((answer.headers['content-encoding'] === 'gzip') !== coded) throw new Error(`${what}: coding ${answer.headers['content-encoding']}`);
        const body = coded ? zlib.gunzipSync(answer.body) : answer.body;
        if (!body.equals(wasm)) throw new Error(`${what}: the body is not the module`);
        if (Number(answer.headers['content-length']) !== answer.body.length) throw new Error(`${what}: wrong Content-Length`);
      }
      const head = await get(server.url + 'brixo.wasm', { method: 'HEAD' });
      if (head.status !== 200 || head.body.length || Number(head.headers['content-length']) !== wasm.length) {
        throw new Error('HEAD does not give the headers alone');
      }
      const png = await get(server.url + 'icon-192.png', { headers: { 'Accept-Encoding': 'gzip' } });
      if (png.headers['content-type'] !== 'image/png' || png.headers['content-encoding']) throw new Error('the icon is coded again');
    } finally {
      await server.stop();
    }
  });

  for (const output of ['closed', 'a broken pipe']) {
    check(`the server runs with its output ${output}`, async ({ webDir }) => {
      const port = await freePort();
      const redirect = output === 'closed' ? '>&- 2>&-' : '';
      const child = spawn('sh', ['-c', `exec python3 "$0" --quiet --port ${port} "$1" ${redirect}`, serveScript, webDir],
        { stdio: ['ignore', 'pipe', 'pipe'] });
      if (output !== 'closed') {
        child.stdout.destroy();
        child.stderr.destroy();
      }
      try {
        let answer = null;
        for (let tries = 0; tries < 100 && !answer; ++tries) {
          await new Promise((resolve) => setTimeout(resolve, 50));
          answer = await get(`http://127.0.0.1:${port}/`).catch(() => null);
          if (child.exitCode !== null) throw new Error(`the server ended with status ${child.exitCode}`);
        }
        if (!answer || answer.status !== 200) throw new Error('the server does not answer');
      } finally {
        child.kill();
      }
    });
  }

  check('tools/web.sh on a port in use says it is taken and ends with status 1 before any address', async () => {
    const busy = net.createServer().listen(0, '127.0.0.1');
    await new Promise((resolve) => busy.once('listening', resolve));
    try {
      const { port } = busy.address();
      const run = spawnSync('bash', [path.join(root, 'tools/web.sh')], { env: { ...process.env, PORT: String(port) }, timeout: 600000 });
      const out = run.stdout.toString();
      const err = run.stderr.toString();
      if (run.status !== 1) throw new Error(`status ${run.status}: ${err}`);
      if (/http:\/\//.test(out + err)) throw new Error(`an address was printed: ${out}`);
      if (!err.includes(`port ${port} is taken`)) throw new Error(`the message: ${JSON.stringify(err)}`);
      if (/Traceback/.test(err)) throw new Error('a Python traceback');
    } finally {
      busy.close();
    }
  });

  return checks;
}
