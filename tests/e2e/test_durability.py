"""A power cut after a run: every bulletin is its old file or its new one,
whole, and the note holds no part of a line.

The cut is modelled as file-system test suites model one: drive C: is an
ext4 image on a loop device (default options: data=ordered, delayed
allocation); after the run another program fsyncs a file of its own on the
same file system (on a busy board something always does, which commits the
journal); then the shutdown ioctl without a flush of the log
(`xfs_io -x -c shutdown`) stops the file system where the disk is, and it
is unmounted and mounted again. Needs root, a loop device, mkfs.ext4 and
xfs_io (xfsprogs).
"""
import os
import shutil
import subprocess
import time
import unittest

import bulletin_expect as be
import harness

OUTPUTS = ("info_ansi", "info_plain", "ranks_plain", "ranks_ansi", "fame_plain", "fame_ansi")
NOTE = be.DEFAULT_FILES["note"]
EARLIER_NOTE = b"An earlier line.\r\n"
NOTE_LINE = b"Back from the game.\r\n"
# Built where no bulletin was before: a rename over an existing file makes
# ext4 write the new file out first, a rename to a new name does not.
FIRST_BUILT = "fame_plain"
TRIALS = 3
IMAGE_MB = 16
TOOLS = ("losetup", "mkfs.ext4", "mount", "umount", "xfs_io", "sync")


def run_quietly(*command):
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def old_bulletin(output):
    # Larger than a block, so that a file cut short would show.
    return b"".join(b"Previous %s bulletin, line %03d.\r\n" % (output.encode(), n)
                    for n in range(200))


@unittest.skipIf(harness.WINE, "the power cut is modelled below the Linux builds' own file "
                 "system calls; the Windows host writes through with its own")
class PowerCut(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("a loop device and a mount need root")
        missing = [t for t in TOOLS if shutil.which(t) is None]
        if missing:
            self.skipTest(f"missing {' '.join(missing)} (xfs_io: package xfsprogs)")

    def mounted_board(self):
        """A board whose drive C: is a new ext4 file system on a loop device,
        unmounted and detached again at the end of the test whatever
        happens."""
        box = harness.Sandbox("C")
        self.addCleanup(box.close)
        image = os.path.join(box.root, "c.img")
        with open(image, "wb") as f:
            f.truncate(IMAGE_MB << 20)
        p = run_quietly("losetup", "--find", "--show", image)
        if p.returncode != 0:
            self.skipTest(f"no loop device: {p.stderr.decode(errors='replace').strip()}")
        device = p.stdout.decode().strip()
        self.addCleanup(run_quietly, "losetup", "-d", device)
        p = run_quietly("mkfs.ext4", "-q", "-F", device)
        self.assertEqual(p.returncode, 0, p.stderr)
        mnt = box.path("C")
        p = run_quietly("mount", "-t", "ext4", device, mnt)
        if p.returncode != 0:
            self.skipTest(f"cannot mount ext4 on {device}: "
                          f"{p.stderr.decode(errors='replace').strip()}")
        self.addCleanup(self.unmount, mnt)
        return be.Board(box=box), device, mnt

    def unmount(self, mnt):
        """Unmounts mnt, waiting up to 10 s while it is busy (a mount let go
        lazily would keep the shut-down file system, and mounting the device
        again would give it back, every read failing with EIO); lazily only
        after that."""
        deadline = time.monotonic() + 10
        while os.path.ismount(mnt) and run_quietly("umount", mnt).returncode != 0:
            if time.monotonic() > deadline:
                run_quietly("umount", "-l", mnt)
                self.fail(f"{mnt} stayed busy for 10 s and was let go lazily")
            time.sleep(0.1)

    def test_each_bulletin_is_old_or_new_and_the_note_has_no_part_of_a_line(self):
        for trial in range(TRIALS):
            with self.subTest(trial=trial):
                self.one_cut()

    def one_cut(self):
        board, device, mnt = self.mounted_board()
        board.config()
        board.all_sources()
        # One bulletin is built for the first time: its old file is none.
        old = {o: old_bulletin(o) for o in OUTPUTS if o != FIRST_BUILT}
        for o in old:
            board.box.write("C", be.DEFAULT_FILES[o], old[o])
        board.box.write("C", NOTE, EARLIER_NOTE)
        # What is there before the run is on the disk.
        self.assertEqual(run_quietly("sync", "-f", mnt).returncode, 0)

        run = board.run()
        self.assertEqual((run.code, run.stdout, run.stderr), (0, harness.BANNER, b""))
        new = {o: board.read(be.DEFAULT_FILES[o]) for o in OUTPUTS}
        for o in old:
            self.assertNotEqual(new[o], old[o], f"{o} was not rebuilt")
        self.assertEqual(board.read(NOTE), EARLIER_NOTE + NOTE_LINE)

        p = run_quietly("dd", "if=/dev/zero", f"of={mnt}/other.dat", "bs=4k", "count=1",
                        "conv=fsync", "status=none")
        self.assertEqual(p.returncode, 0, p.stderr)
        p = run_quietly("xfs_io", "-x", "-c", "shutdown", mnt)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.unmount(mnt)
        p = run_quietly("mount", "-t", "ext4", device, mnt)
        self.assertEqual(p.returncode, 0, p.stderr)

        for o in OUTPUTS:
            after = board.read(be.DEFAULT_FILES[o]) if board.exists(be.DEFAULT_FILES[o]) else None
            self.assertTrue(after in (old.get(o), new[o]),
                            f"{o}: {None if after is None else len(after)} bytes, neither the "
                            f"old file ({len(old[o]) if o in old else None}) nor the new one "
                            f"({len(new[o])})")
        note = board.read(NOTE)
        self.assertTrue(note in (EARLIER_NOTE, EARLIER_NOTE + NOTE_LINE), f"the note: {note!r}")
        temps = [n for n in os.listdir(board.box.path("C", "BBS/BULL")) if n.startswith(".zentu-")]
        self.assertEqual(temps, [])


if __name__ == "__main__":
    unittest.main()
