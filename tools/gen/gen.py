#!/usr/bin/env python3
"""Generates the drv/ code of every subsystem from its class descriptions.

    python3 tools/gen/gen.py            write the generated files (only those that change)
    python3 tools/gen/gen.py --check    write nothing; fail when a generated file is
                                        missing, stale or left over

Input: <subsystem>/schema/<Schema>.json (see model.py for the format and the numbering)
and <subsystem>/classes/<File>.json, the automation classes (see automation_model.py and automation.py).
Output per subsystem with descriptions, into <subsystem>/drv/:
    include/<subsystem>/<Schema>.h     classes, attribute identifiers, accessors
                                       (included as "<subsystem>/<Schema>.h")
    <Schema>_SchemaRegistrant.cpp      registrants, holders, callbacks, factories,
                                       overrides, stubs, parent declarations
    <subsystem>_register_schemas.cpp   the subsystem's schemas in registration order
    include/<subsystem>/ja_<file>.h    an automation class's interface, entries and
    ja_<file>_scriptor.cpp             wrappers, replay, interface objects, registration
and into core/drv/ the library's single load-time registration:
    include/core/figur_register_schemas.h, figur_register_schemas.cpp
"""

import argparse
import glob
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import automation  # noqa: E402
import automation_model  # noqa: E402
import automation_older  # noqa: E402
import emit  # noqa: E402
import model  # noqa: E402

# The order in which the families' schemas are registered at load time (a schema
# after those it derives from). It is not the build order of the families, which
# cmake/Families.cmake holds: registration hands out class numbers in this order,
# so it stays as first released.
SUBSYSTEMS = ["core", "entity", "points", "frames", "scalars", "xforms", "curves", "numerics",
              "splines", "surfaces", "text", "automation", "legacy"]

LIBRARY_DIR = emit.LIBRARY_FAMILY


def header_dir(root, family):
    """Where a family's generated headers go: drv/include/<family>/, so that they are
    included as "<family>/<Schema>.h" and no two families' headers can clash."""
    return os.path.join(root, family, "drv", "include", family)


def load(root):
    """The descriptions of every subsystem, each list in registration order."""
    found = {}
    for sub in SUBSYSTEMS:
        paths = sorted(glob.glob(os.path.join(root, sub, "schema", "*.json")))
        if paths:
            found[sub] = model.order_schemas([model.load_schema(p, sub) for p in paths])
    seen = {}
    for sub, schemas in found.items():
        for s in schemas:
            if s.name in seen:
                raise model.DescriptionError("%s: schema %s is also described in %s" % (s.where, s.name, seen[s.name]))
            seen[s.name] = s.where
            # A hand-written public header of the same name would shadow the generated one.
            public = os.path.join(root, sub, "include", sub, emit.header_name(s))
            if os.path.exists(public):
                raise model.DescriptionError("%s: %s/%s is also a hand-written header (%s)"
                                             % (s.where, sub, emit.header_name(s), os.path.relpath(public, root)))
    model.check_inherited_names([s for schemas in found.values() for s in schemas])
    return found


def render(root, found):
    """Every generated file: {path: text}."""
    files = {}
    for sub, schemas in found.items():
        drv = os.path.join(root, sub, "drv")
        for s in schemas:
            files[os.path.join(header_dir(root, sub), emit.header_name(s))] = emit.emit_header(s)
            files[os.path.join(drv, emit.source_name(s))] = emit.emit_source(s)
        files[os.path.join(drv, "%s_register_schemas.cpp" % sub)] = emit.emit_subsystem_registration(sub, schemas)
    for sub, ja_files in automation_model.load_all(root, SUBSYSTEMS).items():
        drv = os.path.join(root, sub, "drv")
        for f in ja_files:
            if f.form == "older":
                # The older build's form: no interface objects, so nothing in the base.
                files[os.path.join(header_dir(root, sub), f.header)] = automation_older.emit_header(f)
                files[os.path.join(drv, f.source + ".cpp")] = automation_older.emit_source(f)
                continue
            files[os.path.join(header_dir(root, sub), f.header)] = automation.emit_header(f)
            # The enums and interfaces belong to the base: the families below the
            # automation layer call collections through them.
            files[os.path.join(root, LIBRARY_DIR, "drv", "include", sub, automation.interface_header(f.header))] = \
                automation.emit_interface_header(f)
            files[os.path.join(drv, f.source + ".cpp")] = automation.emit_source(f)
    lib = os.path.join(root, LIBRARY_DIR, "drv")
    files[os.path.join(header_dir(root, LIBRARY_DIR), "figur_register_schemas.h")] = emit.emit_library_header()
    files[os.path.join(lib, "figur_register_schemas.cpp")] = emit.emit_library_registration(list(found))
    return files


def generated_on_disk(root):
    """Files under the subsystems' drv/ directories that carry the generator's marker."""
    out = []
    for sub in SUBSYSTEMS:
        drv = os.path.join(root, sub, "drv")
        for path in sorted(glob.glob(os.path.join(drv, "*")) + glob.glob(os.path.join(drv, "include", "*", "*"))):
            if os.path.isfile(path) and path.endswith((".h", ".cpp")):
                with open(path, encoding="utf-8", errors="replace") as f:
                    if emit.MARKER in f.read(400):
                        out.append(path)
    return out


def generate_one(path, out, family):
    """A single description outside the subsystems (the generator's own build tests):
    <out>/include/<family>/<Schema>.h and <out>/<Schema>_SchemaRegistrant.cpp."""
    if not out:
        print("gen: --schema needs --out", file=sys.stderr)
        return 2
    if not model.IDENT.match(family):
        print("gen: bad --family %r" % family, file=sys.stderr)
        return 2
    try:
        schema = model.load_schema(path, family)
        model.check_inherited_names([schema])
    except model.DescriptionError as e:
        print("gen: %s" % e, file=sys.stderr)
        return 2
    schema.source = os.path.basename(path)
    for target, text in ((os.path.join(out, "include", family, emit.header_name(schema)), emit.emit_header(schema)),
                         (os.path.join(out, emit.source_name(schema)), emit.emit_source(schema))):
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="fail when the generated files are not up to date")
    parser.add_argument("--schema", help="generate only this description's class header and registrant "
                        "(no registration order files), into --out")
    parser.add_argument("--out", help="output directory of --schema")
    parser.add_argument("--family", default="gen",
                        help="family directory of --schema's header: <out>/include/<family>/ (default: gen)")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."),
                        help="project root (default: this checkout)")
    args = parser.parse_args(argv)
    root = os.path.normpath(args.root)
    if args.schema:
        return generate_one(args.schema, args.out, args.family)
    try:
        files = render(root, load(root))
    except model.DescriptionError as e:
        print("gen: %s" % e, file=sys.stderr)
        return 2

    problems = []
    written = 0
    removed = 0
    for path, text in sorted(files.items()):
        current = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                current = f.read()
        if current == text:
            continue
        if args.check:
            problems.append("%s: %s" % ("missing" if current is None else "out of date", os.path.relpath(path, root)))
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            written += 1
    for path in generated_on_disk(root):
        if path not in files:
            if args.check:
                problems.append("left over: %s" % os.path.relpath(path, root))
            else:
                os.remove(path)
                removed += 1
    if args.check:
        if problems:
            print("gen: generated files differ from the descriptions; run python3 tools/gen/gen.py", file=sys.stderr)
            for p in problems:
                print("  " + p, file=sys.stderr)
            return 1
        return 0
    print("gen: %d generated file(s) written, %d up to date, %d left over removed"
          % (written, len(files) - written, removed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
