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

from automation_model import BASIC_DOUBLE, BASIC_INT, BASIC_VARIANT
from automation import (arg_names, c_string, create_self, entry_declarations,
                        enum_definitions, enum_members, file_initializer, force_load_declaration,
                        function_declarations, guarded_entry, header_start, initialise_start, lookup_enums,
                        lookup_structs, method_table, params, print_getter, replay_callbacks, source_start,
                        terminate_file, this_param, type_member, wrapper_definition)


def short_struct_name(name):
    """"KqTest.StructT" -> "StructT": a struct is printed under its own name."""
    return name.rsplit(".", 1)[-1]


GUARD_NOTE = ("// Each XJA_ entry guards its wrapper: on this platform the structured-exception\n"
              "// guard of the host is a C++ catch of everything that reaches the entry, which\n"
              "// asks the manager's filter (SCRIPTOR_wnt_exception, through JA__accept_at_entry)\n"
              "// and returns 65 when it accepts the exception.\n")


def emit_header(f):
    out = header_start(f, "Automation class \"%s\" in the older build's form%s."
                       % (f.name, ": " + f.doc if f.doc else ""),
                       '#include "bedrock/om.h"\n#include "bedrock/text.h"\n#include "scriptor/variant.h"\n')
    out.extend(enum_definitions(f))
    if f.methods:
        out.append("// The implementations (hand-written) and the journaled wrappers, both exported:\n"
                   "// 0 or an error code.\n")
        out.extend(function_declarations(f))
        out.append("\n" + GUARD_NOTE)
        out.extend(entry_declarations(f))
    out.append(force_load_declaration(f))
    return "".join(out)


def emit_source(f):
    out, classes, enums, structs = source_start(
        f, "Journaled wrappers, exports, replay callbacks, print function and registration (the older build's form).",
        ("cstring",), ("bedrock/memory.h", "scriptor/custom_print.h", "scriptor/print_params.h"))
    out.append("void Print(void* object, const char* label, int level);\n")
    for m in f.methods:
        out.append("void %s(Call& call);\n" % m.replay())
    out.append("\n}  // namespace\n\n")

    owned_structs = [s["name"] for s in f.structs]
    owned_enums = [e["name"] for e in f.enums]
    out.extend(initialise_start(f, classes))
    for s in f.structs:
        out.append("    s_types.%s = SCRIPTOR_create_struct(%s, %d);\n"
                   % (type_member("s", s["name"]), c_string(s["name"]), s["size"]))
    for e in f.enums:
        out.append("    s_types.%s = SCRIPTOR_create_enum(%s, 4);\n" % (type_member("e", e["name"]), c_string(e["name"])))
    out.extend(lookup_enums([e for e in enums if e not in owned_enums]))
    out.extend(lookup_structs([s for s in structs if s not in owned_structs]))
    for s in f.structs:
        for field in s["fields"]:
            basic = field[2] if len(field) > 2 else BASIC_DOUBLE
            out.append("    SCRIPTOR_add_field(s_types.%s, %s, %d, %d, 0);\n"
                       % (type_member("s", s["name"]), c_string(field[0]), basic, field[1]))
    out.extend(enum_members(f))
    out.extend(create_self(f, "SCRIPTOR_create_class"))
    out.append("}\n\n")
    out.extend(terminate_file(f, "SCRIPTOR_destroy_class"))

    for m in f.methods:
        before = ["SCRIPTOR_this_ptr(%s);" % this_param(m) if f.pointer else "SCRIPTOR_this(%s);" % this_param(m)]
        if m.disposer:
            before.append("SCRIPTOR_destroy_ptr(%s);" % this_param(m))
        out.extend(wrapper_definition(f, m, before, []))

    out.append('extern "C" {\n\n')
    for m in f.methods:
        if m.disposer:
            body = ("        return SCRIPTOR_run_disposer(\n            [](void* p) { return %s(static_cast<%s>(p)); }, "
                    "%s);\n" % (m.wrapper, f.pointer, this_param(m)))
        else:
            body = "        return %s(%s);\n" % (m.wrapper, arg_names(f, m))
        out.append(guarded_entry("int %s(%s)" % (m.export(), params(f, m)), body))
    out.append("void XJA_%s_force_load() {}\n\n" % f.c_id)
    out.append('}  // extern "C"\n\n')

    out.append("namespace {\n\n")
    out.extend(replay_callbacks(f))
    out.extend(emit_print(f))
    out.extend(method_table(f))
    out.append("// Registered at load; the manager's registries do not depend on the order in\n"
               "// which files load.\n")
    out.append(file_initializer(f))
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
        init = ["            SCRIPTOR_init_variant(&value);\n"] if r.type == "variant" else []
        free = ["            SM_free(value);\n"] if r.type in ("string", "utf8") else []
        out.extend(print_getter(getter, ctype, m.impl, "self",
                                [line + "\n" for line in value_lines(f, r, "value", print_name, 0, 16)],
                                init, free))
    if not f.pointer:
        for c in f.print_classes:
            out.append("        SCRIPTOR_test_print_tag_of_class(self, %s, nullptr, 0);\n" % c_string(c))
    out.append("    }\n")
    out.append("    if (custom)\n        custom(object, label, level);\n")
    out.append("    if (label)\n        SCRIPTOR_test_print_%s_end();\n}\n\n" % ("ptr" if f.pointer else "tag"))
    return out
