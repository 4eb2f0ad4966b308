#!/usr/bin/env python3
"""Compiles every source file of the tree on its own, syntax only.

The ci preset compiles a library's files several to a compiler run (a unity build), where a file
that forgets an include still compiles because a file before it included the header; the dev and
release builds, which compile one file at a time, then stop on it. This check gives each file a
compiler run of its own, with the flags a build that compiles files alone gives it, so such a file
fails the test run instead of the next person's build. It keeps a ninja file and the compiler's
dependency lists in OUT, so a second run checks only the files a change touched.

Usage: check-alone.py OUT [JOBS]
"""
import json
import os
import shlex
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "alone"))
jobs = sys.argv[2] if len(sys.argv) > 2 else str(os.cpu_count() or 2)
config = os.path.join(out, "config")

# The flags of a build that compiles files alone, with warnings as errors; nothing is built there.
subprocess.run(["cmake", "-S", root, "-B", config, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                "-DCMAKE_UNITY_BUILD=OFF", "-DCRV_WERROR=ON", "-DCRV_STRICT=ON", "-DCRV_SANITIZE=OFF",
                "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"], check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(config, "compile_commands.json")) as f:
    entries = json.load(f)


def ninja_escape(text):
    return text.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


lines = ["ninja_required_version = 1.10",
         "rule alone",
         "  command = cd $dir && $cmd -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out",
         "  depfile = $out.d",
         "  deps = gcc",
         "  description = alone $in", ""]
seen = set()
for e in entries:
    src = os.path.abspath(os.path.join(e["directory"], e["file"]))
    # A file several programs compile is checked once, with the first program's flags.
    if src in seen or not src.startswith(root + os.sep):
        continue
    seen.add(src)
    args = shlex.split(e["command"]) if "command" in e else list(e["arguments"])
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == e["file"] or a == src:
            continue
        kept.append(a)
    # Absolute: the compiler runs in the file's own build folder, where the dependency list is written.
    stamp = os.path.join(out, "stamps", os.path.relpath(src, root) + ".ok")
    lines.append(f"build {ninja_escape(stamp)}: alone {ninja_escape(src)}")
    lines.append(f"  dir = {ninja_escape(e['directory'])}")
    lines.append("  cmd = " + " ".join(shlex.quote(a).replace("$", "$$") for a in kept))
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, "build.ninja"), "w") as f:
    f.write("\n".join(lines) + "\n")
print(f"check-alone: {len(seen)} files, each compiled on its own (syntax only)", flush=True)
sys.exit(subprocess.run(["ninja", "-C", out, "-k", "0", "-j", jobs]).returncode)
