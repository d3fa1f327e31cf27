#!/usr/bin/env python3
"""Writes the two tables of docs/newcomers.md that the code decides, so they cannot go stale.

- The floors: tools/floors.cmake's table of what each floor may use.
- The signals: every cf::Signal member of the C++ sources (not the tests), every `.raise(` of
  it with the function that raises it, and every `.subscribe(` with the file that holds it.

Each table sits between its markers in the page.

  python3 tools/newcomer-tables.py           rewrites both tables in docs/newcomers.md
  python3 tools/newcomer-tables.py --check   fails, naming what changed, when one is stale
"""

import argparse
import os
import re
import sys

FOLDERS = ["model", "balls", "course", "stage", "presentation", "ui", "registry", "services",
           "app", "platform"]
BLOCKS = ["floors", "signals"]
FLOOR_USES = re.compile(r"^set\(cupfall_floor_uses_(\S+)((?:\s+[^)\s]+)*)\s*\)", re.M)
FLOOR_LIST = re.compile(r"^set\(cupfall_floors\s+([^)]*)\)", re.M)

DECLARATION = re.compile(
    r"^\s*(?:cf::)?(?:FreshOnCopy<\s*)?(?:cf::)?Signal<.*?>\s*>?\s+(\w+)\s*;", re.M)
OWNER = re.compile(r"^(?:class|struct)\s+(\w+)\b[^;]*$", re.M)
RAISE = re.compile(r"\b(\w+)\s*\.\s*raise\(")
# `(cond ? a : b).raise(` and `auto& x = cond ? a : b; ... x.raise(`
CHOICE_RAISE = re.compile(r"\(\s*\w+\s*\?\s*(\w+)\s*:\s*(\w+)\s*\)\s*\.\s*raise\(")
ALIAS = re.compile(r"auto&\s+(\w+)\s*=\s*\w+\s*\?\s*(\w+)\s*:\s*(\w+)\s*;")
SUBSCRIBE = re.compile(r"\b(\w+)\s*\.\s*subscribe\(")
FUNCTION = re.compile(r"^[A-Za-z].*?\b((?:\w+::)*\w+)\s*\([^;]*$")


def sources(root):
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(base, name)
                    yield os.path.relpath(path, root), open(path, encoding="utf-8").read()


def doc_above(text, pos):
    """The `///` comment right above the declaration at `pos`, as one line."""
    lines = text[:pos].rstrip("\n").split("\n")
    doc = []
    while lines and lines[-1].strip().startswith("///"):
        doc.insert(0, lines.pop().strip()[3:].strip())
    return " ".join(doc)


def enclosing_function(text, pos):
    for line in reversed(text[:pos].split("\n")):
        match = FUNCTION.match(line)
        if match and not line.startswith(("if", "for", "while", "switch", "return")):
            return match.group(1)
    return ""


def collect(root):
    files = list(sources(root))
    signals = {}  # name -> {owner, header, doc, raised: set, heard: {file: count}}
    for path, text in files:
        if not path.endswith(".h") or path == "platform/core/signal.h":
            continue
        for match in DECLARATION.finditer(text):
            owners = [m.group(1) for m in OWNER.finditer(text, 0, match.start())]
            name = match.group(1)
            if name in signals:
                sys.exit(f"newcomer-tables: `{name}` is declared twice ({signals[name]['header']}, "
                         f"{path}): give one of them another name")
            signals[name] = {"owner": owners[-1] if owners else "?", "header": path,
                             "doc": doc_above(text, match.start()), "raised": set(), "heard": {}}
    for path, text in files:
        aliases = {m.group(1): [m.group(2), m.group(3)] for m in ALIAS.finditer(text)}
        raises = [([m.group(1)], m.start()) for m in RAISE.finditer(text)]
        raises += [([m.group(1), m.group(2)], m.start()) for m in CHOICE_RAISE.finditer(text)]
        for names, pos in raises:
            for name in aliases.get(names[0], names) if len(names) == 1 else names:
                if name in signals:
                    function = enclosing_function(text, pos)
                    signals[name]["raised"].add(f"{path} ({function})" if function else path)
        for match in SUBSCRIBE.finditer(text):
            if match.group(1) in signals:
                heard = signals[match.group(1)]["heard"]
                heard[path] = heard.get(path, 0) + 1
    return signals


def table(signals):
    rows = ["| signal | what it says | raised in | heard in |", "|---|---|---|---|"]
    total = 0
    for name, s in sorted(signals.items(), key=lambda item: (item[1]["header"], item[0])):
        heard = ", ".join(f"`{f}`" + (f" ×{n}" if n > 1 else "") for f, n in sorted(s["heard"].items()))
        total += sum(s["heard"].values())
        raised = ", ".join(f"`{r}`" for r in sorted(s["raised"])) or "(never)"
        rows.append(f"| `{s['owner']}::{name}` | {s['doc'] or ''} | {raised} | {heard or '(nobody)'} |")
    busiest = max(signals.items(), key=lambda item: sum(item[1]["heard"].values()))
    rows.append("")
    rows.append(f"{total} subscriptions to {len(signals)} signals; the most heard is "
                f"`{busiest[1]['owner']}::{busiest[0]}` with {sum(busiest[1]['heard'].values())}.")
    return "\n".join(rows)


def floors(root):
    text = open(os.path.join(root, "tools", "floors.cmake"), encoding="utf-8").read()
    order = FLOOR_LIST.search(text).group(1).split()
    uses = {m.group(1): [u for u in m.group(2).split() if u != "\"\""]
            for m in FLOOR_USES.finditer(text)}

    def closure(floor):
        seen, todo = [], list(uses.get(floor, []))
        while todo:
            f = todo.pop(0)
            if f not in seen:
                seen.append(f)
                todo += uses.get(f, [])
        return [f for f in order if f in seen]

    rows = ["| floor (bottom up) | uses directly | may include (with what those use) |",
            "|---|---|---|"]
    for floor in order:
        direct = ", ".join(f"`{u}`" for u in uses.get(floor, [])) or "nothing"
        below = ", ".join(f"`{u}`" for u in closure(floor)) or "nothing"
        rows.append(f"| `{floor}/` | {direct} | {below} |")
    return "\n".join(rows)


def marker(block, end=False):
    return f"<!-- {block} end -->" if end else f"<!-- {block}: written by tools/newcomer-tables.py -->"


def refresh(page, block, body):
    begin, end = marker(block), marker(block, True)
    if begin not in page or end not in page:
        sys.exit(f"newcomer-tables: docs/newcomers.md has no `{begin}` ... `{end}` block")
    head, rest = page.split(begin, 1)
    _, tail = rest.split(end, 1)
    return head + begin + "\n" + body + "\n" + end + tail


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="fail when the table is stale")
    parser.add_argument("--root", default=root, help="the repository (default: this one)")
    args = parser.parse_args()
    page_path = os.path.join(args.root, "docs", "newcomers.md")
    page = open(page_path, encoding="utf-8").read()
    fresh = refresh(page, "floors", floors(args.root))
    fresh = refresh(fresh, "signals", table(collect(args.root)))
    if args.check:
        if fresh != page:
            old = set(page.split("\n"))
            changed = [line for line in fresh.split("\n") if line not in old]
            sys.exit("newcomer-tables: a table in docs/newcomers.md is stale; run "
                     "python3 tools/newcomer-tables.py. New or changed rows:\n" + "\n".join(changed))
        print("docs/newcomers.md: the floor and signal tables are up to date")
        return
    with open(page_path, "w", encoding="utf-8") as f:
        f.write(fresh)
    print("wrote the floor and signal tables in docs/newcomers.md", file=sys.stderr)


if __name__ == "__main__":
    main()
