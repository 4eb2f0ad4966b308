#!/usr/bin/env python3
"""Replaces the data library's family headers (ar.h, sys.h, tables.h ...) by the per-table headers
a file uses, so that a change to one table rebuilds only the code that names it.

    scripts/tidy-includes.py            rewrite every file that needs it, list what changed
    scripts/tidy-includes.py --check    change nothing; exit 1 when a file would change
    scripts/tidy-includes.py --diff     show the changes as a diff, change nothing
    scripts/tidy-includes.py PATH...    only these files or folders

The tables a file uses are the names it writes in code (comments and texts do not count):
buffers (ARC, ARI1), record types (ARCUST_Rec), files (ARCUST, ARINVALIAS) and anything else a
table's header declares (zipTaxKey). Each file gets the header of every table it names, unless it
includes that header already; its family-header includes go. A family header is a header of
platform/suite/crvdata made of nothing but includes; the headers it gathers (directly or through
another family header, as tables.h gathers ar.h) are the ones handed out.

Safe to run again at any time: a tidy tree is left as it is. platform/suite/crvdata itself, where
the families are registered as a whole, is left alone.
"""

import argparse
import difflib
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CRVDATA = "platform/suite/crvdata"
SOURCE_SUFFIXES = {".cpp", ".h", ".hpp", ".cc"}
# Folders never rewritten: the data library itself and build output.
SKIP_PREFIXES = (CRVDATA + "/", "build/", ".git/")

INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
IDENT_RE = re.compile(r"(?<!\w)[A-Za-z_]\w*")


def strip_code(text):
    """The text with comments, string and character literals blanked out (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            j = text.find(")" + delim + '"', k)
            j = n if j < 0 else j + len(delim) + 2
            out.append(" \"\"" + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():   # digit separator 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " + c + c + " ")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def top_level_statements(code):
    """The declarations of a header outside any function or class body."""
    stmts, cur, depth_other, stack = [], [], 0, []
    i = 0
    while i < len(code):
        c = code[i]
        if c == "{":
            head = "".join(cur) if depth_other == 0 else ""
            is_ns = depth_other == 0 and re.search(r"\bnamespace\b[\w:\s]*$", head) is not None
            if depth_other == 0 and not is_ns:
                stmts.append(head)
            stack.append(is_ns)
            if not is_ns:
                depth_other += 1
            cur = []
        elif c == "}":
            if stack and not stack.pop():
                depth_other -= 1
            cur = []
        elif c == ";" and depth_other == 0:
            stmts.append("".join(cur))
            cur = []
        elif depth_other == 0:
            cur.append(c)
        i += 1
    return stmts


def header_symbols(path):
    """The names a per-table header declares for its users."""
    code = strip_code(path.read_text()).replace("\\\n", " ")   # macro bodies on one line
    names = set()
    for m in re.finditer(r"CRV_DECLARE_TABLE\(\s*(\w+)\s*,\s*(\w+)\s*\)", code):
        table, prefix = m.groups()
        names |= {table, table + "_Rec", prefix, table + "_FIELDS", table + "_KEYS", "crv_buffer_" + prefix}
    for m in re.finditer(r"CRV_DECLARE_ALIAS\(\s*(\w+)\s*,\s*(\w+)\s*(?:,\s*(\w+)\s*)?\)", code):
        _, prefix, name = m.groups()
        names |= {prefix, "crv_buffer_" + prefix}
        if name:
            names.add(name)
    names |= set(re.findall(r"^\s*#\s*define\s+(\w+)", code, re.M))
    body = re.sub(r"^\s*#.*$", "", code, flags=re.M)           # preprocessor lines
    body = re.sub(r"\bCRV_DECLARE_\w+\([^)]*\)", ";", body)
    for stmt in top_level_statements(body):
        stmt = stmt.strip()
        if not stmt or stmt.startswith(("using ", "template")):
            continue
        m = re.search(r"\b(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)", stmt)
        if m:
            names.add(m.group(1))
            continue
        m = re.match(r"[^(=]*?\b(\w+)\s*(?:\(|=|\[|$)", stmt)
        if m:
            names.add(m.group(1))
    return names


def includes_of(path):
    return [m.group(1) for line in path.read_text().splitlines() if (m := INCLUDE_RE.match(line))]


def is_umbrella(path):
    code = strip_code(path.read_text())
    lines = [l.strip() for l in code.splitlines() if l.strip()]
    return bool(lines) and all(l.startswith("#") for l in lines) and bool(includes_of(path))


class Dictionary:
    """The family headers and, for each header they hand out, the names it declares."""

    def __init__(self):
        base = ROOT / CRVDATA
        self.umbrellas = {f"{CRVDATA}/{p.name}" for p in base.glob("*.h") if is_umbrella(p)}
        self.leaves = set()
        for u in self.umbrellas:
            self._collect(u, set())
        self.symbols = {}
        for leaf in self.leaves:
            for name in header_symbols(ROOT / leaf):
                self.symbols.setdefault(name, set()).add(leaf)

    def _collect(self, header, seen):
        if header in seen:
            return
        seen.add(header)
        for inc in includes_of(ROOT / header):
            if inc in self.umbrellas:
                self._collect(inc, seen)
            elif inc.startswith(CRVDATA + "/"):
                self.leaves.add(inc)


def used_names(code):
    """Identifiers that name something in the file's own scope: not members (x.ARC, p->ARC),
    not qualified by another scope (ini::INI), not scopes themselves (INI::load)."""
    names = set()
    for m in IDENT_RE.finditer(code):
        name = m.group(0)
        before = code[max(0, m.start() - 64):m.start()].rstrip()
        if before.endswith(".") or before.endswith("->"):
            continue
        if before.endswith("::"):
            qual = re.search(r"(\w*)\s*::$", before).group(1)
            if qual not in ("", "crv", "FILES"):
                continue
        after = code[m.end():m.end() + 8].lstrip()
        if after.startswith("::") and not name.endswith("_Rec"):
            continue
        names.add(name)
    return names


def include_blocks(lines):
    """Runs of consecutive quoted #include lines: [start, end) index pairs."""
    blocks, start = [], None
    for i, line in enumerate(lines + [""]):
        if INCLUDE_RE.match(line):
            if start is None:
                start = i
        elif start is not None:
            blocks.append((start, i))
            start = None
    return blocks


def include_line(path):
    return f'#include "{path}"'


def tidy(rel, text, dic):
    """The file's text with its tables' own headers in place of family headers."""
    lines = text.splitlines()
    incs = {i: m.group(1) for i, line in enumerate(lines) if (m := INCLUDE_RE.match(line))}
    umbrella_at = [i for i, inc in incs.items() if inc in dic.umbrellas]
    code = strip_code(text)
    code = "\n".join(l for l in code.splitlines() if not l.lstrip().startswith("#include"))
    needed = set()
    for name in used_names(code):
        for leaf in dic.symbols.get(name, ()):
            needed.add(leaf)
    needed.discard(rel)
    missing = sorted(needed - set(incs.values()))
    if not umbrella_at and not missing:
        return text

    blocks = include_blocks(lines)
    if umbrella_at:
        anchor = umbrella_at[0]
    else:
        crv = [i for i, inc in incs.items() if inc.startswith(CRVDATA + "/")]
        anchor = crv[0] if crv else (blocks[-1][1] - 1 if blocks else None)

    new_lines = list(lines)
    if anchor is None:
        # No quoted include at all: after the first line that is not a comment or #pragma.
        at = 0
        while at < len(lines) and (lines[at].startswith("//") or lines[at].startswith("#pragma")):
            at += 1
        new_lines[at:at] = [include_line(p) for p in missing] + [""]
        return "\n".join(new_lines) + ("\n" if text.endswith("\n") else "")

    block = next(b for b in blocks if b[0] <= anchor < b[1])
    kept = [l for i, l in enumerate(lines[block[0]:block[1]], block[0]) if i not in umbrella_at]
    kept_paths = [INCLUDE_RE.match(l).group(1) for l in kept]
    added = [include_line(p) for p in missing if p not in kept_paths]
    if kept_paths == sorted(kept_paths):
        merged = sorted(kept + added, key=lambda l: INCLUDE_RE.match(l).group(1))
    else:
        # An ordered block of its own making: the new headers go where the first family
        # header stood, or at the end of the block.
        pos = sum(1 for i in range(block[0], anchor) if i not in umbrella_at) if umbrella_at else len(kept)
        merged = kept[:pos] + added + kept[pos:]
    new_lines[block[0]:block[1]] = merged
    # Family headers outside the anchor block simply go.
    others = sorted((i for i in umbrella_at if not block[0] <= i < block[1]), reverse=True)
    shift = len(merged) - (block[1] - block[0])
    for i in others:
        j = i + shift if i > block[0] else i
        del new_lines[j]
    return "\n".join(new_lines) + ("\n" if text.endswith("\n") else "")


def candidate_files(paths):
    for p in paths:
        p = (ROOT / p).resolve() if not Path(p).is_absolute() else Path(p)
        files = [p] if p.is_file() else sorted(f for f in p.rglob("*") if f.suffix in SOURCE_SUFFIXES and f.is_file())
        for f in files:
            rel = f.relative_to(ROOT).as_posix()
            if not rel.startswith(SKIP_PREFIXES) and "/build/" not in "/" + rel:
                yield rel


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("paths", nargs="*", help="files or folders (default: the whole tree)")
    ap.add_argument("--check", action="store_true", help="change nothing; exit 1 when a file would change")
    ap.add_argument("--diff", action="store_true", help="print the changes as a diff; change nothing")
    args = ap.parse_args()

    dic = Dictionary()
    changed = []
    for rel in candidate_files(args.paths or ["."]):
        path = ROOT / rel
        text = path.read_text()
        new = tidy(rel, text, dic)
        if new == text:
            continue
        changed.append(rel)
        if args.diff:
            sys.stdout.writelines(difflib.unified_diff(text.splitlines(True), new.splitlines(True), "a/" + rel, "b/" + rel))
        elif not args.check:
            path.write_text(new)
    for rel in changed:
        print(("would change " if args.check or args.diff else "changed ") + rel, file=sys.stderr)
    print(f"{len(changed)} file(s) {'to change' if args.check or args.diff else 'changed'}", file=sys.stderr)
    return 1 if args.check and changed else 0


if __name__ == "__main__":
    sys.exit(main())
