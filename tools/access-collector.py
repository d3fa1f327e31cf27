#!/usr/bin/env python3
"""Development collector for the game's daily access reports.

Receives the form the game posts to /client/access and keeps every accepted report in an
SQLite file. It is a development tool: it serves one machine on loopback and has no
authentication. A real deployment stores the reports in the publisher's existing database
server behind its own web front, not in this tool.

  access-collector.py serve --db reports.sqlite [--port 8080] [--host 127.0.0.1]
                             [--answer ok|500|hang|drop]
                             [--read-timeout 10] [--max-connections 16]
  access-collector.py list --db reports.sqlite     # one JSON object per stored report
  access-collector.py attempts --db reports.sqlite # one JSON object per request received

`serve` prints "access-collector: listening on http://HOST:PORT/client/access" once it is
ready (with --port 0 the system picks a free port). `--answer` makes it misbehave on purpose,
for tests: 500 answers every report with an error, hang never answers, drop closes the
connection without an answer. Only `ok` stores reports.

A report is stored only when every field has the shape the game sends; otherwise the answer
is 400 and names the field. A connection that has not sent its whole request within
--read-timeout seconds is closed, and at most --max-connections are served at once (the
others are answered 503).
"""

import argparse
import http.server
import ipaddress
import json
import re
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
MEDIA_TYPE = "application/x-www-form-urlencoded"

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


def escaped(text, limit=None):
    """`text` safe for a console: printable ASCII as is, everything else as a \\x or \\u escape,
    so request bytes can never steer the terminal."""
    if limit is not None and len(text) > limit:
        text = text[:limit] + "..."
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif " " <= c <= "~":
            out.append(c)
        elif ord(c) <= 0xFF:
            out.append(f"\\x{ord(c):02x}")
        elif ord(c) <= 0xFFFF:
            out.append(f"\\u{ord(c):04x}")
        else:
            out.append(f"\\U{ord(c):08x}")
    return "".join(out)


def pattern(regex, what):
    """A check that the whole value matches `regex`; `what` says what was expected."""
    compiled = re.compile(regex)
    return lambda value: None if compiled.fullmatch(value) else what


def one_of(*choices):
    return lambda value: None if value in choices else "must be " + " or ".join(choices)


def printable_text(limit):
    """The device identifier comes from the engine as it is; only its length and that it is
    printable text are known."""
    def check(value):
        if len(value) > limit:
            return f"must be at most {limit} characters"
        if not value.isprintable():
            return "must be printable text (no control characters)"
        return None
    return check


HEX_UUID = "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"
FIELD_CHECKS = {
    "cc": pattern("[A-Z]{2}", "must be a two-letter region code in capitals"),
    "platform": one_of("android", "ios", "unknown"),
    "package_name": pattern("(?=.{1,255}$)[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*",
                            "must be a package identifier (letters, digits, _ and - "
                            "between dots, at most 255 characters)"),
    "cuid": pattern("[0-9a-f]{32}", "must be 32 lowercase hexadecimal digits"),
    "idfv": printable_text(128),
    "access_type": one_of("install", "access"),
    "idfa": pattern(HEX_UUID, "must be an advertising identifier (8-4-4-4-12 hexadecimal digits)"),
}


def parse_report(body):
    """The report's fields, in order, or raises ValueError saying what was wrong."""
    text = body.decode("utf-8")
    pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, strict_parsing=True,
                                   encoding="utf-8", errors="strict")
    names = [name for name, _ in pairs]
    unknown = [n for n in names if n not in REQUIRED + OPTIONAL]
    if unknown:
        raise ValueError("unknown field " + escaped(unknown[0], 40))
    twice = [n for n in names if names.count(n) > 1]
    if twice:
        raise ValueError("field " + twice[0] + " appears twice")
    missing = [n for n in REQUIRED if n not in names]
    if missing:
        raise ValueError("missing field " + missing[0])
    for name, value in pairs:
        problem = "is empty" if value == "" else FIELD_CHECKS[name](value)
        if problem:
            raise ValueError(f"field {name} {problem}")
    return pairs


def content_length(headers):
    """The body's length in bytes; raises LookupError when it is missing, ValueError when it is
    not one decimal number."""
    values = headers.get_all("Content-Length") or []
    if not values:
        raise LookupError("Content-Length is required")
    if len(set(v.strip() for v in values)) != 1:
        raise ValueError("Content-Length is given twice with different values")
    text = values[0].strip()
    if not re.fullmatch("[0-9]+", text):
        raise ValueError("Content-Length must be a decimal number")
    digits = text.lstrip("0")
    return int(digits or "0") if len(digits) <= 9 else MAX_BODY + 1  # a huge length is too large


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "access-collector"

    def log_message(self, fmt, *args):
        sys.stderr.write("access-collector: " + escaped(fmt % args) + "\n")

    def handle(self):
        # One request per connection (HTTP/1.0), so the deadline covers the whole request,
        # headers and body, however slowly the client sends it.
        self.cut_off = False
        self.deadline = threading.Timer(self.server.read_timeout, self.time_out)
        self.deadline.daemon = True
        self.deadline.start()
        try:
            super().handle()
        except OSError:
            pass  # the client went away, or was cut off
        finally:
            self.deadline.cancel()

    def time_out(self):
        self.cut_off = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def arrived_in_time(self):
        """Stops the deadline; false (and logged) when it had already cut the client off."""
        self.deadline.cancel()
        if self.cut_off:
            self.log_message("%s", "closed a connection too slow to send its request")
            self.close_connection = True
        return not self.cut_off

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
        if self.cut_off:
            self.arrived_in_time()
            return
        answer = self.server.answer
        self.record_attempt(answer)
        if answer != "ok":
            self.deadline.cancel()
            self.misbehave(answer)
            return
        if self.path != PATH:
            self.reply(404, "unknown path")
            return
        self.receive_report()

    def misbehave(self, answer):
        if answer == "drop":
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif answer == "hang":
            self.server.stopped.wait()
            self.close_connection = True
        else:
            self.reply(500, "failing on purpose")

    def receive_report(self):
        if "Transfer-Encoding" in self.headers:
            self.reply(501, "Transfer-Encoding is not supported: send a Content-Length")
            return
        try:
            length = content_length(self.headers)
        except LookupError as error:
            self.reply(411, str(error))
            return
        except ValueError as error:
            self.reply(400, str(error))
            return
        if length > MAX_BODY:
            self.reply(413, "body too large")
            return
        # Media types and their charset parameter are case-insensitive; both come lowercased.
        if self.headers.get_content_type() != MEDIA_TYPE:
            self.reply(415, "expected " + MEDIA_TYPE)
            return
        if self.headers.get_content_charset("utf-8") != "utf-8":
            self.reply(415, "expected the utf-8 charset")
            return
        body = self.rfile.read(length)
        if not self.arrived_in_time():
            return
        if len(body) < length:
            self.reply(400, f"body ended after {len(body)} of its {length} bytes")
            return
        try:
            pairs = parse_report(body)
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


class Server(http.server.ThreadingHTTPServer):
    """Serves each connection on its own thread, at most `max_connections` at once."""

    daemon_threads = True

    def __init__(self, address, max_connections):
        host = address[0]
        if ":" in host:
            self.address_family = socket.AF_INET6
        self.slots = threading.BoundedSemaphore(max_connections)
        super().__init__(address, Handler)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            self.refuse(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def refuse(self, request):
        """Answers 503 without reading the request; runs on the accepting thread, so it never
        waits long for the client."""
        data = b"busy: too many connections\n"
        try:
            request.settimeout(0.5)
            request.sendall(b"HTTP/1.0 503 Service Unavailable\r\n"
                            b"Content-Type: text/plain; charset=utf-8\r\n"
                            b"Content-Length: " + str(len(data)).encode() + b"\r\n\r\n" + data)
        except OSError:
            pass
        self.shutdown_request(request)
        sys.stderr.write("access-collector: refused a connection: too many at once\n")

    def handle_error(self, request, client_address):
        # One escaped line instead of a traceback that may echo request bytes.
        error = sys.exc_info()[1]
        sys.stderr.write("access-collector: error serving " + escaped(str(client_address[0])) +
                         ": " + escaped(repr(error), 200) + "\n")


def loopback_only(host):
    """Whether every address `host` names is a loopback address."""
    if not host:
        return False  # an empty host listens on every address
    try:
        infos = socket.getaddrinfo(host, None, proto=socket.IPPROTO_TCP)
    except OSError:
        return True  # the bind will fail and say so
    addresses = [ipaddress.ip_address(info[4][0].split("%")[0]) for info in infos]
    return all(a.is_loopback for a in addresses)


def serve(args):
    if not loopback_only(args.host):
        where = escaped(args.host) if args.host else "every address"
        sys.stderr.write(f"access-collector: warning: listening on {where}, which is not a "
                         "loopback address: this development collector has no "
                         "authentication and anyone who reaches the port can store reports\n")
        sys.stderr.flush()
    server = Server((args.host, args.port), args.max_connections)
    server.db = open_db(args.db)
    server.lock = threading.Lock()
    server.answer = args.answer
    server.read_timeout = args.read_timeout
    server.stopped = threading.Event()
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    print(f"access-collector: listening on http://{shown}:{port}{PATH}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.stopped.set()
        server.server_close()


def json_line(row):
    """One JSON object; characters that are not printable are escaped even though the rest of
    the text stays readable, so a stored value cannot steer the terminal."""
    text = json.dumps(row, ensure_ascii=False)
    return "".join(c if c.isprintable() else
                   json.dumps(c)[1:-1] for c in text)


def dump(args, table):
    db = open_db(args.db)
    db.row_factory = sqlite3.Row
    for row in db.execute(f"SELECT * FROM {table} ORDER BY id"):
        print(json_line(dict(row)))


def positive_number(text):
    value = float(text)
    if not 0 < value <= 3600:
        raise argparse.ArgumentTypeError("must be more than 0 and at most 3600")
    return value


def connection_count(text):
    value = int(text)
    if not 1 <= value <= 1000:
        raise argparse.ArgumentTypeError("must be between 1 and 1000")
    return value


SERVE_DESCRIPTION = """Receives access reports and stores them in an SQLite file.

This is a development tool for one machine: it has no authentication and no encryption.
Keep it on loopback (the default, 127.0.0.1); any other --host gets a warning on stderr."""


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve", help="receive reports (development only, loopback)",
                       description=SERVE_DESCRIPTION,
                       formatter_class=argparse.RawDescriptionHelpFormatter)
    s.add_argument("--db", required=True, help="SQLite file (created if missing)")
    s.add_argument("--host", default="127.0.0.1",
                   help="address to listen on (default 127.0.0.1; not loopback: warned about)")
    s.add_argument("--port", type=int, default=8080, help="port; 0 picks a free one")
    s.add_argument("--answer", choices=["ok", "500", "hang", "drop"], default="ok",
                   help="how to answer (misbehaving on purpose, for tests)")
    s.add_argument("--read-timeout", type=positive_number, default=10, metavar="SECONDS",
                   help="a client that has not sent its whole request by then is cut off "
                        "(default 10)")
    s.add_argument("--max-connections", type=connection_count, default=16, metavar="N",
                   help="connections served at once; more are answered 503 (default 16)")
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
