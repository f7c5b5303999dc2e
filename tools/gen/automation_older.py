"""Automation files in the older build's form (`"form": "older"`).

The older build's generated automation files differ from the current ones
(automation.py): the journaled wrappers `JA_*` and the implementations `JAX_*` are
exported beside the entries `XJA_*`; there are no interface objects, no class
initialisers and no property owners; a file may create structs (with int, double
and variant fields) and enums of its own; a class's objects may be pointer objects
(`"pointer"`: their C type), recorded with SCRIPTOR_this_ptr, and a method marked
`"disposer"` ends its object's life (SCRIPTOR_destroy_ptr; its entry runs the
wrapper through SCRIPTOR_run_disposer). The print function asks the class's custom
print function and its option first: with none, or with option 0, it prints the
generated content (each printed getter between its method lines, then the classes
of `print_classes`), and calls the custom function when there is one.

The files are replayable as the current ones are: each registers its methods'
replay callbacks (ReplayTable).
"""

from automation import (BASIC_DOUBLE, BASIC_INT, BASIC_VARIANT, arg_names, c_string, header_comment, params,
                        record_lines, referenced, replay_args, this_param, type_member)


def short_struct_name(name):
    """"KqTest.StructT" -> "StructT": a struct is printed under its own name."""
    return name.rsplit(".", 1)[-1]


GUARD_NOTE = ("// Each XJA_ entry guards its wrapper: on this platform the structured-exception\n"
              "// guard of the host is a C++ catch of everything that reaches the entry, which\n"
              "// asks the manager's filter (SCRIPTOR_wnt_exception, through JA__accept_at_entry)\n"
              "// and returns 65 when it accepts the exception.\n")


def emit_header(f):
    out = [header_comment(f, "Automation class \"%s\" in the older build's form%s."
                          % (f.name, ": " + f.doc if f.doc else ""))]
    out.append("#pragma once\n\n")
    out.append('#include "bedrock/om.h"\n#include "bedrock/text.h"\n#include "scriptor/variant.h"\n')
    for inc in sorted(f.includes):
        out.append('#include "%s"\n' % inc)
    out.append("\n")
    for e in f.enums:
        out.append("// Enum \"%s\" (4 bytes).\n" % e["name"])
        out.append("enum %s : int {\n" % e["ctype"])
        for member, value in e["members"]:
            out.append("    %s_%s = %d,\n" % (e["ctype"], member, value))
        out.append("};\n\n")
    if f.methods:
        out.append("// The implementations (hand-written) and the journaled wrappers, both exported:\n"
                   "// 0 or an error code.\n")
        for m in f.methods:
            out.append("int %s(%s);\n" % (m.impl, params(f, m)))
        for m in f.methods:
            out.append("int %s(%s);\n" % (m.wrapper, params(f, m)))
        out.append("\n" + GUARD_NOTE)
        out.append('extern "C" {\n')
        for m in f.methods:
            out.append("int %s(%s);\n" % (m.export(), params(f, m)))
        out.append("}\n\n")
    out.append('extern "C" void XJA_%s_force_load();\n' % f.c_id)
    return "".join(out)


def emit_source(f):
    out = [header_comment(f, "Journaled wrappers, exports, replay callbacks, print function and registration "
                             "(the older build's form).")]
    out.append('#include "%s/%s"\n\n' % (f.subsystem, f.header))
    out.append("#include <cstring>\n#include <exception>\n\n")
    out.append('#include "automation/ja_protocol.h"\n#include "bedrock/memory.h"\n#include "core/undoable.h"\n'
               '#include "scriptor/autotest.h"\n#include "scriptor/call.h"\n#include "scriptor/custom_print.h"\n'
               '#include "scriptor/journal.h"\n#include "scriptor/print_params.h"\n#include "scriptor/types.h"\n\n')
    out.append("using namespace Orvo::SCRIPTOR;\n\nnamespace {\n\n")
    out.append("const char* const kSource = %s;\n\n" % c_string(f.source))
    classes, enums, structs = referenced(f)
    out.append("// The types this file uses, filled by its initialise function.\nstruct Types {\n")
    out.append("    SCRIPTOR_type_class_s* self = nullptr;\n")
    for c in classes:
        out.append("    SCRIPTOR_type_class_s* %s = nullptr;\n" % type_member("c", c))
    for e in enums:
        out.append("    SCRIPTOR_type_enum_s* %s = nullptr;\n" % type_member("e", e))
    for s in structs:
        out.append("    SCRIPTOR_type_struct_s* %s = nullptr;\n" % type_member("s", s))
    out.append("};\nTypes s_types;\nunsigned char s_initialised = 0;\n\n")
    out.append("void Print(void* object, const char* label, int level);\n")
    for m in f.methods:
        out.append("void %s(Call& call);\n" % m.replay())
    out.append("\n}  // namespace\n\n")

    owned_structs = [s["name"] for s in f.structs]
    owned_enums = [e["name"] for e in f.enums]
    out.append("// The initialise and terminate functions of the file (not exported).\n")
    out.append("static void JA_%s_initialize_file()\n{\n" % f.c_id)
    out.append("    if (s_initialised)\n        return;\n    s_initialised = 1;\n")
    for dep in f.depends:
        out.append("    FileInitializer::Initialize(%s);\n" % c_string(dep))
    for c in classes:
        out.append("    s_types.%s = SCRIPTOR_lookup_or_create_class(%s);\n" % (type_member("c", c), c_string(c)))
    for s in f.structs:
        out.append("    s_types.%s = SCRIPTOR_create_struct(%s, %d);\n"
                   % (type_member("s", s["name"]), c_string(s["name"]), s["size"]))
    for e in f.enums:
        out.append("    s_types.%s = SCRIPTOR_create_enum(%s, 4);\n" % (type_member("e", e["name"]), c_string(e["name"])))
    for e in enums:
        if e not in owned_enums:
            out.append("    s_types.%s = SCRIPTOR_lookup_or_create_enum(%s, 4);\n" % (type_member("e", e), c_string(e)))
    for s in structs:
        if s not in owned_structs:
            out.append("    s_types.%s = SCRIPTOR_lookup_struct(%s);\n" % (type_member("s", s), c_string(s)))
    for s in f.structs:
        for field in s["fields"]:
            basic = field[2] if len(field) > 2 else BASIC_DOUBLE
            out.append("    SCRIPTOR_add_field(s_types.%s, %s, %d, %d, 0);\n"
                       % (type_member("s", s["name"]), c_string(field[0]), basic, field[1]))
    for e in f.enums:
        for member, value in e["members"]:
            out.append("    SCRIPTOR_add_enum_member(s_types.%s, %s, %d);\n"
                       % (type_member("e", e["name"]), c_string(member), value))
    out.append("    s_types.self = SCRIPTOR_create_class(%s, %s);\n" % (c_string(f.name), c_string(f.superclass)))
    out.append("    SCRIPTOR_test_register_print_fn(%s, Print);\n" % c_string(f.name))
    for acc in f.tag_accessors:
        getter = [m for m in f.methods if m.call == "get" and m.name == acc["property"]]
        out.append("    SCRIPTOR_declare_tag_property_accessor(s_types.self, %s, %s, 0, %s);\n"
                   % (c_string(acc["property"]), getter[0].replay(), "true" if acc.get("flag") else "false"))
    out.append("}\n\n")
    out.append("static void JA_%s_terminate_file()\n{\n" % f.c_id)
    out.append("    SCRIPTOR_destroy_class(%s, %s);\n" % (c_string(f.name), c_string(f.superclass)))
    out.append("    // A wrapper called after this initialises the file again: the handles it\n"
               "    // keeps are the manager's, which live as long as the process.\n"
               "    s_initialised = 0;\n}\n\n")

    for m in f.methods:
        out.append("int %s(%s)\n{\n" % (m.wrapper, params(f, m)))
        out.append("    if (!s_initialised)\n        JA_%s_initialize_file();\n" % f.c_id)
        out.append("    int code = 0;\n    try {\n")
        if m.call == "method":
            out.append("        SCRIPTOR_start_call(s_types.self, %s, %s);\n" % (c_string(m.name), m.replay()))
        else:
            out.append("        SCRIPTOR_start_property_call(s_types.self, %s, %s, %s);\n"
                       % ("SCRIPTOR_property_get" if m.call == "get" else "SCRIPTOR_property_set",
                          c_string(m.name), m.replay()))
        if f.pointer:
            out.append("        SCRIPTOR_this_ptr(%s);\n" % this_param(m))
        else:
            out.append("        SCRIPTOR_this(%s);\n" % this_param(m))
        if m.disposer:
            out.append("        SCRIPTOR_destroy_ptr(%s);\n" % this_param(m))
        for line in record_lines(f, m):
            out.append("        %s\n" % line)
        out.append("        SCRIPTOR_end_of_arguments();\n")
        out.append("        code = Orvo::Core::RunUndoableCode([&] { return %s(%s); });\n"
                   % (m.impl, arg_names(f, m, copies=True)))
        out.append("    } catch (const std::exception& e) {\n")
        out.append("        code = JA__convert_exception(e, kSource, __LINE__);\n    }\n")
        out.append("    SCRIPTOR_end_call(code);\n    return code;\n}\n\n")

    out.append('extern "C" {\n\n')
    for m in f.methods:
        out.append("int %s(%s)\n{\n    try {\n" % (m.export(), params(f, m)))
        if m.disposer:
            out.append("        return SCRIPTOR_run_disposer(\n            [](void* p) { return %s(static_cast<%s>(p)); }, "
                       "%s);\n" % (m.wrapper, f.pointer, this_param(m)))
        else:
            out.append("        return %s(%s);\n" % (m.wrapper, arg_names(f, m)))
        out.append("    } catch (...) {\n")
        out.append("        if (JA__accept_at_entry())\n            return JA_ENTRY_EXCEPTION;\n        throw;\n"
                   "    }\n}\n\n")
    out.append("void XJA_%s_force_load() {}\n\n" % f.c_id)
    out.append('}  // extern "C"\n\n')

    out.append("namespace {\n\n")
    for m in f.methods:
        out.append("void %s(Call& call)\n{\n    call.SetStatus(%s(%s));\n}\n\n" % (m.replay(), m.wrapper,
                                                                                  replay_args(f, m)))
    out.extend(emit_print(f))
    out.append("const MethodDeclaration kMethods[] = {\n")
    for m in f.methods:
        kind = {"method": "CallKind::Method", "get": "CallKind::Get", "set": "CallKind::Set"}[m.call]
        out.append("    {%s, %s, %s, %s},\n" % (kind, c_string(m.name), c_string(m.signature()), m.replay()))
    if not f.methods:
        out.append("    {CallKind::Method, \"\", \"\", nullptr},\n")
    out.append("};\n\n")
    out.append("// Registered at load; the manager's registries do not depend on the order in\n"
               "// which files load.\n")
    out.append("FileInitializer s_file(%s, JA_%s_initialize_file, JA_%s_terminate_file);\n"
               % (c_string(f.name), f.c_id, f.c_id))
    out.append("ReplayTable s_replay(%s, kMethods, %d);\n" % (c_string(f.name), len(f.methods)))
    out.append("\n}  // namespace\n")
    return "".join(out)


def value_lines(f, a, value, name, flags, indent):
    """The print of one value of an argument's type (the getter's result)."""
    pad = " " * indent
    t = a.type
    if t == "int":
        return [pad + "SCRIPTOR_test_print_param_int(%s, %s, %d);" % (value, c_string(name), flags)]
    if t == "double":
        return [pad + "SCRIPTOR_test_print_param_double(%s, %s, %d);" % (value, c_string(name), flags)]
    if t == "string":
        return [pad + "SCRIPTOR_test_print_param_string(%s, %s, %d);" % (value, c_string(name), flags)]
    if t == "utf8":
        return [pad + "SCRIPTOR_test_print_param_string(%s ? %s->utf8 : nullptr, %s, %d);"
                % (value, value, c_string(name), flags)]
    if t == "variant":
        return [pad + "SCRIPTOR_test_print_param_variant(&%s, %s, %d);" % (value, c_string(name), flags)]
    if t == "tag":
        return [pad + "SCRIPTOR_test_print_param_tag(%s, %s, %d);" % (value, c_string(name), flags)]
    if t == "ptr":
        return [pad + "SCRIPTOR_test_print_param_ptr(%s, %s, %s, %d);" % (value, c_string(a.cls), c_string(name), flags)]
    if t == "struct":
        struct = f.struct_types[a.struct][1]
        short = short_struct_name(a.struct)
        out = [pad + "SCRIPTOR_test_print_struct_start(%s, 0);" % c_string(short),
               pad + "const char* bytes = reinterpret_cast<const char*>(&%s);" % value]
        for field in struct["fields"]:
            basic = field[2] if len(field) > 2 else BASIC_DOUBLE
            ctype = {BASIC_INT: "int", BASIC_DOUBLE: "double", BASIC_VARIANT: "SCRIPTOR_variant_s"}[basic]
            out.append(pad + "{")
            out.append(pad + "    %s field;" % ctype)
            out.append(pad + "    std::memcpy(&field, bytes + %d, sizeof field);" % field[1])
            call = {BASIC_INT: "SCRIPTOR_test_print_param_int(field",
                    BASIC_DOUBLE: "SCRIPTOR_test_print_param_double(field",
                    BASIC_VARIANT: "SCRIPTOR_test_print_param_variant(&field"}[basic]
            out.append(pad + "    %s, %s, 2);" % (call, c_string(field[0])))
            out.append(pad + "}")
        out.append(pad + "SCRIPTOR_test_print_struct_end(%s, 0);" % c_string(short))
        return out
    raise ValueError("%s: the older form prints no %s" % (f.where, t))


def emit_print(f):
    name = c_string(f.name)
    out = ["void Print(void* object, const char* label, int level)\n{\n"]
    if f.pointer:
        out.append("    const auto self = static_cast<%s>(object);\n" % f.pointer)
        out.append("    if (label)\n        SCRIPTOR_test_print_ptr_start(object, %s, label, level);\n" % name)
    else:
        out.append("    const tag_t self = object ? *static_cast<const tag_t*>(object) : NULL_TAG;\n")
        out.append("    if (label)\n        SCRIPTOR_test_print_tag_start(self, label, level);\n")
    out.append("    const SCRIPTOR_custom_print_level_fn_t custom = SCRIPTOR_test_get_custom_print_fn(%s);\n" % name)
    out.append("    if (!custom || SCRIPTOR_test_get_custom_print_option(%s) == 0) {\n" % name)
    for m in f.methods:
        if m.call != "get" or m.print is None:
            continue
        r = m.result
        getter = c_string("Get" + m.name)
        print_name = m.print.get("name", r.name)
        ctype = {"int": "int", "double": "double", "string": "char*", "utf8": "TEXT_s*",
                 "variant": "SCRIPTOR_variant_s", "tag": "tag_t"}.get(r.type)
        if r.type == "struct":
            ctype = r.struct_ctype
        if r.type == "ptr":
            ctype = r.ptr_ctype
        out.append("        {\n            SCRIPTOR_test_print_method_start(%s);\n" % getter)
        out.append("            %s value{};\n            int code = 0;\n" % ctype)
        if r.type == "variant":
            out.append("            SCRIPTOR_init_variant(&value);\n")
        out.append("            try {\n                code = %s(self, &value);\n" % m.impl)
        out.append("            } catch (const std::exception& e) {\n"
                   "                code = JA__convert_exception_for_print(e, kSource, __LINE__);\n"
                   "            }\n")
        out.append("            if (code == 0) {\n")
        for line in value_lines(f, r, "value", print_name, 0, 16):
            out.append(line + "\n")
        out.append("            } else {\n                SCRIPTOR_test_print_error(%s, code);\n            }\n" % getter)
        if r.type in ("string", "utf8"):
            out.append("            SM_free(value);\n")
        out.append("            SCRIPTOR_test_print_method_end(%s);\n        }\n" % getter)
    if not f.pointer:
        for c in f.print_classes:
            out.append("        SCRIPTOR_test_print_tag_of_class(self, %s, nullptr, 0);\n" % c_string(c))
    out.append("    }\n")
    out.append("    if (custom)\n        custom(object, label, level);\n")
    out.append("    if (label)\n        SCRIPTOR_test_print_%s_end();\n}\n\n" % ("ptr" if f.pointer else "tag"))
    return out
