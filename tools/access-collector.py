#!/usr/bin/env python3
"""Development collector for the game's daily access reports.

Receives the form the game posts to /client/access and keeps every accepted report in an
SQLite file. It is a development tool: it serves one machine on loopback and has no
authentication. A real deployment stores the reports in the publisher's existing database
server behind its own web front, not in this tool.

  access-collector.py serve --db reports.sqlite [--port 8080] [--host 127.0.0.1]
                             [--answer ok|500|hang|drop]
  access-collector.py list --db reports.sqlite     # one JSON object per stored report
  access-collector.py attempts --db reports.sqlite # one JSON object per request received

`serve` prints "access-collector: listening on http://HOST:PORT/client/access" once it is
ready (with --port 0 the system picks a free port). `--answer` makes it misbehave on purpose,
for tests: 500 answers every report with an error, hang never answers, drop closes the
connection without an answer. Only `ok` stores reports.
"""

import argparse
import http.server
import json
import socket
import sqlite3
import sys
import threading
import time
import urllib.parse

PATH = "/client/access"
REQUIRED = ["cc", "platform", "package_name", "cuid", "idfv", "access_type"]
OPTIONAL = ["idfa"]
MAX_BODY = 16 * 1024

SCHEMA = """
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  received_at TEXT NOT NULL,
  cc TEXT NOT NULL, platform TEXT NOT NULL, package_name TEXT NOT NULL,
  cuid TEXT NOT NULL, idfv TEXT NOT NULL, access_type TEXT NOT NULL,
  idfa TEXT,
  field_order TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS attempts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  received_at TEXT NOT NULL,
  path TEXT NOT NULL,
  answer TEXT NOT NULL
);
"""


def open_db(path):
    db = sqlite3.connect(path, check_same_thread=False)
    db.executescript(SCHEMA)
    db.commit()
    return db


def now_text():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


def parse_report(body):
    """The report's fields, in order, or raises ValueError saying what was wrong."""
    text = body.decode("utf-8")
    pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, strict_parsing=True,
                                   encoding="utf-8", errors="strict")
    names = [name for name, _ in pairs]
    if len(set(names)) != len(names):
        raise ValueError("a field appears twice")
    unknown = [n for n in names if n not in REQUIRED + OPTIONAL]
    if unknown:
        raise ValueError("unknown field " + unknown[0])
    missing = [n for n in REQUIRED if n not in names]
    if missing:
        raise ValueError("missing field " + missing[0])
    if dict(pairs)["access_type"] not in ("install", "access"):
        raise ValueError("access_type must be install or access")
    return pairs


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "access-collector"

    def log_message(self, fmt, *args):
        sys.stderr.write("access-collector: " + (fmt % args) + "\n")

    def record_attempt(self, answer):
        with self.server.lock:
            self.server.db.execute(
                "INSERT INTO attempts (received_at, path, answer) VALUES (?, ?, ?)",
                (now_text(), self.path, answer))
            self.server.db.commit()

    def reply(self, code, text):
        data = (text + "\n").encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        answer = self.server.answer
        self.record_attempt(answer)
        if answer == "drop":
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if answer == "hang":
            self.server.stopped.wait()
            self.close_connection = True
            return
        if answer == "500":
            self.reply(500, "failing on purpose")
            return
        if self.path != PATH:
            self.reply(404, "unknown path")
            return
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length < 0 or length > MAX_BODY:
            self.reply(413, "body too large")
            return
        content_type = self.headers.get("Content-Type", "").split(";")[0].strip()
        if content_type != "application/x-www-form-urlencoded":
            self.reply(415, "expected application/x-www-form-urlencoded")
            return
        try:
            pairs = parse_report(self.rfile.read(length))
        except (ValueError, UnicodeDecodeError) as error:
            self.reply(400, "bad report: " + str(error))
            return
        self.store(pairs)
        self.reply(200, "stored")

    def store(self, pairs):
        fields = dict(pairs)
        with self.server.lock:
            self.server.db.execute(
                "INSERT INTO reports (received_at, cc, platform, package_name, cuid, idfv,"
                " access_type, idfa, field_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                (now_text(), fields["cc"], fields["platform"], fields["package_name"],
                 fields["cuid"], fields["idfv"], fields["access_type"], fields.get("idfa"),
                 ",".join(name for name, _ in pairs)))
            self.server.db.commit()


def serve(args):
    server = http.server.ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.db = open_db(args.db)
    server.lock = threading.Lock()
    server.answer = args.answer
    server.stopped = threading.Event()
    host, port = server.server_address[:2]
    print(f"access-collector: listening on http://{host}:{port}{PATH}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.stopped.set()
        server.server_close()


def dump(args, table):
    db = open_db(args.db)
    db.row_factory = sqlite3.Row
    for row in db.execute(f"SELECT * FROM {table} ORDER BY id"):
        print(json.dumps(dict(row), ensure_ascii=False))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve", help="receive reports")
    s.add_argument("--db", required=True, help="SQLite file (created if missing)")
    s.add_argument("--host", default="127.0.0.1", help="address to listen on (loopback)")
    s.add_argument("--port", type=int, default=8080, help="port; 0 picks a free one")
    s.add_argument("--answer", choices=["ok", "500", "hang", "drop"], default="ok",
                   help="how to answer (misbehaving on purpose, for tests)")
    for name, text in (("list", "print stored reports"), ("attempts", "print requests received")):
        p = sub.add_parser(name, help=text)
        p.add_argument("--db", required=True, help="SQLite file")
    args = parser.parse_args()
    if args.command == "serve":
        serve(args)
    else:
        dump(args, "reports" if args.command == "list" else "attempts")


if __name__ == "__main__":
    main()
