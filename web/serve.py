#!/usr/bin/env python3
"""Serves the web edition's dist/ folder on 127.0.0.1.

Only the page's own files are served: the regular files directly in the
folder whose names end in one of the page's types. Folders, links, other
names and listings answer 404. A client that accepts gzip gets the files
gzip-coded; .wasm goes out as application/wasm, which the browser needs to
compile the module while it downloads.

Usage: serve.py [--port N] [--quiet] DIST_FOLDER
The address is printed only once the port is bound; a port in use ends the
server with status 1 before any address is printed.
"""
import argparse
import errno
import gzip
import http.server
import os
import re
import stat
import sys
import threading

CONTENT_TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
}
# PNG is compressed already.
COMPRESSIBLE = {'.html', '.js', '.css', '.wasm', '.webmanifest', '.svg'}
# A name of the page's files: no folders, no hidden files.
NAME = re.compile(r'^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$')
# Far above the page's largest file (the module, about 300 kB).
FILE_LIMIT = 32 * 1024 * 1024


def accepts_gzip(header):
    """True when an Accept-Encoding header names gzip (or *) with a q above 0."""
    for part in (header or '').split(','):
        fields = [f.strip() for f in part.split(';')]
        if fields[0].lower() not in ('gzip', '*'):
            continue
        q = 1.0
        for field in fields[1:]:
            if field.lower().startswith('q='):
                try:
                    q = float(field[2:])
                except ValueError:
                    q = 0.0
        if q > 0:
            return True
    return False


class Folder:
    """The dist folder, opened once; reads one file of it at a time."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        self.lock = threading.Lock()
        self.gzipped = {}  # (name, mtime, size) -> gzip bytes

    def read(self, name):
        """(bytes, stat) of the regular file `name` in the folder, or None."""
        if not NAME.match(name) or os.path.splitext(name)[1] not in CONTENT_TYPES:
            return None
        try:
            fd = os.open(name, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC,
                         dir_fd=self.fd)
        except OSError:
            return None
        try:
            info = os.fstat(fd)
            if not stat.S_ISREG(info.st_mode) or info.st_size > FILE_LIMIT:
                return None
            chunks = []
            left = info.st_size
            while left > 0:
                chunk = os.read(fd, min(left, 1 << 20))
                if not chunk:
                    break
                chunks.append(chunk)
                left -= len(chunk)
            data = b''.join(chunks)
            # A file that changed size while it was read is not sent half.
            if len(data) != info.st_size:
                return None
            return data, info
        except OSError:
            return None
        finally:
            os.close(fd)

    def gzip(self, name, data, info):
        key = (name, info.st_mtime_ns, info.st_size)
        with self.lock:
            coded = self.gzipped.get(key)
        if coded is None:
            coded = gzip.compress(data, compresslevel=9, mtime=0)
            with self.lock:
                self.gzipped = {k: v for k, v in self.gzipped.items() if k[0] != name}
                self.gzipped[key] = coded
        return coded


def handler_for(folder, quiet):
    class Handler(http.server.BaseHTTPRequestHandler):
        # Every answer has its length, so a connection carries many.
        protocol_version = 'HTTP/1.1'

        def version_string(self):
            return 'brixo-serve'

        def do_GET(self):
            self.answer(send_body=True)

        def do_HEAD(self):
            self.answer(send_body=False)

        def answer(self, send_body):
            path = self.path.split('?', 1)[0].split('#', 1)[0]
            name = 'index.html' if path == '/' else path[1:] if path.startswith('/') else ''
            found = folder.read(name)
            if found is None:
                body = b'Not found\n'
                self.send_response(404)
                self.send_header('Content-Type', 'text/plain; charset=utf-8')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                if send_body:
                    self.wfile.write(body)
                return
            data, info = found
            extension = os.path.splitext(name)[1]
            coded = (extension in COMPRESSIBLE and
                     accepts_gzip(self.headers.get('Accept-Encoding')))
            if coded:
                data = folder.gzip(name, data, info)
            self.send_response(200)
            self.send_header('Content-Type', CONTENT_TYPES[extension])
            self.send_header('Content-Length', str(len(data)))
            if coded:
                self.send_header('Content-Encoding', 'gzip')
            self.send_header('Vary', 'Accept-Encoding')
            # The browser asks again each time, so a new build is seen at once;
            # the service worker keeps the offline copy.
            self.send_header('Cache-Control', 'no-cache')
            self.send_header('X-Content-Type-Options', 'nosniff')
            self.end_headers()
            if send_body:
                self.wfile.write(data)

        def log_message(self, format, *args):
            if not quiet:
                super().log_message(format, *args)

    return Handler


def main():
    parser = argparse.ArgumentParser(description='Serves the Brixo web edition.')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--quiet', action='store_true', help='no line per request')
    parser.add_argument('folder')
    args = parser.parse_args()
    try:
        folder = Folder(args.folder)
    except OSError as error:
        print(f'brixo: cannot serve {args.folder}: {error.strerror}', file=sys.stderr)
        return 1
    try:
        server = http.server.ThreadingHTTPServer(('127.0.0.1', args.port),
                                                 handler_for(folder, args.quiet))
    except OverflowError:
        print(f'brixo: {args.port} is not a port number (0 to 65535)', file=sys.stderr)
        return 1
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print(f'brixo: port {args.port} is taken by another program; '
                  f'pick another one with PORT=N', file=sys.stderr)
        else:
            print(f'brixo: cannot listen on port {args.port}: {error.strerror}', file=sys.stderr)
        return 1
    port = server.server_address[1]
    try:
        print(f'Brixo on the web: http://127.0.0.1:{port}/ (Ctrl+C stops the server)', flush=True)
    except (OSError, ValueError):
        pass  # no terminal to tell: the server runs on
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
