#!/usr/bin/env python3
"""vistrel-inspect --db: each inspected picture a row in the results database, arguments
that name no usable database refused before any work, and results kept while the
database is locked. Usage: inspector_db_test.py INSPECT"""
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

INSPECT = sys.argv[1]


def write_png(path, spot_x):
    """A light 64x48 gray picture with one dark spot: one counted blemish."""
    raw = b"".join(b"\0" + bytes(40 if (x - spot_x) ** 2 + (y - 20) ** 2 <= 4 else 200 for x in range(64))
                   for y in range(48))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 48, 8, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def run(*args, cwd=None):
    return subprocess.run([INSPECT, "--blur", "20", *args], capture_output=True, text=True, cwd=cwd, timeout=120)


class InspectorDatabaseTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.pictures = []
        for i in range(3):
            path = os.path.join(self.root, "lens-%d.png" % i)
            write_png(path, 10 + 10 * i)
            self.pictures.append(path)
        self.broken = os.path.join(self.root, "broken.png")
        with open(self.broken, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\nnot a picture")
        self.db = os.path.join(self.root, "line.sqlite")

    def tearDown(self):
        self.dir.cleanup()

    def rows(self, sql):
        con = sqlite3.connect(self.db)
        try:
            return con.execute(sql).fetchall()
        finally:
            con.close()

    def test_each_picture_is_a_row_with_its_blemishes_and_the_station(self):
        r = run("--db", "line.sqlite", "--station", "S2", "--operator", "Lin", *self.pictures, self.broken,
                cwd=self.root)
        self.assertEqual(r.returncode, 1, r.stderr)  # the broken picture
        rows = self.rows("SELECT source, verdict, counted, station, operator, width FROM inspections ORDER BY source")
        self.assertEqual(rows, [(self.broken, "error", 0, "S2", "Lin", 0)]
                         + [(p, "fail", 1, "S2", "Lin", 64) for p in self.pictures])
        self.assertEqual(self.rows("SELECT count(*) FROM blemishes")[0][0], 3)
        self.assertFalse(os.path.exists(os.path.join(self.root, "results-pending")))

    def test_without_db_no_database_is_written(self):
        r = run(*self.pictures, cwd=self.root)
        self.assertEqual(r.returncode, 3)
        self.assertEqual(sorted(os.listdir(self.root)), sorted(["broken.png", "lens-0.png", "lens-1.png", "lens-2.png"]))

    def test_a_database_that_cannot_be_named_is_refused_before_any_work(self):
        for url, reason in [("postgresql://station:secret@db/results", "password"),
                            ("postgresql://db/results?password=secret", "password"),
                            ("postgresql://db/results?sslmode=a;b", "cannot be used")]:
            with self.subTest(url=url):
                r = run("--db", url, *self.pictures, cwd=self.root)
                self.assertEqual(r.returncode, 2)
                self.assertIn("refused, nothing done", r.stderr)
                self.assertIn(reason, r.stderr)
                self.assertNotIn("secret", r.stderr)
                self.assertEqual(r.stdout, "")
        r = run("--db", "", *self.pictures)
        self.assertEqual(r.returncode, 2)
        self.assertIn("--db", r.stderr)
        # A database file that is one of the pictures, or a folder, is not written into.
        empty = os.path.join(self.root, "empty.png")
        open(empty, "wb").close()
        for db, reason in [(empty, "would replace the input"), (self.root, "cannot be written")]:
            with self.subTest(db=db):
                r = run("--db", db, empty, *self.pictures, cwd=self.root)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(reason, r.stderr)
        self.assertEqual(os.path.getsize(empty), 0)
        # Nor is it the report's file: the report would replace the database at the end.
        shared = os.path.join(self.root, "out.sqlite")
        for other in (["--report", shared], ["--html", shared]):
            with self.subTest(other=other):
                r = run("--db", shared, *other, *self.pictures, cwd=self.root)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("would both be written to", r.stderr)
                self.assertFalse(os.path.exists(shared))

    def test_results_kept_while_the_database_is_locked_go_in_with_the_next_run(self):
        self.assertEqual(run("--db", self.db, self.pictures[0]).returncode, 3)
        holder = sqlite3.connect(self.db, isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")  # another writer that does not let go
        try:
            r = run("--db", self.db, "--station", "kept", *self.pictures)
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("cannot be reached", r.stderr)
        self.assertIn("3 results wait", r.stderr)
        pending = os.path.join(self.root, "results-pending")
        self.assertEqual(len(os.listdir(pending)), 3)

        r = run("--db", self.db, "--station", "next", self.pictures[0])
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertEqual(os.listdir(pending), [])
        rows = self.rows("SELECT station, source FROM inspections ORDER BY rowid")
        self.assertEqual(rows, [("", self.pictures[0])] + [("kept", p) for p in self.pictures]
                         + [("next", self.pictures[0])])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
