#!/usr/bin/env python3
"""Checks the include graph between the source folders against their floors.

A file may include headers of its own folder and of folders on a lower floor; an
include that runs to the same floor of another folder or to a higher one fails, so
the graph has no cycle. The detector core includes no Qt header. The floors are the
order in which the top CMakeLists.txt adds the folders.
"""
import pathlib
import re
import sys

FLOORS = {
    "base": 0, "detector": 0,
    "picture": 1, "i18n": 1,
    "capture": 2, "database": 2, "view": 2, "report": 2,
    "about": 3, "record": 3, "results": 3,
    "app": 4, "tools": 4,
}
QT_FREE = {"detector"}
SOURCE_SUFFIXES = {".h", ".cpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def main(root: pathlib.Path) -> int:
    owner = {}  # header file name -> folder
    files = []
    for folder in FLOORS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            files.append((folder, path))
            if path.suffix == ".h":
                if path.name in owner and owner[path.name] != folder:
                    print(f"{path.name}: a header of this name is in {owner[path.name]}/ and {folder}/")
                    return 1
                owner[path.name] = folder
    faults = []
    for folder, path in files:
        text = path.read_text(encoding="utf-8", errors="replace")
        for bracket, name in INCLUDE.findall(text):
            where = path.relative_to(root)
            if folder in QT_FREE and bracket == "<" and re.match(r"Q[A-Za-z]|Qt[A-Za-z]*/", name):
                faults.append(f"{where}: the detector core includes Qt's <{name}>")
            target = owner.get(pathlib.PurePath(name).name) if bracket == '"' else None
            if target is None or target == folder:
                continue
            if FLOORS[target] >= FLOORS[folder]:
                faults.append(f"{where}: includes {target}/{name}, which is not on a lower floor than {folder}/")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"layers: {len(files)} files in {len(FLOORS)} folders include only lower floors")
    return 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")))
