#!/usr/bin/env python3
"""Checks of the path check (check_paths.py) on small trees made here.

    python3 tests/docs/check_paths_test.py
"""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_paths import check  # noqa: E402

# A tree like the repository's, in small.
TREE = {
    "README.md": "",
    "docs/guide.md": "",
    "bench/results.md": "",
    "src/host/bridge.cpp": "",
    "src/host/bridge.hpp": "",
    "src/linux/gtk/load_order.cpp": "",
    "src/linux/gtk/load_order.hpp": "",
    "src/linux/gtk/shell_gtk.cpp": "",
    "tests/fakes/user32_sim.cpp": "",
    "frontend/art/scene.svg": "",
    "scripts/test": "#!/usr/bin/env bash\n",
}


def make(root, files):
    for rel, text in files.items():
        path = Path(root) / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def missing(extra):
    """The (file, line, name) the check reports for TREE with `extra` added."""
    with tempfile.TemporaryDirectory() as root:
        make(root, {**TREE, **extra})
        return check(root)


class Documents(unittest.TestCase):
    def test_paths_that_exist_pass(self):
        cases = [
            "`src/host/bridge.cpp`",                 # a file
            "the folder `src/linux/gtk/`",           # a folder
            "src/linux/gtk/load_order.*",            # a glob
            "frontend/art/*.svg",                    # a glob of files
            "tests/fakes/user32_sim",                # a module without its extension
            "see docs/guide.md.",                    # a sentence's full stop
            "run `scripts/test host`",               # a script
            "`shell_gtk.cpp`, `load_order.*`",       # bare file names
        ]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(missing({"docs/guide.md": text + "\n"}), [])

    def test_a_missing_path_fails_with_its_file_and_line(self):
        cases = [
            ("README.md", "intro\nsee `src/keyboard_windows.cpp`\n", 2, "src/keyboard_windows.cpp"),
            ("docs/guide.md", "(`src/linux/load_order.*`)\n", 1, "src/linux/load_order.*"),
            ("bench/results.md", "bench/memory_floor\n", 1, "bench/memory_floor"),
            ("docs/guide.md", "checked by `check_resources.py`\n", 1, "check_resources.py"),
            ("docs/guide.md", "tests/windows/\n", 1, "tests/windows/"),
        ]
        for rel, text, line, name in cases:
            with self.subTest(name=name):
                self.assertEqual(missing({rel: text}), [(rel, line, name)])

    def test_what_is_not_the_repository_is_left_alone(self):
        text = ("https://github.com/owner/repo/blob/main/src/missing.cpp, /usr/share/applications/x.desktop,\n"
                "build/pocorin, build-win/pocorin.exe, test-output/, ~/.config/autostart, /dev/input,\n"
                "text/html, `%AppData%\\pocorin.exe`, oleacc.h, **Memory.** and <output.cpp>\n")
        self.assertEqual(missing({"docs/guide.md": text}), [])


class SourceComments(unittest.TestCase):
    def test_comments_are_read_in_each_language(self):
        cases = [
            ("src/host/a.cpp", "int x;  // as src/host/gone.hpp says\n"),
            ("src/host/a.cpp", "/* two lines,\n   src/host/gone.hpp */\n"),
            ("tests/a.py", '"""Usage: tests/gone.py"""\n'),
            ("tests/a.py", "x = 1  # tests/gone.py\n"),
            ("scripts/deps", "#!/usr/bin/env bash\n# scripts/gone\n"),
            ("src/CMakeLists.txt", "# gtk/gone.hpp\n"),
        ]
        for rel, text in cases:
            with self.subTest(rel=rel, text=text):
                found = missing({rel: text})
                self.assertEqual(len(found), 1, found)
                self.assertEqual(found[0][0], rel)

    def test_a_comment_reads_a_path_from_its_folder_its_parents_or_src(self):
        ok = [
            ("src/linux/gtk/shell_gtk.cpp", "// load_order.hpp's rule\n"),
            ("src/linux/CMakeLists.txt", "# (gtk/load_order.hpp)\n"),
            ("tests/unit/host/bridge_test.cpp", "// host/bridge.hpp\n"),  # as its include is
            ("src/linux/gtk/x.cpp", "// linux/gtk/load_order.hpp\n"),
        ]
        for rel, text in ok:
            with self.subTest(rel=rel, text=text):
                self.assertEqual(missing({rel: text}), [])
        self.assertEqual(missing({"src/linux/gtk/x.cpp": "// linux/evdev_decode.hpp says\n"}),
                         [("src/linux/gtk/x.cpp", 1, "linux/evdev_decode.hpp")])

    def test_code_and_strings_are_not_comments(self):
        cases = [
            ("src/host/a.cpp", '#include <gtk/gtk.h>\nconst char* p = "src/host/made_at_run_time.txt";\n'),
            ("tests/a.py", 'path = "tests/made_at_run_time#1"  # made by the harness\n'),
            ("src/host/a.cpp", 'const char* url = "https://pocorin.example/";  // the origin\n'),
        ]
        for rel, text in cases:
            with self.subTest(rel=rel):
                self.assertEqual(missing({rel: text}), [])


if __name__ == "__main__":
    unittest.main()
