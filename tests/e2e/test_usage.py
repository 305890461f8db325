"""Form selection: the usage texts, and where the drop file is looked for."""
import unittest

from harness import BANNER, LONG_USAGE, SHORT_USAGE, E2ETest, door_sys

GAME = "C:\\KDV\\GAME.EXE"


class UsageTexts(E2ETest):
    def setUp(self):
        super().setUp()
        self.sb.install_game("C", "KDV/GAME.EXE")
        self.sb.mkdir("C", "BBS/NODE1")

    def check_usage(self, args, text):
        before = self.sb.tree()
        r = self.zentu(args, cwd=("C", "BBS/NODE1"))
        self.assertEqual(r.stdout, BANNER + text)
        self.assertEqual(r.code, 1)
        self.assertNoRun()
        self.assertEqual(self.sb.tree(), before, "a usage run changes nothing")

    def test_long_usage_without_drop_file(self):
        for args in ([], [GAME], [GAME, "/C"], [GAME, "/C", "38400"],
                     [GAME, "/C", "38400", "1"]):
            with self.subTest(n=len(args)):
                self.check_usage(args, LONG_USAGE)

    def test_short_usage_with_drop_file(self):
        self.sb.write("C", "BBS/NODE1/DOOR.SYS", door_sys())
        for args in ([], [GAME]):
            with self.subTest(n=len(args)):
                self.check_usage(args, SHORT_USAGE)

    def test_drop_file_only_counts_in_starting_directory(self):
        # One in the game's directory is not the caller's.
        self.sb.write("C", "KDV/DOOR.SYS", door_sys())
        self.check_usage([GAME, "/C"], LONG_USAGE)


if __name__ == "__main__":
    unittest.main()
