#!/usr/bin/env python3
"""Every public header of an installed libfigur, used together and linked.

Usage: check_headers.py <prefix> <c++ compiler> <work directory> [compiler flags...]

1. One translation unit includes every header under <prefix>/include; it must
   compile on its own (no clashing declarations between the libraries).
2. The same unit is read with libclang (through ctypes: only the shared library
   is needed). Every function and member function that the headers declare and
   do not define there (and that is not deleted, defaulted, pure or a template)
   is collected by its linker name.
3. A program that takes the address of each of those names is linked against
   the installed libraries: a function that is declared but defined nowhere is
   an undefined reference, named by the linker.
Exit status 0 when all three steps pass.
"""
import ctypes
import glob
import os
import subprocess
import sys


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def find_libclang():
    names = sorted(glob.glob("/usr/lib/llvm-*/lib/libclang.so.1"), reverse=True)
    names += sorted(glob.glob("/usr/lib/*/libclang-*.so.1*"), reverse=True)
    names += sorted(glob.glob("/usr/lib64/libclang.so*"), reverse=True)
    for name in names:
        try:
            return ctypes.CDLL(name)
        except OSError:
            continue
    fail("no libclang shared library found (it comes with clang)")


class CXCursor(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("xdata", ctypes.c_int), ("data", ctypes.c_void_p * 3)]


class CXString(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("private_flags", ctypes.c_uint)]


class CXSourceLocation(ctypes.Structure):
    _fields_ = [("ptr_data", ctypes.c_void_p * 2), ("int_data", ctypes.c_uint)]


# Cursor kinds (clang-c/Index.h).
STRUCT, UNION, CLASS, FUNCTION, NAMESPACE, LINKAGE_SPEC = 2, 3, 4, 8, 22, 23
METHOD, CONSTRUCTOR, DESTRUCTOR, CONVERSION = 21, 24, 25, 26
CONTAINERS = {STRUCT, UNION, CLASS, NAMESPACE, LINKAGE_SPEC}
FUNCTIONS = {FUNCTION, METHOD, CONSTRUCTOR, DESTRUCTOR, CONVERSION}
NOT_AVAILABLE = 2  # CXAvailability_NotAvailable: a deleted function
TRANSLATION_UNIT_SKIP_FUNCTION_BODIES = 0x40


def bind(lib):
    sig = {
        "clang_createIndex": (ctypes.c_void_p, [ctypes.c_int, ctypes.c_int]),
        "clang_parseTranslationUnit": (ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_char_p,
                                                          ctypes.POINTER(ctypes.c_char_p), ctypes.c_int,
                                                          ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]),
        "clang_getTranslationUnitCursor": (CXCursor, [ctypes.c_void_p]),
        "clang_getNumDiagnostics": (ctypes.c_uint, [ctypes.c_void_p]),
        "clang_getDiagnostic": (ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_uint]),
        "clang_getDiagnosticSeverity": (ctypes.c_int, [ctypes.c_void_p]),
        "clang_formatDiagnostic": (CXString, [ctypes.c_void_p, ctypes.c_uint]),
        "clang_getCString": (ctypes.c_char_p, [CXString]),
        "clang_disposeString": (None, [CXString]),
        "clang_getCursorLocation": (CXSourceLocation, [CXCursor]),
        "clang_getExpansionLocation": (None, [CXSourceLocation, ctypes.POINTER(ctypes.c_void_p),
                                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                              ctypes.POINTER(ctypes.c_uint)]),
        "clang_getFileName": (CXString, [ctypes.c_void_p]),
        "clang_isCursorDefinition": (ctypes.c_uint, [CXCursor]),
        "clang_getCursorDefinition": (CXCursor, [CXCursor]),
        "clang_Cursor_isNull": (ctypes.c_int, [CXCursor]),
        "clang_getCursorAvailability": (ctypes.c_int, [CXCursor]),
        "clang_CXXMethod_isPureVirtual": (ctypes.c_uint, [CXCursor]),
        "clang_CXXMethod_isDefaulted": (ctypes.c_uint, [CXCursor]),
        "clang_Cursor_getMangling": (CXString, [CXCursor]),
        "clang_getCursorSpelling": (CXString, [CXCursor]),
        "clang_getCursorSemanticParent": (CXCursor, [CXCursor]),
        "clang_getCursorKind": (ctypes.c_int, [CXCursor]),
        "clang_Cursor_isAnonymous": (ctypes.c_uint, [CXCursor]),
    }
    for name, (res, args) in sig.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib


def text(lib, s):
    value = lib.clang_getCString(s)
    lib.clang_disposeString(s)
    return value.decode() if value else ""


def declared_functions(lib, unit_file, include_dir):
    index = lib.clang_createIndex(0, 0)
    args = [b"-x", b"c++", b"-std=c++20", b"-I", include_dir.encode()]
    argv = (ctypes.c_char_p * len(args))(*args)
    tu = lib.clang_parseTranslationUnit(index, unit_file.encode(), argv, len(args), None, 0,
                                        0)
    if not tu:
        fail("libclang could not read " + unit_file)
    errors = []
    for i in range(lib.clang_getNumDiagnostics(tu)):
        d = lib.clang_getDiagnostic(tu, i)
        if lib.clang_getDiagnosticSeverity(d) >= 3:
            errors.append(text(lib, lib.clang_formatDiagnostic(d, 0)))
    if errors:
        fail("libclang reports errors in the headers:\n" + "\n".join(errors[:20]))

    prefix = os.path.realpath(include_dir) + os.sep
    names = {}
    visitor_type = ctypes.CFUNCTYPE(ctypes.c_int, CXCursor, CXCursor, ctypes.c_void_p)

    def file_of(cursor):
        f = ctypes.c_void_p()
        lib.clang_getExpansionLocation(lib.clang_getCursorLocation(cursor), ctypes.byref(f), None, None, None)
        return os.path.realpath(text(lib, lib.clang_getFileName(f))) if f.value else ""

    def in_anonymous_namespace(cursor):
        parent = lib.clang_getCursorSemanticParent(cursor)
        while not lib.clang_Cursor_isNull(parent) and lib.clang_getCursorKind(parent) in CONTAINERS:
            if lib.clang_getCursorKind(parent) == NAMESPACE and lib.clang_Cursor_isAnonymous(parent):
                return True
            parent = lib.clang_getCursorSemanticParent(parent)
        return False

    def visit(cursor, parent, data):
        kind = cursor.kind
        if kind in CONTAINERS:
            if file_of(cursor).startswith(prefix):
                lib.clang_visitChildren(cursor, callback, None)
            return 1  # continue with the next sibling
        if kind not in FUNCTIONS or not file_of(cursor).startswith(prefix):
            return 1
        if lib.clang_isCursorDefinition(cursor) or not lib.clang_Cursor_isNull(lib.clang_getCursorDefinition(cursor)):
            return 1  # defined in the headers (inline)
        if lib.clang_getCursorAvailability(cursor) == NOT_AVAILABLE:
            return 1  # deleted
        if kind != FUNCTION and (lib.clang_CXXMethod_isPureVirtual(cursor) or lib.clang_CXXMethod_isDefaulted(cursor)):
            return 1
        if in_anonymous_namespace(cursor):
            return 1
        mangled = text(lib, lib.clang_Cursor_getMangling(cursor))
        if mangled:
            names.setdefault(mangled, (file_of(cursor)[len(prefix):], text(lib, lib.clang_getCursorSpelling(cursor))))
        return 1

    callback = visitor_type(visit)
    lib.clang_visitChildren.restype = ctypes.c_uint
    lib.clang_visitChildren.argtypes = [CXCursor, visitor_type, ctypes.c_void_p]
    lib.clang_visitChildren(lib.clang_getTranslationUnitCursor(tu), callback, None)
    return names


def main():
    if len(sys.argv) < 4:
        fail(__doc__)
    prefix, compiler, work = sys.argv[1:4]
    flags = sys.argv[4:]  # those the libraries were built with (sanitizers)
    include_dir = os.path.join(prefix, "include")
    lib_dirs = [d for d in (os.path.join(prefix, "lib"), os.path.join(prefix, "lib64")) if os.path.isdir(d)]
    os.makedirs(work, exist_ok=True)

    headers = sorted(os.path.relpath(h, include_dir)
                     for h in glob.glob(os.path.join(include_dir, "**", "*.h"), recursive=True))
    if not headers:
        fail("no headers under " + include_dir)
    unit = os.path.join(work, "all_headers.cpp")
    with open(unit, "w") as f:
        f.write("".join('#include "%s"\n' % h for h in headers))
    step = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", *flags, "-I", include_dir, unit],
                          capture_output=True, text=True)
    if step.returncode != 0:
        fail("the public headers do not compile together:\n" + step.stderr)
    print("%d headers compile together" % len(headers))

    names = declared_functions(bind(find_libclang()), unit, include_dir)
    if not names:
        fail("no declared functions found in the headers")
    refs = os.path.join(work, "all_functions.cpp")
    with open(refs, "w") as f:
        # The linker names as plain symbols: only their addresses are taken.
        f.write('extern "C" {\n')
        f.write("".join("void %s();\n" % m for m in sorted(names)))
        f.write("}\nvoid (*const volatile kAll[])() = {\n")
        f.write("".join("    %s,\n" % m for m in sorted(names)))
        f.write("};\nint main() { return kAll[0] == nullptr; }\n")
    libs = sorted({os.path.basename(p)[3:-3] for d in lib_dirs for p in glob.glob(os.path.join(d, "lib*.so"))})
    command = [compiler, *flags, "-o", os.path.join(work, "all_functions"), refs, "-Wl,--no-as-needed"]
    for d in lib_dirs:
        command += ["-L" + d, "-Wl,-rpath," + d]
    command += ["-l" + name for name in libs]
    step = subprocess.run(command, capture_output=True, text=True)
    if step.returncode != 0:
        fail("declared functions that the installed libraries do not define:\n" + step.stderr)
    print("%d declared functions link against %d libraries" % (len(names), len(libs)))


if __name__ == "__main__":
    main()
