#!/usr/bin/env python3
"""vistrel-inspect as a user runs it: single pictures, batches of files and folders,
reports, refused outputs and exit status. Usage: inspector_cli_test.py INSPECT SAMPLES"""
import csv
import hashlib
import json
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

INSPECT, SAMPLES = sys.argv[1], sys.argv[2]


def write_png(path, width, height, pixel):
    """A gray PNG; pixel(x, y) gives each level."""
    raw = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write_jpeg(path, width, height):
    """A flat gray baseline JPEG (one component, every block its DC value and an end of
    block, each a one-bit Huffman code), so that a cut anywhere in it is a cut JPEG."""
    def segment(marker, data):
        return b"\xff" + marker + struct.pack(">H", len(data) + 2) + data

    one_code = bytes([1] + [0] * 15) + b"\x00"  # one code of one bit, for symbol 0
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    scan = bytes((2 * blocks + 7) // 8)  # two zero bits a block
    with open(path, "wb") as f:
        f.write(b"\xff\xd8" + segment(b"\xdb", b"\x00" + bytes([1] * 64))
                + segment(b"\xc0", struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
                + segment(b"\xc4", b"\x00" + one_code) + segment(b"\xc4", b"\x10" + one_code)
                + segment(b"\xda", b"\x01\x01\x00\x00\x3f\x00") + scan + b"\xff\xd9")


def write_tiff(path, width, height):
    """A gray uncompressed TIFF of one strip with its directory after the pixels, as most
    writers place it: a cut loses the directory."""
    pixels = bytes((x * 3 + y) % 200 + 30 for y in range(height) for x in range(width))
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, len(pixels))]
    directory = struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", *e) for e in entries) + b"\0" * 4
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8 + len(pixels)) + pixels + directory)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run(*args, cwd=None):
    return subprocess.run([INSPECT, *args], capture_output=True, text=True, cwd=cwd, timeout=120)


class Inspector(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        self.good = self.path("good.png")  # uniform mid gray: no marks, levels fine
        write_png(self.good, 64, 48, lambda x, y: 128)
        self.dusty = self.path("dusty.png")
        shutil.copy(os.path.join(SAMPLES, "lens-dust.png"), self.dusty)
        self.broken = self.path("broken.png")
        with open(self.broken, "w") as f:
            f.write("not a picture")

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def test_one_picture_prints_its_line_and_writes_nothing(self):
        before = sorted(os.listdir(self.work))
        r = run(self.good)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines()[0], self.good + ": 64x48, marked 0, 0 blemishes, pass")
        self.assertEqual(r.stdout.splitlines()[-1], "1 pictures: 1 pass, 0 fail, 0 invalid, 0 errors")
        self.assertEqual(sorted(os.listdir(self.work)), before)

    def test_two_pictures_never_overwrite_the_second(self):
        # Once the second argument was an output: the most natural command lost a picture.
        sums = {p: digest(p) for p in (self.good, self.dusty)}
        r = run(self.good, self.dusty)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("2 pictures: 1 pass, 1 fail", r.stdout)
        self.assertEqual({p: digest(p) for p in sums}, sums)

    def test_output_folder_gets_the_marked_copies(self):
        out = self.path("out")
        r = run("-o", out, self.dusty, self.good)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertEqual(sorted(os.listdir(out)), ["dusty.marked.png", "good.marked.png"])
        with open(os.path.join(out, "dusty.marked.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_mixed_batch_exit_status_report_and_summary(self):
        report = self.path("report.json")
        r = run("--report", report, self.good, self.dusty, self.broken, self.path("missing.png"))
        self.assertEqual(r.returncode, 1, "an unreadable picture wins over a failing one")
        with open(report) as f:
            doc = json.load(f)
        self.assertEqual(list(doc), ["format", "program", "version", "settings", "pictures", "summary"])
        self.assertEqual(doc["format"], 2)
        self.assertEqual(doc["summary"], {"pictures": 4, "pass": 1, "fail": 1, "invalid": 0, "error": 2})
        self.assertEqual([p["file"] for p in doc["pictures"]],
                         [self.good, self.dusty, self.broken, self.path("missing.png")])
        self.assertEqual([p["verdict"] for p in doc["pictures"]], ["pass", "fail", "error", "error"])
        self.assertIn("Loading bitmap failed", doc["pictures"][2]["error"])
        self.assertIn("Cannot open file", doc["pictures"][3]["error"])
        dusty = doc["pictures"][1]
        areas = [b["area"] for b in dusty["blemishes"]]
        self.assertEqual(areas, sorted(areas, reverse=True))
        self.assertEqual(sum(areas), dusty["marked"])
        # Every region is listed; those that stand clear of their surroundings count.
        counted = [b for b in dusty["blemishes"] if b["counted"]]
        self.assertEqual(dusty["counted"], len(counted))
        self.assertGreater(len(counted), 0)
        self.assertTrue(all(b["region"] == "picture" and b["polarity"] == "dark" for b in dusty["blemishes"]))
        self.assertEqual(dusty["reasons"], [f"{len(counted)} blemish{'' if len(counted) == 1 else 'es'}, at most 0 allowed"])
        self.assertIn("4 pictures: 1 pass, 1 fail, 0 invalid, 2 errors", r.stdout)

    def test_any_number_of_jobs_gives_the_same_report_and_pictures(self):
        # Workers share nothing but the report: its order, figures and marked copies must
        # not depend on how many inspect at once, with the zone found per picture too.
        inputs = [os.path.join(SAMPLES, n) for n in sorted(os.listdir(SAMPLES)) if n.endswith(".png")]
        inputs += [self.good, self.dusty, self.broken]
        results = {}
        for jobs in ("1", "2", "5"):
            out, report = self.path("out" + jobs), self.path("report" + jobs + ".json")
            r = run("-j", jobs, "--zone", "auto", "-o", out, "--report", report, *inputs)
            self.assertEqual(r.returncode, 1, r.stderr)
            with open(report) as f:
                doc = json.load(f)
            pictures = {n: digest(os.path.join(out, n)) for n in sorted(os.listdir(out))}
            results[jobs] = (doc, pictures)
        self.assertEqual(len(results["1"][1]), len(inputs) - 1)
        self.assertEqual(results["2"], results["1"])
        self.assertEqual(results["5"], results["1"])

    def test_exit_status_by_verdict(self):
        dark = self.path("dark.png")
        write_png(dark, 64, 48, lambda x, y: 10)
        cases = [([self.good], 0), ([self.good, self.dusty], 3), ([dark], 3), ([self.good, self.broken], 1),
                 (["--max-centre", "1000", "--max-outer", "1000", self.dusty], 0)]
        for args, status in cases:
            with self.subTest(args=args):
                self.assertEqual(run(*args).returncode, status)

    def test_csv_report(self):
        report = self.path("r.CSV")
        r = run("--report", report, self.good, self.dusty, self.broken)
        self.assertEqual(r.returncode, 1)
        with open(report, newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], ["file", "width", "height", "marked", "counted", "largest_area", "verdict", "reasons",
                                   "noise"])
        self.assertEqual(rows[1][:7], [self.good, "64", "48", "0", "0", "0", "pass"])
        self.assertEqual(rows[2][6], "fail")
        self.assertEqual(rows[3][6], "error")

    def test_report_on_standard_output_is_pure_json(self):
        r = run("--report", "-", self.good)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(json.loads(r.stdout)["summary"]["pass"], 1)
        self.assertIn("1 pictures: 1 pass", r.stderr)

    def test_folders_sorted_by_name_recursive_and_mirrored(self):
        folder = self.path("lenses")
        os.makedirs(os.path.join(folder, "sub"))
        for name in ("b.png", "a.png", "sub/c.png"):
            shutil.copy(self.good, os.path.join(folder, name))
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not a picture, not inspected")
        report, out = self.path("r.json"), self.path("out")
        self.assertEqual(run("--report", report, folder).returncode, 0)
        with open(report) as f:
            files = [p["file"] for p in json.load(f)["pictures"]]
        self.assertEqual([os.path.relpath(p, folder) for p in files], ["a.png", "b.png"])
        self.assertEqual(run("--recursive", "-o", out, "--report", report, folder).returncode, 0)
        with open(report) as f:
            files = [os.path.relpath(p["file"], folder) for p in json.load(f)["pictures"]]
        self.assertEqual(files, ["a.png", "b.png", "sub/c.png"])
        self.assertTrue(os.path.exists(os.path.join(out, "sub", "c.marked.png")))
        # A link back up the tree is followed once, not forever.
        os.symlink("..", os.path.join(folder, "sub", "up"))
        self.assertEqual(run("--recursive", "--report", report, folder).returncode, 0)
        with open(report) as f:
            self.assertEqual(len(json.load(f)["pictures"]), 3)

    def test_one_picture_named_twice_is_inspected_once(self):
        folder = self.path("lenses")
        os.makedirs(folder)
        shutil.copy(self.good, os.path.join(folder, "a.png"))
        report = self.path("r.json")
        r = run("-o", self.path("out"), "--report", report, folder + "/", os.path.join(folder, "a.png"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(report) as f:
            self.assertEqual([p["file"] for p in json.load(f)["pictures"]], [os.path.join(folder, "a.png")])

    def test_folders_without_pictures_are_listed_in_the_report(self):
        empty, report = self.path("empty"), self.path("r.json")
        os.makedirs(empty)
        r = run("--report", report, empty, self.good)
        self.assertEqual(r.returncode, 1, "a folder without pictures is an error")
        self.assertIn('no pictures in folder "' + empty + '"', r.stderr)
        with open(report) as f:
            doc = json.load(f)
        self.assertEqual(list(doc), ["format", "program", "version", "settings", "pictures", "summary", "input_errors"])
        self.assertEqual(doc["input_errors"], ['no pictures in folder "' + empty + '"'])
        self.assertEqual(doc["summary"]["pictures"], 1)
        r = run("--report", report, self.good)
        with open(report) as f:
            self.assertNotIn("input_errors", json.load(f), "only when there are any")

    def test_short_options_take_attached_values(self):
        out = self.path("out")
        r = run("-j1", "-o" + out, self.good)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(os.path.join(out, "good.marked.png")))

    @unittest.skipIf(os.geteuid() == 0, "root reads every folder")
    def test_a_folder_that_cannot_be_read_is_an_error(self):
        folder = self.path("locked")
        os.makedirs(folder)
        os.chmod(folder, 0)
        self.addCleanup(os.chmod, folder, 0o755)
        r = run(folder, self.good)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot read the folder", r.stdout + r.stderr)

    def test_outputs_over_inputs_are_refused_before_any_work(self):
        folder = self.path("in")
        os.makedirs(folder)
        a, a_marked = os.path.join(folder, "a.png"), os.path.join(folder, "a.marked.png")
        shutil.copy(self.dusty, a)
        shutil.copy(self.good, a_marked)
        other = self.path("other")
        os.makedirs(other)
        shutil.copy(self.good, os.path.join(other, "a.png"))
        sums = {p: digest(p) for p in (a, a_marked, self.good, self.dusty)}
        fifo = self.path("pipe.json")
        os.mkfifo(fifo)
        cases = [
            ["-o", folder, a, a_marked],                       # a's marked copy is an input
            ["-o", folder, folder],                            # the same through the folder
            ["--report", self.dusty, self.good, self.dusty],   # the report over a picture
            ["-o", self.path("out"), a, os.path.join(other, "a.png")],  # two pictures, one output
            ["--report", fifo, self.good],                     # not a regular file
        ]
        for args in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertIn("refused", r.stderr)
                self.assertEqual(r.stdout, "")
        self.assertEqual({p: digest(p) for p in sums}, sums)
        self.assertFalse(os.path.exists(self.path("out")))
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

    @unittest.skipIf(os.geteuid() != 0, "making a device node and another user's file needs root")
    def test_outputs_written_only_to_regular_files_of_the_links_owner(self):
        # A device node made here, never the system's: replacing /dev/null with a file
        # would break every program on the machine.
        node = self.path("null")
        os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        out = self.path("out")
        os.makedirs(out)
        os.symlink(node, os.path.join(out, "good.marked.png"))
        os.symlink(node, self.path("device.json"))
        foreign = self.path("foreign.csv")
        with open(foreign, "w") as f:
            f.write("someone else's report\n")
        os.chown(foreign, 65534, 65534)
        os.symlink(foreign, self.path("foreign-link.csv"))
        readonly = self.path("readonly.json")
        with open(readonly, "w") as f:
            f.write("{}\n")
        os.chmod(readonly, 0o444)
        cases = [
            (["-o", out, self.good], "which is a device, not a regular file"),
            (["--report", self.path("device.json"), self.good], "which is a device, not a regular file"),
            (["--report", self.path("foreign-link.csv"), self.good], "belongs to another user than the link"),
            (["--report", readonly, self.good], "read-only"),
        ]
        for args, reason in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertIn("refused", r.stderr)
                self.assertIn(reason, r.stderr)
        info = os.lstat(node)
        self.assertTrue(stat.S_ISCHR(info.st_mode) and info.st_rdev == os.makedev(1, 3), "still the device")
        with open(foreign) as f:
            self.assertEqual(f.read(), "someone else's report\n")
        with open(readonly) as f:
            self.assertEqual(f.read(), "{}\n")
        self.assertEqual(sorted(os.listdir(out)), ["good.marked.png"])

    def test_unwritable_outputs_fail_and_leave_no_file(self):
        blocker = self.path("blocker")
        with open(blocker, "w") as f:
            f.write("a file where a folder should be")
        r = run("-o", os.path.join(blocker, "out"), self.good)
        self.assertEqual(r.returncode, 1)
        self.assertIn("Cannot create the folder", r.stderr)
        r = run("--report", os.path.join(blocker, "r.json"), self.good)
        self.assertEqual(r.returncode, 1)
        self.assertIn("Cannot write", r.stderr)
        self.assertEqual(os.listdir(self.work).count("r.json"), 0)

    def test_writes_that_fail_midway_leave_no_file_and_name_each_output(self):
        # A file-size limit makes every write past 3000 bytes fail, as a full disk does.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (3000, 3000))

        before = digest(self.dusty)
        out, report = self.path("out"), self.path("r.json")
        r = subprocess.run([INSPECT, "-o", out, "--report", report, self.dusty, self.good], capture_output=True,
                           text=True, timeout=120, preexec_fn=small_files)
        self.assertEqual(r.returncode, 1, r.stderr)
        for name in (os.path.join(out, "dusty.marked.png"), report):
            self.assertIn('Cannot write "%s"' % name, r.stderr)
        self.assertEqual(os.listdir(out), ["good.marked.png"], "only the small picture fits; no half file, no temporary")
        self.assertNotIn("r.json", " ".join(os.listdir(self.work)))
        self.assertEqual(digest(self.dusty), before)
        self.assertIn("2 pictures: 1 pass, 1 fail", r.stdout)

    def test_zone_and_criteria_options(self):
        report = self.path("r.json")
        r = run("--zone", "circle:0.5,0.5,0.5", "--centre", "0.3", "--min-area", "3", "--report", report, self.dusty)
        self.assertIn(r.returncode, (0, 3))
        with open(report) as f:
            doc = json.load(f)
        pic = doc["pictures"][0]
        self.assertEqual(pic["zone"], {"cx": 320.0, "cy": 240.0, "radius": 120.0})
        self.assertEqual(doc["settings"]["zone"], {"mode": "circle", "cx": 0.5, "cy": 0.5, "radius": 0.5})
        for b in pic["blemishes"]:
            self.assertLessEqual((b["x"] - 320) ** 2 + (b["y"] - 240) ** 2, 120 ** 2)
            self.assertEqual(b["counted"], b["area"] >= 3)
            self.assertIn(b["region"], ("centre", "outer"))
        r = run("--zone", "auto", self.dusty)
        self.assertIn("no image circle found", r.stdout)

    def test_wrong_arguments(self):
        for args in ([], ["--blur"], ["--blur", "abc", self.good], ["--zone", "square", self.good],
                     ["--level", "200,100", self.good], ["--jobs", "0", self.good], ["--frobnicate", self.good],
                     ["--zone", "circle:0.5,0.5", self.good], ["--max-clipped", "nan", self.good]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn("Usage: vistrel-inspect", r.stderr)

    def test_a_profile_sets_what_it_holds_and_options_after_it_win(self):
        profile = self.path("station.profile")
        with open(profile, "w") as f:
            f.write("[Inspection]\nMinArea=9\nPolarity=both\nMinContrast=12\nBlur=4\nThreshold=5\n")
        cases = [
            (["--min-area", "3", "--polarity", "dark", "--profile", profile], 9, "both", 12, 4, 5),
            (["--profile", profile, "--min-area", "3", "--threshold", "7"], 3, "both", 12, 4, 7),
            (["--profile", profile, "--min-contrast", "auto"], 9, "both", "auto", 4, 5),
        ]
        for args, area, polarity, contrast, blur, threshold in cases:
            with self.subTest(args=args):
                r = run(*args, "--report", "-", self.good)
                self.assertEqual(r.returncode, 0, r.stderr)
                settings = json.loads(r.stdout)["settings"]
                self.assertEqual((settings["min_area"], settings["polarity"], settings["min_contrast"],
                                  settings["blur"], settings["threshold"]), (area, polarity, contrast, blur, threshold))
                # Keys the profile does not hold keep their defaults.
                self.assertEqual(settings["level"], [30, 235])

    def test_a_profile_that_cannot_be_used_is_refused_with_the_reason(self):
        bad = self.path("bad.profile")
        with open(bad, "w") as f:
            f.write("[Inspection]\nPolarity=sideways\n")
        upside = self.path("upside.profile")
        with open(upside, "w") as f:
            f.write("[Inspection]\nLevelMin=200\nLevelMax=100\n")
        for profile, says in ((self.path("missing.profile"), "cannot read the profile"),
                              (self.dusty, "holds no [Inspection] settings"),
                              (bad, 'Polarity: "sideways" is not dark, light or both'),
                              (upside, "the gray level window")):
            with self.subTest(profile=profile):
                r = run("--profile", profile, self.good)
                self.assertEqual(r.returncode, 2)
                self.assertIn(says, r.stderr)
                self.assertEqual(r.stdout, "")

    def lens(self, name, seed, spots=()):
        """A small lens picture: a field with vignetting and noise, and dark round spots."""
        import random
        rng = random.Random(seed)
        w, h = 160, 120

        def level(x, y):
            r2 = ((x - w / 2) ** 2 + (y - h / 2) ** 2) / ((w / 2) ** 2 + (h / 2) ** 2)
            v = 180 * (1 - 0.08 * r2) + rng.gauss(0, 2.5)
            for sx, sy, depth in spots:
                if (x - sx) ** 2 + (y - sy) ** 2 <= 6.25:
                    v -= depth
            return max(0, min(255, round(v)))

        write_png(name, w, h, level)
        return name

    def golden_set(self):
        os.makedirs(self.path("ok")), os.makedirs(self.path("ng"))
        ok = [self.lens(self.path("ok", f"lens-{i}.png"), i) for i in range(4)]
        ng = [self.lens(self.path("ng", f"lens-{i}.png"), 10 + i, [(40 + 25 * i, 60, 30)]) for i in range(4)]
        return ok, ng

    def test_tune_finds_a_setting_that_the_inspector_then_applies(self):
        ok, ng = self.golden_set()
        profile = self.path("station.profile")
        r = run("tune", "--ok", self.path("ok"), "--ng", *ng, "--save-profile", profile)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        chosen = [line for line in r.stdout.splitlines() if line.startswith("Chosen: ")]
        self.assertEqual(len(chosen), 1, r.stdout)
        self.assertRegex(r.stdout, r"Margin: x\d+\.\d\d, .*\n  NG picture nearest the line: .*\n  OK picture nearest")
        table = {line.split()[0]: line.split()[1:] for line in r.stdout.splitlines() if line.startswith(self.work)}
        self.assertEqual(sorted(table), sorted(ok + ng))
        for name in ok:
            self.assertEqual(table[name][:3], ["OK", "pass", "0"], name)
        for name in ng:
            self.assertEqual(table[name][:2], ["NG", "fail"], name)
            self.assertGreaterEqual(int(table[name][2]), 1)
        self.assertIn("Profile written to " + profile, r.stdout)
        # The profile and the printed options inspect as the table says.
        options = chosen[0][len("Chosen: "):].split()
        for setting in (["--profile", profile], options):
            with self.subTest(setting=setting):
                self.assertEqual(run(*setting, self.path("ok")).returncode, 0)
                r = run(*setting, "--report", "-", self.path("ng"))
                self.assertEqual(r.returncode, 3)
                self.assertEqual(json.loads(r.stdout)["summary"]["fail"], 4)

    def test_tune_names_the_pictures_that_no_setting_tells_apart(self):
        ok, ng = self.golden_set()
        twin = self.path("ok", "twin.png")
        shutil.copy(ng[1], twin)
        profile = self.path("station.profile")
        r = run("tune", "--ok", self.path("ok"), "--ng", self.path("ng"), "--save-profile", profile)
        self.assertEqual(r.returncode, 3, r.stdout + r.stderr)
        self.assertIn("No setting passes every OK picture and fails every NG one.", r.stdout)
        self.assertIn(f"  {twin} (OK) and {ng[1]} (NG)\n", r.stdout)
        self.assertRegex(r.stdout, r"Closest: --blur .* judges 8 of 9 pictures right; wrong:\n  .*(twin|lens-1).*\n")
        self.assertFalse(os.path.exists(profile))

    def test_tune_refuses_what_it_cannot_do(self):
        ok, ng = self.golden_set()
        sums = {p: digest(p) for p in ok + ng}
        for args, status, says in (
                (["--ok", *ok], 2, "give the pictures that must pass after --ok"),
                ([ok[0], "--ok", ok[1], "--ng", ng[0]], 2, "name the pictures after --ok or --ng"),
                (["--ok", *ok, "--ng", ok[0]], 2, "is given as OK and as NG"),
                (["--ok", *ok, "--ng", *ng, "--save-profile", ng[0]], 2, "the profile would replace the input"),
                (["--ok", *ok, "--ng", *ng, "--min-contrast", "5", "--min-depth", "2"], 2, "give one of"),
                (["--ok", *ok, self.broken, "--ng", *ng], 1, "Loading bitmap failed"),
                (["--ok", *ok, "--ng", self.path("nothing")], 1, "nothing")):
            with self.subTest(args=args):
                r = run("tune", *args)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertIn(says, r.stderr)
        self.assertEqual({p: digest(p) for p in sums}, sums)
        r = run("tune", "--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("Usage: vistrel-inspect tune --ok PATH... --ng PATH...", r.stdout)

    def test_help_and_version(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("Usage: vistrel-inspect [options] INPUT...", r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^vistrel-inspect \d+(\.\d+)+\n$")

    def test_detector_parameters_are_limited_like_the_sliders(self):
        a = run("--blur", "500", "--threshold", "1", self.dusty).stdout
        b = run("--blur", "300", "--threshold", "1", self.dusty).stdout
        self.assertEqual(a, b)

    def test_hostile_inputs_are_refused_at_once(self):
        fifo = self.path("pipe.png")
        os.mkfifo(fifo)
        r = run(fifo, self.good)  # a pipe would block a reader forever
        self.assertEqual(r.returncode, 1)
        self.assertIn("pipe.png", r.stdout)
        self.assertIn("1 pass", r.stdout)
        r = run("--max-pixels", "3000", self.good)  # 64 x 48 = 3072 pixels
        self.assertEqual(r.returncode, 1)
        self.assertIn("picture too large (64 x 48)", r.stdout)
        self.assertEqual(run("--max-pixels", "3072", self.good).returncode, 0)

    def test_names_that_are_not_utf8_are_taken_as_given(self):
        name = os.path.join(os.fsencode(self.work), b"lat\xe9.png")
        shutil.copy(self.good, name)
        r = subprocess.run([INSPECT, name], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        out = self.path("out")
        r = subprocess.run([INSPECT, "-o", out, name], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        written = os.listdir(os.fsencode(out))
        self.assertEqual(len(written), 1)
        self.assertTrue(written[0].startswith(b"lat") and written[0].endswith(b".marked.png"), written)
        folder = self.path("folder")
        os.makedirs(folder)
        shutil.copy(self.good, os.path.join(os.fsencode(folder), b"caf\xe9.png"))
        r = subprocess.run([INSPECT, folder], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_an_output_folder_inside_an_input_folder_is_not_read(self):
        # Run twice, the second run once found the first run's marked copies as pictures
        # and refused to write over them.
        os.makedirs(self.path("lenses", "sub"))
        shutil.copy(self.good, self.path("lenses", "a.png"))
        shutil.copy(self.good, self.path("lenses", "sub", "c.png"))
        marked = self.path("lenses", "marked")
        for attempt in ("first", "second"):
            with self.subTest(attempt):
                report = self.path(attempt + ".json")
                r = run("--recursive", "-o", os.path.join("lenses", "marked"), "--report", report, "lenses",
                        cwd=self.work)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(report) as f:
                    self.assertEqual([p["file"] for p in json.load(f)["pictures"]],
                                     [os.path.join("lenses", "a.png"), os.path.join("lenses", "sub", "c.png")])
                found = sorted(os.path.relpath(os.path.join(d, n), marked) for d, _, names in os.walk(marked)
                               for n in names)
                self.assertEqual(found, ["a.marked.png", os.path.join("sub", "c.marked.png")])
                said = r.stderr.count('the output folder "lenses/marked" is not read as input')
                self.assertEqual(said, 0 if attempt == "first" else 1, r.stderr)

    def test_marked_copies_mirror_only_what_lies_below_each_given_folder(self):
        # A relative folder once mirrored its own name, and "../rel/in" wrote outside -o.
        os.makedirs(self.path("rel", "in", "sub"))
        os.makedirs(self.path("rel", "here"))
        shutil.copy(self.good, self.path("rel", "in", "a.png"))
        shutil.copy(self.good, self.path("rel", "in", "sub", "c.png"))
        inside = self.path("rel", "here")
        spellings = ["../in", "../in/", self.path("rel", "in"), "./../here/../in", "../../rel/in"]
        for number, spelling in enumerate(spellings):
            with self.subTest(spelling):
                before = sorted(os.path.join(d, n) for d, _, names in os.walk(self.work) for n in names)
                out = "out%d" % number
                r = run("--recursive", "-o", out, spelling, cwd=inside)
                self.assertEqual(r.returncode, 0, r.stderr)
                after = sorted(os.path.join(d, n) for d, _, names in os.walk(self.work) for n in names)
                written = [os.path.relpath(p, os.path.join(inside, out)) for p in after if p not in before]
                self.assertEqual(written, ["a.marked.png", os.path.join("sub", "c.marked.png")])

    def test_names_keep_their_bytes_from_argument_to_output(self):
        work = os.fsencode(self.work)
        folder = os.path.join(work, b"dir\xff")
        os.makedirs(folder)
        shutil.copy(self.good, os.path.join(folder, b"lat\xe8.png"))
        shutil.copy(self.dusty, os.path.join(folder, b"lat\xe9.png"))
        out, report = os.path.join(work, b"out"), os.path.join(work, b"r\xe9.json")
        r = subprocess.run([INSPECT, "-o", out, "--report", report, folder], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 3, r.stdout + r.stderr)
        self.assertEqual(sorted(os.listdir(out)), [b"lat\xe8.marked.png", b"lat\xe9.marked.png"])
        self.assertTrue(os.path.isfile(report), os.listdir(work))
        # Printed and reported with the bytes that are not UTF-8 escaped, each its own.
        shown = self.work + "/dir\\xff/lat\\x"
        self.assertEqual(r.stdout.decode().splitlines()[:2],
                         [shown + "e8.png: 64x48, marked 0, 0 blemishes, pass",
                          shown + "e9.png: 640x480, marked 331, 4 blemishes (21 not counted), fail: 4 blemishes, "
                                  "at most 0 allowed"])
        with open(report) as f:
            self.assertEqual([p["file"] for p in json.load(f)["pictures"]], [shown + "e8.png", shown + "e9.png"])
        # Control characters would break the line or the terminal: escaped too.
        odd = os.path.join(work, b"two\nlines\x1b.png")
        shutil.copy(self.good, odd)
        r = subprocess.run([INSPECT, odd], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.decode().splitlines()[0], self.work + "/two\\x0alines\\x1b.png: 64x48, marked 0, 0 blemishes, pass")

    def test_output_that_standard_output_cannot_take_is_reported(self):
        # A full device of the test's own: every write fails with "no space left".
        full = self.path("full")
        os.mknod(full, stat.S_IFCHR | 0o600, os.makedev(1, 7))
        for args in ([self.good], ["--report", "-", self.good]):
            with self.subTest(args=args):
                with open(full, "w") as sink:
                    r = subprocess.run([INSPECT, *args], stdout=sink, stderr=subprocess.PIPE, text=True, timeout=120)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.count("vistrel-inspect: cannot write to standard output: No space left on device"),
                                 1, r.stderr)

    def test_cut_short_pictures_give_only_the_programs_own_line(self):
        """The decoders (libpng, libjpeg, libtiff) have their own words for a cut-short
        file; only the inspector's line about it reaches standard error."""
        whole_jpeg, whole_tiff = self.path("whole.jpg"), self.path("whole.tif")
        write_jpeg(whole_jpeg, 256, 256)
        write_tiff(whole_tiff, 64, 48)
        for whole in (whole_jpeg, whole_tiff):
            r = run(whole)
            self.assertNotEqual(r.returncode, 1, r.stdout + r.stderr)  # read and judged
        cut = []
        for whole in (self.dusty, whole_jpeg, whole_tiff):
            with open(whole, "rb") as f:
                data = f.read()
            name = self.path("cut" + os.path.splitext(whole)[1])
            with open(name, "wb") as f:
                f.write(data[: len(data) * 6 // 10])
            cut.append(name)
        r = run("--quiet", *cut)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertEqual(r.stderr.splitlines(),
                         ["%s: Loading bitmap failed (%s): the file ends before the picture does" % (c, c) for c in cut])
        r = run(*cut)
        self.assertEqual(r.stderr, "")

    def test_quiet_prints_only_errors(self):
        r = run("--quiet", self.good, self.broken)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertIn("Loading bitmap failed", r.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
