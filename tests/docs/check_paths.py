#!/usr/bin/env python3
"""Every repository path that a document or a source comment names exists.

    python3 tests/docs/check_paths.py [ROOT]

Reads the documents (README.md, docs/*.md, bench/results.md) whole and the
comments of the sources (C++, C, JavaScript, Python, shell, CMake, NSIS,
resource scripts), and prints each named path that is not in the tree, with
its file and line; exits 1 when there is one.

What counts as a path:
- a token with a slash whose first part is a top-level folder of the
  repository (`src/host/bridge.cpp`, `tests/fakes/`), read from the root;
- in a source comment, a token with a slash whose first part is the name of
  one of the repository's folders (`host/tray.hpp`, `core/shell.hpp`),
  read from the comment's folder or one of its parents, or from src/ as an
  include is;
- a bare file name with one of the sources' or documents' extensions
  (`shell_gtk.cpp`, `check_abi.py`), which some file of the tree must carry.
A name may be a glob (`src/linux/gtk/load_order.*`, `frontend/art/*.svg`) and
may leave out the extension of a module's files (`tests/fakes/user32_sim`).
Absolute paths, URLs, placeholders in angle brackets (`<output.cpp>`) and
paths under folders the build makes (`build/`, `build-win/`, `test-output/`)
are not the repository's and are left alone.
"""

import fnmatch
import os
import re
import sys
from pathlib import Path

# Folders that are not the repository's own: the build's, the tools', the tests'.
SKIPPED_DIRS = {".git", "node_modules", "test-output", "__pycache__"}
SKIPPED_PREFIXES = ("build",)

FILE_NAME_EXTENSIONS = ("cpp", "hpp", "c", "py", "js", "md", "cmake", "nsi", "rc", "json", "html", "css", "svg")
CXX_LIKE = {".cpp", ".hpp", ".c", ".h", ".js"}
HASH_LIKE = {".py", ".cmake", ".nsi", ".sh"}
SCANNED_EXTENSIONS = CXX_LIKE | HASH_LIKE | {".rc"}

PART = r"[A-Za-z0-9_.*-]+"
# A token with at least one slash, not inside a longer word, a URL or an
# absolute path.
SLASHED = re.compile(r"(?<![A-Za-z0-9_./$}~:@\\-])(" + PART + r"(?:/" + PART + r")+/?|" + PART + r"/)")
BARE = re.compile(r"(?<![A-Za-z0-9_./$}~:@*<\\-])([A-Za-z0-9_-][A-Za-z0-9_*-]*\.(?:"
                  + "|".join(FILE_NAME_EXTENSIONS) + r"|\*))(?![A-Za-z0-9_/*-])")
# Words that look like file names and are not.
NOT_FILE_NAMES = {"Node.js"}


class Tree:
    """The repository's files and folders, as paths relative to its root."""

    def __init__(self, root):
        self.root = Path(root)
        self.files = set()
        self.dirs = set()
        for folder, subdirs, names in os.walk(self.root):
            rel = Path(folder).relative_to(self.root).as_posix()
            subdirs[:] = [d for d in subdirs if d not in SKIPPED_DIRS
                          and not (rel == "." and d.startswith(SKIPPED_PREFIXES))]
            for d in subdirs:
                self.dirs.add(d if rel == "." else f"{rel}/{d}")
            for name in names:
                self.files.add(name if rel == "." else f"{rel}/{name}")
        self.top = {d for d in self.dirs if "/" not in d}
        self.dir_names = {d.rsplit("/", 1)[-1] for d in self.dirs}
        self.file_names = {f.rsplit("/", 1)[-1] for f in self.files}
        self.entries = sorted(self.files | self.dirs)

    def has(self, rel):
        """A file, a folder, a glob that matches one, or a module's files
        named without their extension."""
        rel = rel.rstrip("/")
        if rel in self.files or rel in self.dirs:
            return True
        if "*" in rel and any(fnmatch.fnmatchcase(e, rel) for e in self.entries):
            return True
        return any(f.startswith(rel + ".") and "/" not in f[len(rel):] for f in self.files)

    def has_file_name(self, name):
        if "*" in name:
            return any(fnmatch.fnmatchcase(n, name) for n in self.file_names)
        return name in self.file_names


def documents(tree):
    names = ["README.md", "bench/results.md"] + sorted(f for f in tree.files if fnmatch.fnmatchcase(f, "docs/*.md"))
    return [n for n in names if n in tree.files]


def language(tree, rel):
    """How the file writes its comments: 'cxx', 'hash', 'python' or None."""
    name = rel.rsplit("/", 1)[-1]
    suffix = Path(name).suffix
    if name == "CMakeLists.txt":
        return "hash"
    if suffix == ".py":
        return "python"
    if suffix in CXX_LIKE or suffix == ".rc":
        return "cxx"
    if suffix in HASH_LIKE:
        return "hash"
    if suffix == "":
        try:
            with open(tree.root / rel, "rb") as f:
                first = f.readline(200)
        except OSError:
            return None
        if first.startswith(b"#!"):
            return "python" if b"python" in first else "hash"
    return None


def sources(tree):
    out = []
    for rel in sorted(tree.files):
        if rel.split("/", 1)[0] in ("docs",) or rel.endswith(".md"):
            continue
        kind = language(tree, rel)
        if kind:
            out.append((rel, kind))
    return out


def blank_keeping_lines(text):
    return re.sub(r"[^\n]", " ", text)


def comments(text, kind):
    """The text with everything but its comments blanked, lines kept in place."""
    keep = []
    if kind == "cxx":
        pattern = re.compile(r'"(?:\\.|[^"\\\n])*"|//[^\n]*|/\*.*?\*/', re.S)
    elif kind == "python":
        pattern = re.compile(r'"""(?:.|\n)*?"""|\'\'\'(?:.|\n)*?\'\'\'|"(?:\\.|[^"\\\n])*"'
                             r"|'(?:\\.|[^'\\\n])*'|(?:(?<=\s)|^)#[^\n]*", re.M)
    else:
        pattern = re.compile(r"(?:(?<=\s)|^)[#;][^\n]*", re.M)
    last = 0
    for m in pattern.finditer(text):
        piece = m.group(0)
        keep.append(blank_keeping_lines(text[last:m.start()]))
        is_comment = piece.startswith(("//", "/*", "#", ";")) or (kind == "python" and piece.startswith(('"""', "'''")))
        keep.append(piece if is_comment else blank_keeping_lines(piece))
        last = m.end()
    keep.append(blank_keeping_lines(text[last:]))
    return "".join(keep)


def missing_in(tree, rel, text, in_source):
    """(line, name) for each path named in text that the tree does not hold."""
    here = Path(rel).parent
    # A comment names a path from its own folder or a parent, or as an
    # include does, from src/.
    bases = [here, *here.parents, Path("src")] if in_source else [Path(".")]
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        for m in SLASHED.finditer(line):
            name = m.group(1).rstrip(".")
            first = name.split("/", 1)[0]
            if first in tree.top:
                if not tree.has(name):
                    found.append((number, name))
            elif in_source and first in tree.dir_names:
                if not any(tree.has((base / name).as_posix()) for base in bases):
                    found.append((number, name))
        for m in BARE.finditer(SLASHED.sub(lambda s: " " * len(s.group(0)), line)):
            name = m.group(1)
            if name not in NOT_FILE_NAMES and not tree.has_file_name(name):
                found.append((number, name))
    return found


def check(root):
    tree = Tree(root)
    problems = []
    for rel in documents(tree):
        text = (tree.root / rel).read_text(encoding="utf-8", errors="replace")
        problems += [(rel, n, name) for n, name in missing_in(tree, rel, text, in_source=False)]
    for rel, kind in sources(tree):
        try:
            text = (tree.root / rel).read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        problems += [(rel, n, name) for n, name in missing_in(tree, rel, comments(text, kind), in_source=True)]
    return problems


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    problems = check(root)
    for rel, number, name in problems:
        print(f"{rel}:{number}: names {name}, which is not in the repository")
    if problems:
        print(f"{len(problems)} missing path(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
