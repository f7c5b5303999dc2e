"""Automation classes: writing their glue (automation_model.py reads their descriptions).

A description file `<subsystem>/classes/<File>.json` describes one generated
automation file: an automation class (or interface, or the structs of the maths
file) as the journaling and automation manager knows it, with its methods. From
it the generator writes

    drv/include/<subsystem>/ja_<file>.h     the interface class <Class>_Interface,
                                            the exports, journaled wrappers and
                                            implementation functions, the enums
                                            the file owns
    drv/ja_<file>_scriptor.cpp              the exports, wrappers, replay callbacks,
                                            interface objects, the initialise,
                                            terminate and print functions and the
                                            registration statics

The implementations `JAX_<PREFIX>_<method>` are hand-written (src/jax_<file>.cpp).
The keys are documented in README.md.
"""

import os
import re

from automation_model import Method, snake
from emit import MARKER
from model import DescriptionError


# ---- C++ text ----------------------------------------------------------------------------

def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def param_type(a):
    """The C++ type of an argument of the exports, wrappers and implementations."""
    if a.direction == "in":
        if a.type == "double":
            return "double"
        if a.type == "int":
            return "int"
        if a.type == "enum":
            return a.ctype_enum or "int"
        if a.type == "logical":
            return "bool"
        if a.type in ("tag", "tag!"):
            return "tag_t"
        if a.type == "tags":
            return "const tag_t*"
        if a.type == "struct":
            return "const %s*" % a.struct_ctype
        if a.type == "string":
            return "const char*"
        if a.type == "utf8":
            return "const TEXT_s*"
        if a.type == "ints":
            return "const int*"
        if a.type == "strings":
            return "const char* const*"
        if a.type == "utf8s":
            return "const TEXT_s* const*"
        if a.type == "variant":
            return "SCRIPTOR_variant_s"
        if a.type == "variants":
            return "const SCRIPTOR_variant_s*"
        if a.type == "structs":
            return "const %s*" % a.struct_ctype
        if a.type == "ptr":
            return a.ptr_ctype
        if a.type == "ptrs":
            return "const %s*" % a.ptr_ctype
    base = {"int": "int", "double": "double", "logical": "bool", "tag": "tag_t", "tags": "tag_t*",
            "string": "char*", "utf8": "TEXT_s*", "ints": "int*", "strings": "char**", "utf8s": "TEXT_s**",
            "variant": "SCRIPTOR_variant_s", "variants": "SCRIPTOR_variant_s*"}.get(a.type)
    if a.type == "enum":
        base = a.ctype_enum or "int"
    if a.type == "struct":
        base = a.struct_ctype
    if a.type == "structs":
        base = a.struct_ctype + "*"
    if a.type == "ptr":
        base = a.ptr_ctype
    if a.type == "ptrs":
        base = a.ptr_ctype + "*"
    return base + "*"


def this_param(m):
    """The C name of a method's object: "object", unless an argument of the method
    has that name (the "object" input of "XformCollection")."""
    return "thisObject" if any(a.name == "object" for a in m.args()) else "object"


def this_type(f):
    """The C type of a method's object: a tag, or the pointer class's type."""
    return f.pointer or "tag_t"


def params(f, m, with_names=True):
    out = []
    if not f.static:
        out.append("%s %s" % (this_type(f), this_param(m)) if with_names else this_type(f))
    for a in m.args():
        if a.is_array():  # an array: its count, then its elements
            count = "int" if a.direction == "in" else "int*"
            out.append("%s %sCount" % (count, a.name) if with_names else count)
        out.append("%s %s" % (param_type(a), a.name) if with_names else param_type(a))
    return ", ".join(out)


def arg_names(f, m, copies=False):
    out = [] if f.static else [this_param(m)]
    for a in m.args():
        if copies and a.direction == "in" and a.type in ("double", "int", "enum", "logical", "tag", "tag!",
                                                         "variant", "ptr"):
            if a.type == "enum":
                out.append("static_cast<%s>(c_%s)" % (a.ctype_enum or "int", a.name))
            else:
                out.append("c_%s" % a.name)
        else:
            if a.is_array():
                out.append("%sCount" % a.name)
            out.append(a.name)
    return ", ".join(out)


def type_member(kind, name):
    return "%s_%s" % (kind, re.sub(r"[^A-Za-z0-9_]", "_", name))


def referenced(f):
    """The classes, enums and structs the file's table holds, in lookup order."""
    classes = []

    def add(lst, x):
        if x and x not in lst:
            lst.append(x)

    for c in f.lookup_classes:
        add(classes, c)
    if f.superclass:
        add(classes, f.superclass)
    for c in f.interfaces:
        add(classes, c)
    enums = []
    structs = []
    for s in f.lookup_structs:
        add(structs, s)
    for m in f.methods:
        for a in m.args():
            if a.type in ("tag", "tag!", "tags", "ptr", "ptrs"):
                add(classes, a.cls)
            if a.type == "enum":
                add(enums, a.enum)
            if a.type in ("struct", "structs"):
                add(structs, a.struct)
    for e in f.enums:
        add(enums, e["name"])
    for s in f.structs if f.kind != "structs" else []:
        add(structs, s["name"])
    return classes, enums, structs


def record_lines(f, m):
    """The recording of a method's arguments, in order."""
    out = []
    for a in m.inputs:
        n = a.name
        if a.type == "double":
            out.append("double c_%s = %s;" % (n, n))
            out.append("SCRIPTOR_in_double(&c_%s, %s, %d);" % (n, c_string(n), a.attribute))
        elif a.type == "int":
            out.append("int c_%s = %s;" % (n, n))
            out.append("SCRIPTOR_in_int(&c_%s, %s);" % (n, c_string(n)))
        elif a.type == "enum":
            out.append("int c_%s = static_cast<int>(%s);" % (n, n))
            out.append("SCRIPTOR_in_enum(&c_%s, %s, s_types.%s);" % (n, c_string(n), type_member("e", a.enum)))
        elif a.type == "logical":
            out.append("bool c_%s = %s;" % (n, n))
            out.append("SCRIPTOR_in_logical(&c_%s, %s);" % (n, c_string(n)))
        elif a.type in ("tag", "tag!"):
            call = "SCRIPTOR_in_tag" if a.type == "tag" else "SCRIPTOR_in_non_null_tag"
            out.append("tag_t c_%s = %s;" % (n, n))
            out.append("%s(&c_%s, %s, s_types.%s);" % (call, n, c_string(n), type_member("c", a.cls)))
        elif a.type == "tags":
            out.append("SCRIPTOR_in_tag_array(s_types.%s, %sCount, %s, %s);"
                       % (type_member("c", a.cls), n, n, c_string(n)))
        elif a.type == "struct":
            out.append("SCRIPTOR_in_struct(%s, %s, s_types.%s);" % (n, c_string(n), type_member("s", a.struct)))
        elif a.type == "string":
            out.append("SCRIPTOR_in_string(%s, %s);" % (n, c_string(n)))
        elif a.type == "utf8":
            out.append("SCRIPTOR_in_utf8_string(%s, %s);" % (n, c_string(n)))
        elif a.type == "ints":
            out.append("SCRIPTOR_in_int_array(%sCount, %s, %s);" % (n, n, c_string(n)))
        elif a.type == "strings":
            out.append("SCRIPTOR_in_string_array(%sCount, %s, %s);" % (n, n, c_string(n)))
        elif a.type == "utf8s":
            out.append("SCRIPTOR_in_utf8_string_array(%sCount, %s, %s);" % (n, n, c_string(n)))
        elif a.type == "variant":
            out.append("SCRIPTOR_variant_s c_%s = %s;" % (n, n))
            out.append("SCRIPTOR_in_variant(&c_%s, %s);" % (n, c_string(n)))
        elif a.type == "variants":
            out.append("SCRIPTOR_in_variant_array(%sCount, %s, %s);" % (n, n, c_string(n)))
        elif a.type == "structs":
            out.append("SCRIPTOR_in_struct_array(%sCount, %s, %s, s_types.%s);"
                       % (n, n, c_string(n), type_member("s", a.struct)))
        elif a.type == "ptr":
            out.append("%s c_%s = %s;" % (a.ptr_ctype, n, n))
            out.append("SCRIPTOR_in_ptr(c_%s, %s, s_types.%s);" % (n, c_string(n), type_member("c", a.cls)))
        elif a.type == "ptrs":
            out.append("SCRIPTOR_in_ptr_array(s_types.%s, %sCount, reinterpret_cast<const void* const*>(%s), %s);"
                       % (type_member("c", a.cls), n, n, c_string(n)))
    for a in m.outputs + ([m.result] if m.result else []):
        n = a.name
        kind = "out" if a.direction == "out" else "result"
        if a.type in ("double", "logical", "int"):
            out.append("SCRIPTOR_%s_%s(%s, %s);" % (kind, a.type, n, c_string(n)))
        elif a.type == "enum":
            out.append("SCRIPTOR_%s_enum(reinterpret_cast<int*>(%s), %s, s_types.%s);"
                       % (kind, n, c_string(n), type_member("e", a.enum)))
        elif a.type == "tag":
            out.append("SCRIPTOR_%s_tag(%s, %s, s_types.%s);" % (kind, n, c_string(n), type_member("c", a.cls)))
        elif a.type == "struct":
            out.append("SCRIPTOR_%s_struct(%s, %s, s_types.%s);" % (kind, n, c_string(n), type_member("s", a.struct)))
        elif a.type == "string":
            out.append("SCRIPTOR_%s_string(%s, %s);" % (kind, n, c_string(n)))
        elif a.type == "tags":
            out.append("SCRIPTOR_result_tag_array(%sCount, %s, %s, s_types.%s);"
                       % (n, n, c_string(n), type_member("c", a.cls)))
        elif a.type == "utf8":
            out.append("SCRIPTOR_result_utf8_string(%s, %s);" % (n, c_string(n)))
        elif a.type == "variant":
            out.append("SCRIPTOR_result_variant(%s, %s);" % (n, c_string(n)))
        elif a.type in ("ints", "strings", "utf8s", "variants"):
            call = {"ints": "int_array", "strings": "string_array", "utf8s": "utf8_string_array",
                    "variants": "variant_array"}[a.type]
            out.append("SCRIPTOR_result_%s(%sCount, %s, %s);" % (call, n, n, c_string(n)))
        elif a.type == "structs":
            out.append("SCRIPTOR_result_struct_array(%sCount, reinterpret_cast<void**>(%s), %s, s_types.%s);"
                       % (n, n, c_string(n), type_member("s", a.struct)))
        elif a.type == "ptr":
            out.append("SCRIPTOR_result_ptr(reinterpret_cast<void**>(%s), %s, s_types.%s);"
                       % (n, c_string(n), type_member("c", a.cls)))
        elif a.type == "ptrs":
            out.append("SCRIPTOR_result_ptr_array(%sCount, reinterpret_cast<void***>(%s), %s, s_types.%s);"
                       % (n, n, c_string(n), type_member("c", a.cls)))
    return out


def object_class(f):
    """The automation class a method's object must be of: the part for a collection,
    the class itself otherwise; none for static methods."""
    if f.static or f.kind != "class":
        return None
    return "BasePart" if f.is_collection() else f.name


def class_checks(f, m, prefix="c_"):
    """The class checks of the object and the tag inputs, before the implementation
    runs: an object of another class is refused with the method's (or the class's)
    code, an input with the argument's. A method whose `refuse` is false has its
    object verified by its implementation alone. The wrapper checks its copies of
    the inputs (prefix c_), the unjournalled interface the arguments themselves
    (prefix "")."""
    out = []
    cls = object_class(f)
    code = m.refuse if m.refuse is not None else f.refuse
    if cls and code is not False:
        out.append("JA__check_class(%s, %s, %s);" % (this_param(m), c_string(cls),
                                                      "JA_ERR_GENERAL" if code is None else str(code)))
    for a in m.inputs:
        code = "JA_ERR_GENERAL" if a.refuse is None else str(a.refuse)
        if a.type in ("tag", "tag!"):
            out.append("JA__check_class(%s%s, %s, %s);" % (prefix, a.name, c_string(a.cls), code))
        if a.type == "tags":
            out.append("for (int i = 0; %s && i < %sCount; ++i) JA__check_class(%s[i], %s, %s);"
                       % (a.name, a.name, a.name, c_string(a.cls), code))
    return out


def replay_args(f, m):
    if f.static:
        out = []
    elif f.pointer:
        out = ["static_cast<%s>(call.GetThisPtr())" % f.pointer]
    else:
        out = ["call.GetThisTag()"]
    for i, a in enumerate(m.args()):
        newer = replay_arg_of_newer_kind(a, i)
        if newer:
            out.append(newer)
        elif a.direction == "in":
            getter = {"double": "call.GetInputDouble(%d)", "int": "call.GetInputInt(%d)",
                      "logical": "call.GetInputLogical(%d)", "tag": "call.GetInputTag(%d)",
                      "tag!": "call.GetInputTag(%d)", "string": "call.GetInputString(%d)",
                      "utf8": "call.GetInputUtf8String(%d)"}.get(a.type)
            if a.type == "enum":
                out.append("static_cast<%s>(call.GetInputInt(%d))" % (a.ctype_enum or "int", i))
            elif a.type == "struct":
                out.append("static_cast<const %s*>(call.GetReference(%d))" % (a.struct_ctype, i))
            elif a.type == "tags":
                out.append("call.GetInputArrayLength(%d), static_cast<const tag_t*>(call.GetReference(%d))" % (i, i))
            else:
                out.append(getter % i)
        else:
            if a.type == "struct":
                out.append("static_cast<%s*>(call.GetReference(%d))" % (a.struct_ctype, i))
            elif a.type == "enum":
                out.append("reinterpret_cast<%s*>(call.GetOutputInt(%d))" % (a.ctype_enum or "int", i))
            elif a.type == "tags":
                out.append("call.GetOutputArrayCount(%d), call.GetOutputArray(%d)" % (i, i))
            else:
                out.append({"double": "call.GetOutputDouble(%d)", "int": "call.GetOutputInt(%d)",
                            "logical": "call.GetOutputLogical(%d)", "tag": "call.GetOutputTag(%d)",
                            "string": "call.GetOutputString(%d)"}[a.type] % i)
    return ", ".join(out)


def replay_arg_of_newer_kind(a, i):
    """The replay's argument for the kinds that came with pointer objects; None for the others."""
    if a.direction == "in":
        length = "call.GetInputArrayLength(%d), " % i
        return {
            "ints": length + "call.GetInputIntArray(%d)" % i,
            "strings": length + "call.GetInputStringArray(%d)" % i,
            "utf8s": length + "call.GetInputUtf8StringArray(%d)" % i,
            "variant": "*call.GetInputVariant(%d)" % i,
            "variants": length + "call.GetInputVariantArray(%d)" % i,
            "structs": length + "static_cast<const %s*>(call.GetReference(%d))" % (getattr(a, "struct_ctype", ""), i),
            "ptr": "static_cast<%s>(call.GetInputPtr(%d))" % (a.ptr_ctype, i),
            "ptrs": length + "reinterpret_cast<const %s*>(call.GetInputPtrArray(%d))" % (a.ptr_ctype, i),
        }.get(a.type)
    count = "call.GetOutputArrayCount(%d), " % i
    return {
        "ints": count + "call.GetOutputIntArray(%d)" % i,
        "strings": count + "call.GetOutputStringArray(%d)" % i,
        "utf8": "call.GetOutputUtf8String(%d)" % i,
        "utf8s": count + "call.GetOutputUtf8StringArray(%d)" % i,
        "variant": "call.GetOutputVariant(%d)" % i,
        "variants": count + "call.GetOutputVariantArray(%d)" % i,
        "structs": count + "reinterpret_cast<%s**>(call.GetOutputStructArray(%d))" % (getattr(a, "struct_ctype", ""), i),
        "ptr": "reinterpret_cast<%s*>(call.GetOutputPtr(%d))" % (a.ptr_ctype, i),
        "ptrs": count + "reinterpret_cast<%s**>(call.GetOutputPtrArray(%d))" % (a.ptr_ctype, i),
    }.get(a.type)


def header_comment(f, what):
    return ("// %s from %s. Do not edit.\n// %s\n"
            % (MARKER, "%s/classes/%s" % (f.subsystem, os.path.basename(f.path)), what))


# ---- The older build's library (a file of the current form that differs there) ------------

OLDER_MACRO = "FIGUR_OLDER_BUILD"
# Defined by a source that defines the older build's exports, before its header.
OLDER_ENTRIES_MACRO = "JA_OLDER_BUILD_ENTRIES"


def older_form(f):
    """The file's older form when the older build's library carries it otherwise; None
    when both libraries carry the same."""
    return f.older if getattr(f, "older", None) is not None and f.older.differs(f) else None


def current_only(lines):
    """`lines` compiled into the current build's library alone."""
    return ["#ifndef %s\n" % OLDER_MACRO] + list(lines) + ["#endif\n"]


def per_build(current, older):
    """`current` in the current build's library, `older` in the older build's."""
    if current == older:
        return list(current)
    return ["#ifndef %s\n" % OLDER_MACRO] + list(current) + ["#else\n"] + list(older) + ["#endif\n"]


def in_older(f, m):
    """Whether the older build's library has the method `m` of the file."""
    older = older_form(f)
    return older is None or older.has(m)


# ---- Pieces both forms write (this module's and automation_older.py's) ----------------------

def enum_definitions(f):
    """The C++ enums the file owns."""
    out = []
    for e in f.enums:
        out.append("// Enum \"%s\" (4 bytes).\n" % e["name"])
        out.append("enum %s : int {\n" % e["ctype"])
        for member, value in e["members"]:
            out.append("    %s_%s = %d,\n" % (e["ctype"], member, value))
        out.append("};\n\n")
    return out


def function_declarations(f):
    """The declarations of the implementations, then of the journaled wrappers."""
    return (["int %s(%s);\n" % (m.impl, params(f, m)) for m in f.methods]
            + ["int %s(%s);\n" % (m.wrapper, params(f, m)) for m in f.methods])


def entry_declarations(f, more=()):
    """The declarations of the exported entries, then the lines `more`, in one
    extern "C" block."""
    return (['extern "C" {\n'] + ["int %s(%s);\n" % (m.export(), params(f, m)) for m in f.methods]
            + list(more) + ["}\n\n"])


def force_load_declaration(f):
    return 'extern "C" void XJA_%s_force_load();\n' % f.c_id


def header_start(f, what, includes):
    """The start of the header: its comment, `includes` (the text of the first
    includes), then the headers the declarations need."""
    out = [header_comment(f, what)]
    out.append("#pragma once\n\n")
    out.append(includes)
    for inc in sorted(f.includes):
        out.append('#include "%s"\n' % inc)
    out.append("\n")
    return out


# What every source includes besides its header; a form adds its own.
SOURCE_SYSTEM_INCLUDES = ("exception",)
SOURCE_INCLUDES = ("automation/ja_protocol.h", "core/undoable.h", "scriptor/autotest.h", "scriptor/call.h",
                   "scriptor/journal.h", "scriptor/types.h")


# The definition of the name that converted exceptions carry as their source.
SOURCE_NAME = "const char* const kSource = %s;\n\n"


def source_start(f, what, system_includes=(), includes=()):
    """The start of the source: its comment, the file's header, the standard and
    the project headers (the form's own `system_includes` and `includes` among
    those every source has), the source name and the table of the types it uses.
    Returns the text and the classes, enums and structs of the table."""
    out = [header_comment(f, what)]
    if older_form(f):
        out.append("// The older build's library has exports of its own (below).\n#ifdef %s\n#define %s\n#endif\n"
                   % (OLDER_MACRO, OLDER_ENTRIES_MACRO))
    out.append('#include "%s/%s"\n\n' % (f.subsystem, f.header))
    out.append("".join("#include <%s>\n" % h for h in sorted(SOURCE_SYSTEM_INCLUDES + tuple(system_includes))) + "\n")
    out.append("".join('#include "%s"\n' % h for h in sorted(SOURCE_INCLUDES + tuple(includes))) + "\n")
    out.append("using namespace Orvo::SCRIPTOR;\n\nnamespace {\n\n")
    out.append(SOURCE_NAME % c_string(f.source))
    classes, enums, structs = referenced(f)
    # The structs of the maths file are made by name; that file looks up no types.
    if f.kind != "structs":
        out.append("// The types this file uses, filled by its initialise function.\nstruct Types {\n")
        out.append("    SCRIPTOR_type_class_s* self = nullptr;\n")
        for c in classes:
            out.append("    SCRIPTOR_type_class_s* %s = nullptr;\n" % type_member("c", c))
        for e in enums:
            out.append("    SCRIPTOR_type_enum_s* %s = nullptr;\n" % type_member("e", e))
        for s in structs:
            out.append("    SCRIPTOR_type_struct_s* %s = nullptr;\n" % type_member("s", s))
        out.append("};\nTypes s_types;\n")
    out.append("unsigned char s_initialised = 0;\n\n")
    return out, classes, enums, structs


def initialise_start(f, classes):
    """The initialise function up to its lookups: once only, the files it depends
    on, then the classes of the table."""
    out = ["// The initialise and terminate functions of the file (not exported).\n"]
    out.append("static void JA_%s_initialize_file()\n{\n" % f.c_id)
    out.append("    if (s_initialised)\n        return;\n    s_initialised = 1;\n")
    for dep in f.depends:
        out.append("    FileInitializer::Initialize(%s);\n" % c_string(dep))
    older = older_form(f)
    kept = older_classes(f, older) if older else set(classes) - (set(f.lookup_classes) & f.absent_in_older)
    for c in classes:
        line = "    s_types.%s = SCRIPTOR_lookup_or_create_class(%s);\n" % (type_member("c", c), c_string(c))
        out.extend([line] if c in kept else current_only([line]))
    return out


def older_classes(f, older):
    """The classes the older build's form of the file names: those it looks up that
    the older build has, its superclass and interfaces there, and those the
    arguments of its methods name."""
    out = (set(f.lookup_classes) - f.absent_in_older) | {older.superclass} | set(older.interfaces)
    for e in older.exports:
        out.update(a.cls for a in e.method.args() if a.type in ("tag", "tag!", "tags", "ptr", "ptrs"))
    return out


def lookup_enums(enums):
    return ["    s_types.%s = SCRIPTOR_lookup_or_create_enum(%s, 4);\n" % (type_member("e", e), c_string(e))
            for e in enums]


def lookup_structs(structs):
    return ["    s_types.%s = SCRIPTOR_lookup_struct(%s);\n" % (type_member("s", s), c_string(s)) for s in structs]


def enum_members(f):
    """The members of the enums the file owns, added to their types; those past the
    older build's last member of an enum in the current build alone."""
    out = []
    older = older_form(f)
    for e in f.enums:
        later = []
        for member, value in e["members"]:
            line = ("    SCRIPTOR_add_enum_member(s_types.%s, %s, %d);\n"
                    % (type_member("e", e["name"]), c_string(member), value))
            (out if older is None or older.has_member(e["name"], value) else later).append(line)
        if later:
            out.extend(current_only(later))
    return out


def create_self(f, create):
    """The file's own class (or interface) created by `create`, its print function
    and its tag property accessors."""
    older = older_form(f)
    line = "    s_types.self = %s(%s, %s);\n"
    out = per_build([line % (create, c_string(f.name), c_string(f.superclass))],
                    [line % (create, c_string(f.name), c_string(older.superclass if older else f.superclass))])
    out.append("    SCRIPTOR_test_register_print_fn(%s, Print);\n" % c_string(f.name))
    for acc in f.tag_accessors:
        getter = [m for m in f.methods if m.call == "get" and m.name == acc["property"]]
        if not getter:
            raise DescriptionError("%s: the tag property %s has no getter" % (f.where, acc["property"]))
        line = ("    SCRIPTOR_declare_tag_property_accessor(s_types.self, %s, %s, 0, %s);\n"
                % (c_string(acc["property"]), getter[0].replay(), "true" if acc.get("flag") else "false"))
        out.extend([line] if in_older(f, getter[0]) else current_only([line]))
    return out


def terminate_file(f, destroy):
    """The terminate function: `destroy` (none for the maths file) removes the class."""
    out = ["static void JA_%s_terminate_file()\n{\n" % f.c_id]
    if destroy:
        older = older_form(f)
        line = "    %s(%s, %s);\n"
        out.extend(per_build([line % (destroy, c_string(f.name), c_string(f.superclass))],
                             [line % (destroy, c_string(f.name),
                                      c_string(older.superclass if older else f.superclass))]))
    out.append("    // A wrapper called after this initialises the file again: the handles it\n"
               "    // keeps are the manager's, which live as long as the process.\n"
               "    s_initialised = 0;\n}\n\n")
    return out


def wrapper_definition(f, m, before_arguments, after_arguments):
    """A journaled wrapper: it starts the call, runs the statements `before_arguments`
    (the call's attributes, its object), records the arguments, runs the statements
    `after_arguments` (the class checks) and the implementation under an undo mark."""
    out = ["int %s(%s)\n{\n" % (m.wrapper, params(f, m))]
    out.append("    if (!s_initialised)\n        JA_%s_initialize_file();\n" % f.c_id)
    out.append("    int code = 0;\n    try {\n")
    if m.call == "method":
        out.append("        SCRIPTOR_start_call(s_types.self, %s, %s);\n" % (c_string(m.name), m.replay()))
    else:
        out.append("        SCRIPTOR_start_property_call(s_types.self, %s, %s, %s);\n"
                   % ("SCRIPTOR_property_get" if m.call == "get" else "SCRIPTOR_property_set",
                      c_string(m.name), m.replay()))
    for line in before_arguments + record_lines(f, m) + ["SCRIPTOR_end_of_arguments();"] + after_arguments:
        out.append("        %s\n" % line)
    out.append("        code = Orvo::Core::RunUndoableCode([&] { return %s(%s); });\n"
               % (m.impl, arg_names(f, m, copies=True)))
    out.append("    } catch (const std::exception& e) {\n")
    out.append("        code = JA__convert_exception(e, kSource, __LINE__);\n    }\n")
    out.append("    SCRIPTOR_end_call(code);\n    return code;\n}\n\n")
    return out


def guarded_entry(signature, body):
    """An exported entry `signature` running `body` (its indented return statement)
    under the guard: 65 when the manager accepts an exception that reaches it."""
    return ("%s\n{\n    try {\n%s    } catch (...) {\n" % (signature, body)
            + "        if (JA__accept_at_entry())\n            return JA_ENTRY_EXCEPTION;\n        throw;\n"
              "    }\n}\n\n")


def replay_callbacks(f, methods=None):
    """A replay callback per method (of `methods`, by default every method of the
    file): the wrapper with the recorded arguments."""
    return ["void %s(Call& call)\n{\n    call.SetStatus(%s(%s));\n}\n\n" % (m.replay(), m.wrapper, replay_args(f, m))
            for m in (f.methods if methods is None else methods)]


def method_table(f):
    """The methods the replay table registers: kind, journal name, signature, callback.
    Where the older build's library has other methods, rows of methods it lacks or
    takes otherwise are the current build's, and its own forms follow."""
    older = older_form(f)
    out = ["const MethodDeclaration kMethods[] = {\n"]

    def row(m):
        kind = {"method": "CallKind::Method", "get": "CallKind::Get", "set": "CallKind::Set"}[m.call]
        return "    {%s, %s, %s, %s},\n" % (kind, c_string(m.name), c_string(m.signature()), m.replay())

    for m in f.methods:
        same = older is None or any(e.method is m for e in older.exports)
        out.extend([row(m)] if same else current_only([row(m)]))
    variants = older.variants() if older else []
    if variants:
        out.extend(["#ifdef %s\n" % OLDER_MACRO] + [row(m) for m in variants] + ["#endif\n"])
    if not f.methods:
        out.append("    {CallKind::Method, \"\", \"\", nullptr},\n")
    out.append("};\n\n")
    return out


def file_initializer(f):
    return ("FileInitializer s_file(%s, JA_%s_initialize_file, JA_%s_terminate_file);\n"
            % (c_string(f.name), f.c_id, f.c_id))


def print_getter(getter, ctype, impl, self, value_lines, init_lines=(), free_lines=()):
    """The print of one property through its implementation `impl`, called on `self`:
    the value of C type `ctype` (first set up by `init_lines`) printed by
    `value_lines`, or the error; `free_lines` release the value."""
    out = ["        {\n            SCRIPTOR_test_print_method_start(%s);\n" % getter]
    out.append("            %s value{};\n            int code = 0;\n" % ctype)
    out.extend(init_lines)
    out.append("            try {\n                code = %s(%s, &value);\n" % (impl, self))
    out.append("            } catch (const std::exception& e) {\n"
               "                code = JA__convert_exception_for_print(e, kSource, __LINE__);\n"
               "            }\n")
    out.append("            if (code == 0) {\n")
    out.extend(value_lines)
    out.append("            } else {\n                SCRIPTOR_test_print_error(%s, code);\n            }\n" % getter)
    out.extend(free_lines)
    out.append("            SCRIPTOR_test_print_method_end(%s);\n        }\n" % getter)
    return out


def interface_header(header):
    """The header of a class's declarations that model code may use: ja_x.h -> ja_x_interface.h."""
    return header[:-len(".h")] + "_interface.h"


def emit_interface_header(f):
    """The enums and the abstract interface of an automation class. They belong to the
    library's base (written under core/drv/include/automation/): model code looks a
    collection up by name at run time and calls it through this interface, so it never
    needs the automation layer that implements it."""
    out = [header_comment(f, "Automation %s \"%s\": its enums and its interface, for the families below the "
                             "automation layer." % ("interface" if f.kind == "interface" else
                                                    "structs of the maths file" if f.kind == "structs" else "class",
                                                    f.name))]
    out.append("#pragma once\n\n")
    out.append('#include "bedrock/om.h"\n#include "bedrock/text.h"\n#include "docu/jautl.h"\n'
               '#include "scriptor/interfaces.h"\n')
    for s in f.structs:
        for inc in s.get("includes", []):
            out.append('#include "%s"\n' % inc)
    for inc in sorted(f.includes):
        if inc.startswith(f.subsystem + "/"):
            out.append('#include "%s"\n' % interface_header(inc))
        else:
            out.append('#include "%s"\n' % inc)
    out.append("\n")
    out.extend(enum_definitions(f))
    if f.enumerate:
        out.append("using JA_enumerate_fn_t = int (*)(tag_t part, tag_t* tag, JAUTL_enum_state_s* state);\n\n")
    if f.methods or f.enumerate:
        out.append("namespace Orvo::SCRIPTOR {\n\n")
        out.append("inline constexpr unsigned int k%sInterfaceConstant = 0x%08Xu;\n\n" % (f.c_id, f.constant))
        out.append("// The operations in slot order; the journalled object runs the wrappers, the\n"
                   "// unjournalled one the implementations.\n")
        out.append("class %s_Interface : public IJAInterface {\npublic:\n" % f.c_id)
        out.append("    virtual unsigned int GetInterfaceConstant() = 0;\n")
        for m in f.methods:
            out.append("    virtual int %s(%s) = 0;\n" % (m.operation, params(f, m)))
        if f.is_collection():
            out.append("    virtual JA_enumerate_fn_t GetEnumerateFunction() = 0;\n")
        out.append("\nprotected:\n    %s_Interface() = default;\n    ~%s_Interface() = default;\n};\n\n"
                   % (f.c_id, f.c_id))
        out.append("}  // namespace Orvo::SCRIPTOR\n")
    return "".join(out)


def emit_header(f):
    out = header_start(f, "Automation %s \"%s\"%s." % (
        "interface" if f.kind == "interface" else "structs of the maths file" if f.kind == "structs" else "class",
        f.name, ": " + f.doc if f.doc else ""), '#include "%s/%s"\n' % (f.subsystem, interface_header(f.header)))
    if f.methods or f.enumerate:
        out.append("// The implementations (hand-written) and the journaled wrappers: 0 or an error code.\n")
        out.extend(function_declarations(f))
        if f.enumerate:
            out.append("int %s(tag_t part, tag_t* tag, JAUTL_enum_state_s* state);\n" % f.enumerate)
        out.append("\n// Exported entries: the wrappers under a guard; 65 when an exception reaches the entry.\n")
        enumerate = (["int XJA_%sCollection_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state);\n"
                      % f.name[:-len("Collection")]] if f.enumerate else [])
        if older_form(f):
            # The source of the older build's library defines exports of its own under
            # these names, some with other arguments: it declares them itself.
            out.append("#ifndef %s\n" % OLDER_ENTRIES_MACRO)
            out.extend(entry_declarations(f, enumerate))
            out.append("#endif\n\n")
        else:
            out.extend(entry_declarations(f, enumerate))
    if f.kind != "structs":
        out.append(force_load_declaration(f))
    return "".join(out)


def emit_source(f):
    out, classes, enums, structs = source_start(
        f, "Journaled wrappers, exports, replay callbacks, interface objects and registration.")
    if f.kind != "structs":
        out.append("void Print(void* object, const char* label, int level);\n\n")
    # The replay callbacks the initialise function declares as tag property accessors.
    for acc in f.tag_accessors:
        for m in f.methods:
            if m.call == "get" and m.name == acc["property"]:
                out.append("void %s(Call& call);\n" % m.replay())
    if f.tag_accessors:
        out.append("\n")
    out.append("}  // namespace\n\n")

    # initialise and terminate
    out.extend(initialise_start(f, classes))
    out.extend(lookup_enums(enums))
    out.extend(lookup_structs(structs))
    out.extend(enum_members(f))
    if f.kind == "structs":
        for s in f.structs:
            out.append("    {\n        SCRIPTOR_type_struct_s* s = SCRIPTOR_create_struct(%s, %d);\n"
                       % (c_string(s["name"]), s["size"]))
            for field, offset in s["fields"]:
                out.append("        SCRIPTOR_add_field(s, %s, SCRIPTOR_BASIC_DOUBLE, %d, 0);\n"
                           % (c_string(field), offset))
            out.append("    }\n")
    else:
        out.extend(create_self(f, "SCRIPTOR_create_interface" if f.kind == "interface" else "SCRIPTOR_create_class"))
        older = older_form(f)
        line = "    SCRIPTOR_add_interface(s_types.self, %s);\n"
        out.extend(per_build([line % c_string(i) for i in f.interfaces],
                             [line % c_string(i) for i in (older.interfaces if older else f.interfaces)]))
        if f.find_object:
            out.append("    SCRIPTOR_declare_find_object_fn(s_types.self, %s);\n" % f.find_object)
    out.append("}\n\n")
    out.extend(terminate_file(f, {"interface": "SCRIPTOR_destroy_interface",
                                  "class": "SCRIPTOR_destroy_class"}.get(f.kind)))

    # wrappers
    older = older_form(f)
    variants = older.variants() if older and not older.absent else []
    out.append("namespace {\n\n")
    for m in f.methods:
        out.append("void %s(Call& call);\n" % m.replay())
    if variants:
        out.extend(["#ifdef %s\n" % OLDER_MACRO] + ["void %s(Call& call);\n" % m.replay() for m in variants]
                   + ["#endif\n"])
    out.append("\n}  // namespace\n\n")

    def wrapper(m):
        before = ["SCRIPTOR_set_method_attributes(%d);" % a for a in m.attributes]
        if m.java:
            before.append("SCRIPTOR_set_java_method_attributes(%s, %s);" % (c_string(m.java[0]), c_string(m.java[1])))
        if m.substitution:
            before.append("SCRIPTOR_use_string_substitution_fn(s_types.self);")
        before.append("SCRIPTOR_this_implicit();" if f.static else "SCRIPTOR_this(%s);" % this_param(m))
        return wrapper_definition(f, m, before, class_checks(f, m))

    for m in f.methods:
        out.extend(wrapper(m))
    if variants:
        # Methods whose inputs the older build takes as other types: overloads of
        # their wrapper and implementation (hand-written) of its own.
        out.append("#ifdef %s\n" % OLDER_MACRO)
        for m in variants:
            out.append("int %s(%s);\n\n" % (m.impl, params(f, m)))
            out.extend(wrapper(m))
        out.append("#endif\n\n")

    # exports
    out.append('extern "C" {\n\n')
    def entry(name, m):
        return guarded_entry("int %s(%s)" % (name, params(f, m)), "        return %s(%s);\n" % (m.wrapper, arg_names(f, m)))

    if older is None or older.absent:
        out.extend(entry(m.export(), m) for m in f.methods)
    else:
        # The older build's library exports the methods it has, numbered by their
        # places among them: an export both libraries have alike is written once.
        alike = {e.export() for e in older.exports if not e.method.older_variant and e.export() == e.method.export()}
        for m in f.methods:
            out.extend([entry(m.export(), m)] if m.export() in alike else current_only([entry(m.export(), m)]))
        others = [entry(e.export(), e.method) for e in older.exports if e.export() not in alike]
        if others:
            out.extend(["#ifdef %s\n// The older build's own exports.\n" % OLDER_MACRO] + others + ["#endif\n\n"])
    if f.enumerate:
        out.append(guarded_entry("int XJA_%sCollection_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state)"
                                 % f.name[:-len("Collection")],
                                 "        return %s(part, tag, state);\n" % f.enumerate))
    if f.kind != "structs":
        out.append("void XJA_%s_force_load() {}\n\n" % f.c_id)
    out.append('}  // extern "C"\n\n')

    # replay callbacks, print function, interface objects, statics
    out.append("namespace {\n\n")
    out.extend(replay_callbacks(f))
    if variants:
        out.extend(["#ifdef %s\n" % OLDER_MACRO] + replay_callbacks(f, variants) + ["#endif\n\n"])
    out.extend(emit_print(f))
    if f.methods or f.enumerate:
        for which, target in (("Journalled", "wrapper"), ("Unjournalled", "impl")):
            out.append("class %s_%sImpl final : public %s_Interface {\npublic:\n" % (f.c_id, which, f.c_id))
            out.append("    unsigned int GetInterfaceConstant() override { return k%sInterfaceConstant; }\n"
                       % f.c_id)
            for m in f.methods:
                checks = class_checks(f, m, prefix="") if which == "Unjournalled" else []
                if not checks:
                    out.append("    int %s(%s) override { return %s(%s); }\n"
                               % (m.operation, params(f, m), getattr(m, target), arg_names(f, m)))
                    continue
                # Unjournalled, the implementation is called directly: the same
                # class checks, raised as the implementation raises its errors.
                out.append("    int %s(%s) override\n    {\n" % (m.operation, params(f, m)))
                for line in checks:
                    out.append("        %s\n" % line)
                out.append("        return %s(%s);\n    }\n" % (getattr(m, target), arg_names(f, m)))
            if f.is_collection():
                out.append("    JA_enumerate_fn_t GetEnumerateFunction() override { return %s; }\n" % f.enumerate)
            out.append("};\n\n")
        out.append("%s_JournalledImpl s_journalled;\n%s_UnjournalledImpl s_unjournalled;\n\n" % (f.c_id, f.c_id))
        out.extend(method_table(f))
    out.append("// Registered at load, in this order; the manager's registries do not depend on\n"
               "// the order in which files load.\n")
    out.append(file_initializer(f))
    if f.methods or f.enumerate:
        out.append("ClassInitializer s_class(%s, &s_journalled, &s_unjournalled);\n" % c_string(f.name))
        line = "ReplayTable s_replay(%s, kMethods, %d);\n"
        out.extend(per_build([line % (c_string(f.name), len(f.methods))],
                             [line % (c_string(f.name), len(older.exports) if older else len(f.methods))]))
    out.append("\n}  // namespace\n")
    text = "".join(out)
    if older is not None and older.absent:
        # The older build's library has no such class: the file is empty there.
        start = text.index("using namespace Orvo::SCRIPTOR;")
        text = (text[:start] + "// The older build has no class \"%s\".\n#ifndef %s\n\n" % (f.name, OLDER_MACRO)
                + text[start:] + "\n#endif  // %s\n" % OLDER_MACRO)
    # The source name serves the wrappers and prints that convert exceptions; a
    # file with none of them does not define it.
    if text.count("kSource") == 1:
        text = text.replace(SOURCE_NAME % c_string(f.source), "")
    return text


def emit_print(f):
    if f.kind == "structs":
        return []
    out = ["void Print(void* object, const char* label, int level)\n{\n"]
    out.append("    const tag_t tag = object ? *static_cast<const tag_t*>(object) : NULL_TAG;\n")
    out.append("    (void)tag;\n")
    out.append("    if (label)\n        SCRIPTOR_test_print_tag_start(tag, label, level);\n")
    out.append("    if (Autotest::APIPrintEnabled(%s)) {\n" % c_string(f.name))
    for m in f.methods:
        if m.call != "get" or m.print is None:
            continue
        if not in_older(f, m):
            out.append("#ifndef %s\n" % OLDER_MACRO)
        getter = "Get" + m.name
        r = m.result
        name = m.print.get("name", snake(m.name))
        if r.type == "double":
            out.append("        SCRIPTOR_test_print_double_prop(%s, tag, %s, %s);\n"
                       % (c_string(getter), m.impl, c_string(name)))
        elif r.type == "string":
            out.append("        SCRIPTOR_test_print_string_prop(%s, tag, %s, %s);\n"
                       % (c_string(getter), m.impl, c_string(name)))
        elif r.type == "logical":
            out.append("        SCRIPTOR_test_print_logical_prop(%s, tag, %s, %s);\n"
                       % (c_string(getter), m.impl, c_string(name)))
        elif r.type == "tag":
            out.append("        SCRIPTOR_test_print_object_prop(%s, tag, %s, %s);\n"
                       % (c_string(getter), m.impl, c_string(name)))
        elif r.type == "enum":
            out.append("        SCRIPTOR_test_print_enum_prop(\n            %s, tag, s_types.%s,\n"
                       "            [](tag_t t, int* v) { return %s(t, reinterpret_cast<%s*>(v)); }, %s, %s);\n"
                       % (c_string(getter), type_member("e", r.enum), m.impl, r.ctype_enum or "int",
                          c_string(name), c_string(m.print.get("member_type", ""))))
        elif r.type == "struct":
            fields = f.struct_types[r.struct][1]["fields"]
            value = ["                SCRIPTOR_test_print_struct_start(%s, 0);\n" % c_string(r.struct),
                     "                const double* fields = reinterpret_cast<const double*>(&value);\n"]
            for field, offset in fields:
                value.append("                SCRIPTOR_test_print_param_double(fields[%d], %s, 2);\n"
                             % (offset // 8, c_string(field)))
            value.append("                SCRIPTOR_test_print_struct_end(%s, 0);\n" % c_string(r.struct))
            out.extend(print_getter(c_string(getter), r.struct_ctype, m.impl, "tag", value))
        if not in_older(f, m):
            out.append("#endif\n")
    out.append("        if (Autotest::SubobjectNesting() == 1)\n"
               "            SCRIPTOR_test_print_subobjects_of_object(object, label, 0);\n")
    for c in f.print_classes:
        line = "        SCRIPTOR_test_print_tag_of_class(tag, %s, nullptr, 0);\n" % c_string(c)
        # As the older build's superclass there, not as a class it does not have.
        older = older_form(f)
        if older and c == f.superclass and older.superclass != c:
            out.extend(per_build([line], [line.replace(c_string(c), c_string(older.superclass))]))
        else:
            out.extend(current_only([line]) if c in f.absent_in_older and not (older and older.absent) else [line])
    out.append("    }\n")
    out.append("    SCRIPTOR_test_print_call_custom_print_fn(object, label, %s);\n" % c_string(f.name))
    ptr_end = f.kind == "interface" or f.static or f.name == "PlaneTypes"
    out.append("    if (label)\n        SCRIPTOR_test_print_%s_end();\n}\n\n" % ("ptr" if ptr_end else "tag"))
    return out
