#!/usr/bin/env python3
"""The include checker on a small tree: what it lets through and what it refuses."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

LAYERS = """\
package sdl: SDL2/ SDL.h
module platform/core:
module platform/net: platform/core
module platform/window: platform/net | sdl
module game: platform/window
allow platform/core/old.cpp: game
"""


class CheckIncludesTest(unittest.TestCase):
    def scratch(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        return folder.name

    def tree(self, files):
        root = self.scratch()
        for path, text in {"layers.txt": LAYERS, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return check_includes.check(root, os.path.join(root, "layers.txt"))

    def test_edges_through_the_graph_pass(self):
        self.assertEqual(self.tree({
            "game/a.cpp": '#include "platform/core/x.h"\n#include "platform/net/y.h"\n',
            "platform/window/w.cpp": "#include <SDL2/SDL.h>\n#include <vector>\n",
            "platform/core/old.cpp": '#include "game/a.h"\n',  # named in an allow line
        }), [])

    def test_refusals_name_the_file_the_line_and_the_edge(self):
        cases = [
            ("platform/net/n.cpp", '#include "game/a.h"\n', "platform/net includes game"),
            ("platform/core/c.cpp", '\n#include "platform/net/y.h"\n', "platform/core/c.cpp:2:"),
            # Packages are not passed on: the game may use the window, not SDL.
            ("game/g.cpp", "#include <SDL.h>\n", "of package sdl"),
            ("game/g.cpp", '#include "tests/helper.h"\n', "which no module holds"),
            ("platform/extra/e.cpp", "", "platform/extra: a folder that is not a module"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                problems = self.tree({path: text})
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_a_module_may_only_use_modules_above_it_in_the_file(self):
        root = self.scratch()
        with open(os.path.join(root, "layers.txt"), "w") as f:
            f.write("module a: b\nmodule b:\n")
        os.makedirs(os.path.join(root, "platform"))
        problems = check_includes.check(root, os.path.join(root, "layers.txt"))
        self.assertTrue(any("a uses b, which is not a module above it" in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
