#!/usr/bin/python3
"""Fails when a quoted include of the product code runs against the rooms'
order: core <- fields <- picture <- the programs (ui, render, serve).

Usage: check_layering.py SOURCE_ROOT [BUILD_ROOT]

Every #include "..." of every .h and .cpp under the rooms is resolved as the
compiler would, first beside the including file, then from the top of the
tree (and from BUILD_ROOT, for generated headers); the room of the file it
finds is the first folder of its path. Each breach is printed as
`file:line: includes "name" (room -> room)` and the exit code is 1.
"""

import pathlib
import re
import sys

# Which rooms the code of each room may include. A room's sub-folders
# (core/vector_kernel/, core/threads/, ui/icon/, ...) belong to it.
MAY_INCLUDE = {
    "core": {"core"},
    "fields": {"core", "fields"},
    "picture": {"core", "fields", "picture"},
    "ui": {"core", "fields", "picture", "ui"},
    "render": {"core", "fields", "picture", "render"},
    "serve": {"core", "fields", "picture", "serve"},
}

SOURCE_SUFFIXES = {".h", ".cpp"}
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def room_of(relative):
    """The room a path relative to a root lies in, or None."""
    parts = pathlib.PurePosixPath(relative).parts
    return parts[0] if len(parts) > 1 and parts[0] in MAY_INCLUDE else None


def resolve(name, including_file, roots):
    """The room of the file `name` names, as (room, found); found is False
    when no root holds the file and the room is read off the name alone."""
    beside = (including_file.parent / name).resolve()
    for root in roots:
        if beside.is_file() and beside.is_relative_to(root):
            return room_of(beside.relative_to(root).as_posix()), True
    for root in roots:
        if (root / name).is_file():
            return room_of(name), True
    return room_of(name), False


def breaches(source_root, build_root=None):
    roots = [source_root.resolve()] + ([build_root.resolve()] if build_root else [])
    for room in sorted(MAY_INCLUDE):
        for path in sorted((source_root / room).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            shown = path.relative_to(source_root).as_posix()
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, start=1):
                match = QUOTED_INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                target, found = resolve(name, path.resolve(), roots)
                if target is None:
                    # Quotes are for the project's own headers; an outside
                    # library's header takes angle brackets.
                    where = "a file outside the rooms" if found else "no file in the tree"
                    yield f'{shown}:{number}: includes "{name}", {where}'
                elif target not in MAY_INCLUDE[room]:
                    yield f'{shown}:{number}: includes "{name}" ({room} -> {target})'


def main(arguments):
    if len(arguments) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    source_root = pathlib.Path(arguments[1])
    build_root = pathlib.Path(arguments[2]) if len(arguments) == 3 else None
    found = list(breaches(source_root, build_root))
    for breach in found:
        print(breach)
    if found:
        print(f"{len(found)} includes run against the order core <- fields <- picture <- ui, render, serve")
        return 1
    print("Every include follows the order core <- fields <- picture <- ui, render, serve")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
