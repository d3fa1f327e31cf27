#!/usr/bin/env python3
"""Serves the browser build's page: the files of one folder, and the page's access report
(POST /client/access) answered as the development collector answers it, each report printed.

usage: serve.py FOLDER [--host HOST] [--port PORT] [--quiet]
"""
import argparse
import functools
import http.server
import sys
import urllib.parse


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }
    quiet = False

    def end_headers(self):
        # The page's files change with every build; the service worker keeps the offline copy.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_POST(self):
        if urllib.parse.urlsplit(self.path).path != "/client/access":
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length") or 0)
        if length > 64 * 1024:
            self.send_error(413)
            return
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
        fields = " ".join(f"{k}={v[0]}" for k, v in sorted(form.items()))
        print(f"access report: {fields}", flush=True)
        body = b'{"result":"ok"}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--quiet", action="store_true", help="print no request lines")
    args = parser.parse_args()
    PageHandler.quiet = args.quiet
    handler = functools.partial(PageHandler, directory=args.folder)
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    host, port = server.server_address[:2]
    print(f"serving Cupfall at http://{host}:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
