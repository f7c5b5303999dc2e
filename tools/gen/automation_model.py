"""Automation classes: reading their descriptions (automation.py writes their glue).

A description file `<subsystem>/classes/<File>.json` describes one generated
automation file: an automation class (or interface, or the structs of the maths
file) as the journaling and automation manager knows it, with its methods. This
module reads and checks every description (`load_all`) and ties the enums,
structs and pointer classes named across files to the files that own them
(`resolve`). The keys are documented in README.md.
"""

import copy
import json
import os
import re

from model import DescriptionError

CALLS = ("method", "get", "set")
# Kinds that came with the older build's test classes: int, text, variant and
# struct arrays, variants and pointer objects (objects known by their address).
ARRAY_TYPES = ("tags", "ints", "strings", "utf8s", "variants", "structs", "ptrs")
ARG_TYPES = ("int", "double", "logical", "enum", "tag", "tag!", "tags", "struct", "string", "utf8",
             "ints", "strings", "utf8s", "variant", "variants", "structs", "ptr", "ptrs")
OUT_TYPES = ("int", "double", "logical", "tag", "struct", "string")
RESULT_TYPES = ("int", "double", "logical", "enum", "tag", "tags", "struct", "string",
                "ints", "strings", "utf8", "utf8s", "variant", "variants", "structs", "ptr", "ptrs")
# Basic types of struct fields and their sizes in bytes: int, double, variant.
BASIC_INT, BASIC_DOUBLE, BASIC_VARIANT = 1, 2, 8
BASIC_SIZES = {BASIC_INT: 4, BASIC_DOUBLE: 8, BASIC_VARIANT: 16}
NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_.]*$")
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def snake(name):
    """"QVMatrixCollection" -> "qvmatrix_collection", "SmartObject" -> "smart_object"."""
    out = re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name)
    return out.lower()


def camel(c_name):
    """"get_radius" -> "GetRadius"; a name with capitals is kept ("CreateQuadrantPoint")."""
    if any(ch.isupper() for ch in c_name):
        return c_name[0].upper() + c_name[1:]
    return "".join(part[:1].upper() + part[1:] for part in c_name.split("_"))


class Arg(object):
    def __init__(self, where, d, direction):
        self.where = where
        self.name = d.get("name")
        self.type = d.get("type")
        self.direction = direction
        self.cls = d.get("class", "")
        self.enum = d.get("enum", "")
        self.struct = d.get("struct", "")
        self.attribute = int(d.get("attribute", 0))
        self.refuse = d.get("refuse")  # the code that refuses an object of another class
        self.ctype_enum = None  # filled from the enum's owner
        if not self.name or not IDENT.match(self.name):
            raise DescriptionError("%s: bad argument name %r" % (where, self.name))
        allowed = {"in": ARG_TYPES, "out": OUT_TYPES, "result": RESULT_TYPES}[direction]
        if self.type not in allowed:
            raise DescriptionError("%s: argument %s: type %r is not one of %s for %s"
                                   % (where, self.name, self.type, ", ".join(allowed), direction))
        if self.type in ("tag", "tag!", "tags", "ptr", "ptrs") and not self.cls:
            raise DescriptionError("%s: tag or pointer argument %s needs its class" % (where, self.name))
        self.ptr_ctype = None  # filled from the pointer class's description
        if self.type == "enum" and not self.enum:
            raise DescriptionError("%s: enum argument %s needs its enum" % (where, self.name))
        if self.type in ("struct", "structs") and not self.struct:
            raise DescriptionError("%s: struct argument %s needs its struct" % (where, self.name))
        if self.refuse is not None and (self.type not in ("tag", "tag!", "tags") or direction != "in"):
            raise DescriptionError("%s: only tag inputs carry a refusal code (%s)" % (where, self.name))
        if self.refuse is not None and (not isinstance(self.refuse, int) or self.refuse <= 0):
            raise DescriptionError("%s: the refusal code of %s is a positive number" % (where, self.name))
        if self.attribute and (self.type != "double" or direction != "in"):
            raise DescriptionError("%s: only double inputs carry an attribute (%s)" % (where, self.name))

    def kind_token(self):
        return self.type

    def type_name(self):
        """The enum, class or struct the argument's kind names; empty for the others."""
        if self.type in ("tag", "tag!", "tags", "ptr", "ptrs"):
            return self.cls
        if self.type == "enum":
            return self.enum
        if self.type in ("struct", "structs"):
            return self.struct
        return ""

    def is_array(self):
        return self.type in ARRAY_TYPES


class Method(object):
    def __init__(self, where, d, index, prefix):
        self.where = where
        self.index = index
        self.call = d.get("call", "method")
        if self.call not in CALLS:
            raise DescriptionError("%s: call %r is not one of %s" % (where, self.call, ", ".join(CALLS)))
        self.name = d.get("name")  # journal or property name
        if not self.name or not NAME.match(self.name):
            raise DescriptionError("%s: bad journal name %r" % (where, self.name))
        self.c_name = d.get("c_name")
        if not self.c_name or not IDENT.match(self.c_name):
            raise DescriptionError("%s: %s needs its C name (c_name)" % (where, self.name))
        self.impl = d.get("impl", "JAX_%s_%s" % (prefix, self.c_name))
        self.wrapper = "JA_%s_%s" % (prefix, self.c_name)
        self.operation = d.get("operation", camel(self.c_name))
        self.inputs = [Arg("%s: %s" % (where, self.name), a, "in") for a in d.get("in", [])]
        self.outputs = [Arg("%s: %s" % (where, self.name), a, "out") for a in d.get("out", [])]
        r = d.get("result")
        self.result = Arg("%s: %s" % (where, self.name), r, "result") if r else None
        self.attributes = [int(a) for a in d.get("attributes", [])]
        self.java = d.get("java")
        self.substitution = bool(d.get("substitution", False))
        self.print = d.get("print")  # for property getters: how the print function shows it
        # A pointer class's method that ends its object's life (older form).
        self.disposer = bool(d.get("disposer", False))
        # The code that refuses an object of another class for this method (the
        # class's unless given), or false: the implementation verifies its object
        # itself and answers the codes its Part gives.
        self.refuse = d.get("refuse")
        if self.refuse is not None and self.refuse is not False and (
                not isinstance(self.refuse, int) or isinstance(self.refuse, bool) or self.refuse <= 0):
            raise DescriptionError("%s: %s refuses with %r, not a code or false" % (where, self.name, self.refuse))
        self.numbered = False  # set when another method shares the journal name
        self.prefix = prefix
        # The older build's form of a method whose inputs have other types there
        # (OlderForm): its own wrapper overload, replay callback and export.
        self.older_variant = False
        self.replay_suffix = ""
        names = [a.name for a in self.args()]
        if len(set(names)) != len(names):
            raise DescriptionError("%s: %s names an argument twice" % (where, self.name))
        if self.call == "get" and (self.inputs or self.outputs or not self.result):
            raise DescriptionError("%s: a property getter has only its result (%s)" % (where, self.name))

    def args(self):
        return self.inputs + self.outputs + ([self.result] if self.result else [])

    def export(self):
        if self.numbered:
            return "X%dJA_%s_%s" % (self.index, self.prefix, self.c_name)
        return "XJA_%s_%s" % (self.prefix, self.c_name)

    def replay(self):
        return "%s_replay%s%s" % (self.wrapper, self.index if self.numbered else "", self.replay_suffix)

    def signature(self):
        return ",".join(" ".join(w for w in (a.direction, a.name, a.kind_token(), a.type_name()) if w)
                        for a in self.args())


class AutomationFile(object):
    def __init__(self, path, subsystem):
        self.path = path
        self.subsystem = subsystem
        where = os.path.relpath(path)
        self.where = where
        with open(path, encoding="utf-8") as f:
            try:
                d = json.load(f)
            except ValueError as e:
                raise DescriptionError("%s: %s" % (where, e))
        known = {"file", "kind", "superclass", "prefix", "constant", "depends", "classes", "enums",
                 "structs", "lookup_structs", "interfaces", "tag_accessors", "find_object", "enumerate",
                 "print_classes", "methods", "static", "doc", "c_structs", "form", "pointer", "includes",
                 "refuse", "older"}
        unknown = sorted(set(d) - known)
        if unknown:
            raise DescriptionError("%s: unknown keys %s" % (where, ", ".join(unknown)))
        self.name = d.get("file")
        if not self.name or not NAME.match(self.name):
            raise DescriptionError("%s: bad file name %r" % (where, self.name))
        expected = self.name.replace(".", "_") + ".json"
        if os.path.basename(path) != expected:
            raise DescriptionError("%s: the description of %s is %s" % (where, self.name, expected))
        self.kind = d.get("kind", "class")
        if self.kind not in ("class", "interface", "structs"):
            raise DescriptionError("%s: kind %r is not class, interface or structs" % (where, self.kind))
        # "older": the older build's form of the file (automation_older.py).
        self.form = d.get("form", "current")
        if self.form not in ("current", "older"):
            raise DescriptionError("%s: form %r is not current or older" % (where, self.form))
        # The C type of the class's objects when they are pointer objects, not tags.
        self.pointer = d.get("pointer")
        if self.pointer and self.form != "older":
            raise DescriptionError("%s: only the older form has pointer classes" % where)
        self.extra_includes = list(d.get("includes", []))
        self.doc = d.get("doc", "")
        self.superclass = d.get("superclass", "")
        if self.kind != "structs" and not self.superclass:
            raise DescriptionError("%s: %s needs its superclass (or base)" % (where, self.name))
        self.prefix = d.get("prefix", "")
        self.depends = list(d.get("depends", []))
        self.lookup_classes = list(d.get("classes", []))
        self.lookup_structs = list(d.get("lookup_structs", []))
        self.interfaces = list(d.get("interfaces", []))
        self.tag_accessors = list(d.get("tag_accessors", []))
        self.find_object = d.get("find_object")
        self.enumerate = d.get("enumerate")
        self.static = bool(d.get("static", False))
        # The code that refuses a method's object of another class (3520001 unless
        # given): the code the class's Part answers for one.
        self.refuse = d.get("refuse")
        if self.refuse is not None and (not isinstance(self.refuse, int) or isinstance(self.refuse, bool)
                                        or self.refuse <= 0):
            raise DescriptionError("%s: refuse %r is not a code" % (where, self.refuse))
        self.print_classes = list(d.get("print_classes", [self.superclass] if self.superclass else []))
        self.enums = []
        for e in d.get("enums", []):
            for key in ("name", "ctype", "members"):
                if key not in e:
                    raise DescriptionError("%s: an enum needs %s" % (where, key))
            values = [m[1] for m in e["members"]]
            if values != sorted(values) or len(set(values)) != len(values):
                raise DescriptionError("%s: members of %s go in value order" % (where, e["name"]))
            self.enums.append(e)
        self.structs = []
        for s in d.get("structs", []):
            for key in ("name", "size", "ctype", "fields"):
                if key not in s:
                    raise DescriptionError("%s: a struct needs %s" % (where, key))
            for field in s["fields"]:
                offset = field[1]
                basic = field[2] if len(field) > 2 else BASIC_DOUBLE
                if basic not in BASIC_SIZES:
                    raise DescriptionError("%s: field %s has basic type %r, not one of %s"
                                           % (where, field[0], basic, sorted(BASIC_SIZES)))
                if offset < 0 or offset + BASIC_SIZES[basic] > s["size"]:
                    raise DescriptionError("%s: field %s does not fit %s" % (where, field[0], s["name"]))
            self.structs.append(s)
        if self.kind == "structs" and (d.get("methods") or not self.structs):
            raise DescriptionError("%s: the maths file has structs and no methods" % where)
        if self.kind != "structs" and self.structs and self.form != "older":
            raise DescriptionError("%s: only the maths file and the older form create structs" % where)
        self.methods = []
        for i, m in enumerate(d.get("methods", [])):
            self.methods.append(Method("%s: method %d" % (where, i), m, i, self.prefix))
        if self.methods or self.enumerate:
            if not self.prefix or not IDENT.match(self.prefix):
                raise DescriptionError("%s: a class with methods needs its C prefix" % where)
            constant = d.get("constant", 0 if self.form == "older" else None)
            if constant is None:
                raise DescriptionError("%s: a class with methods needs its interface constant" % where)
            self.constant = int(constant, 16) if isinstance(constant, str) else int(constant)
        else:
            self.constant = None
        # X<n> numbering: a journal name shared by two or more methods; a getter
        # and a setter of one property do not share.
        by_name = {}
        for m in self.methods:
            key = (m.name, "property" if m.call in ("get", "set") else "method")
            by_name.setdefault(key, []).append(m)
        for group in by_name.values():
            calls = [m.call for m in group]
            if len(group) > 1 and not (len(group) == 2 and sorted(calls) == ["get", "set"]):
                for m in group:
                    m.numbered = True
        seen = {}
        for m in self.methods:
            if m.export() in seen:
                raise DescriptionError("%s: %s and %s have the same export %s"
                                       % (where, seen[m.export()], m.name, m.export()))
            seen[m.export()] = m.name
        # Methods that share a C name are overloads of one wrapper, implementation
        # and operation: their argument types must differ.
        seen_ops = {}
        for m in self.methods:
            key = (m.operation, tuple((a.direction, a.type, a.struct, a.enum) for a in m.args()))
            if key in seen_ops:
                raise DescriptionError("%s: %s and %s would be one operation %s; give one an operation name"
                                       % (where, seen_ops[key], m.name, m.operation))
            seen_ops[key] = m.name
        self.older = OlderForm(where, d.get("older"), self) if d.get("older") is not None else None
        self.source = "ja_%s_scriptor" % snake(self.name.replace(".", ""))
        self.header = "ja_%s.h" % snake(self.name.replace(".", ""))
        self.c_id = re.sub(r"[^A-Za-z0-9_]", "_", self.name)

    def is_collection(self):
        return self.name.endswith("Collection")


class OlderExport(object):
    """A method as the older build exports it: its place among the older build's
    methods numbers it, and it may carry another C name in its export."""

    def __init__(self, method, index, c_name):
        self.method = method
        self.index = index
        self.c_name = c_name
        self.numbered = False

    def export(self):
        if self.numbered:
            return "X%dJA_%s_%s" % (self.index, self.method.prefix, self.c_name)
        return "XJA_%s_%s" % (self.method.prefix, self.c_name)


class OlderForm(object):
    """How the older build's library carries a file of the current form (`older`):
    `absent` (the class does not exist there), `methods` (the indices of the
    methods it has, in declared order; their places there number its exports),
    `names` (index -> the C name of that method's export there), `superclass`,
    `interfaces` and `enum_last` (enum -> the value of its last member there)."""

    KEYS = {"absent", "methods", "names", "retype", "superclass", "interfaces", "enum_last", "doc"}

    def __init__(self, where, d, f):
        if not isinstance(d, dict):
            raise DescriptionError("%s: older is an object" % where)
        unknown = sorted(set(d) - self.KEYS)
        if unknown:
            raise DescriptionError("%s: unknown keys of older: %s" % (where, ", ".join(unknown)))
        if f.form != "current":
            raise DescriptionError("%s: a file of the older form has no older form of its own" % where)
        self.absent = bool(d.get("absent", False))
        kept = d.get("methods", list(range(len(f.methods))))
        if kept != sorted(set(kept)) or any(not isinstance(i, int) or i < 0 or i >= len(f.methods) for i in kept):
            raise DescriptionError("%s: older methods are indices of methods in ascending order" % where)
        names = {int(k): v for k, v in d.get("names", {}).items()}
        for i, name in names.items():
            if i not in kept or not IDENT.match(name):
                raise DescriptionError("%s: older name %r of method %d" % (where, name, i))
        # index -> {input name: its type there}: the method takes those inputs as
        # other types in the older build (a text as 8-bit text, "string").
        retype = {int(k): v for k, v in d.get("retype", {}).items()}
        methods = {}
        for i, types in retype.items():
            if i not in kept:
                raise DescriptionError("%s: older retype of method %d, which the older build has not" % (where, i))
            m = copy.deepcopy(f.methods[i])
            for name, kind in types.items():
                args = [a for a in m.inputs if a.name == name]
                if not args or kind not in ("string", "utf8"):
                    raise DescriptionError("%s: older retype %s of method %d to %r" % (where, name, i, kind))
                args[0].type = kind
            m.older_variant = True
            m.replay_suffix = "_older"
            methods[i] = m
        self.exports = [OlderExport(methods.get(i, f.methods[i]), j, names.get(i, f.methods[i].c_name))
                        for j, i in enumerate(kept)]
        by_name = {}
        for e in self.exports:
            m = e.method
            by_name.setdefault((m.name, "property" if m.call in ("get", "set") else "method"), []).append(e)
        for group in by_name.values():
            if len(group) > 1 and not (len(group) == 2 and sorted(e.method.call for e in group) == ["get", "set"]):
                for e in group:
                    e.numbered = True
        self.superclass = d.get("superclass", f.superclass)
        self.interfaces = list(d.get("interfaces", f.interfaces))
        self.enum_last = dict(d.get("enum_last", {}))
        owned = {e["name"] for e in f.enums}
        for name in self.enum_last:
            if name not in owned:
                raise DescriptionError("%s: older enum_last names %s, which the file does not own" % (where, name))

    def has(self, method):
        return not self.absent and any(e.method is method or (e.method.older_variant and e.method.index == method.index)
                                       for e in self.exports)

    def variants(self):
        """The methods whose inputs have other types in the older build."""
        return [e.method for e in self.exports if e.method.older_variant]

    def has_member(self, enum, value):
        return value <= self.enum_last.get(enum, value)

    def differs(self, f):
        """Whether the older build's form of the file is another than the current one."""
        return (self.absent or len(self.exports) != len(f.methods) or self.superclass != f.superclass
                or self.interfaces != f.interfaces or bool(self.enum_last)
                or any(e.export() != e.method.export() or e.method.older_variant for e in self.exports))


def load_all(root, subsystems):
    """Every automation description: {subsystem: [files in name order]}."""
    found = {}
    for sub in subsystems:
        paths = sorted(p for p in os.listdir(os.path.join(root, sub, "classes"))
                       if p.endswith(".json")) if os.path.isdir(os.path.join(root, sub, "classes")) else []
        if paths:
            found[sub] = [AutomationFile(os.path.join(root, sub, "classes", p), sub) for p in paths]
    files = [f for fs in found.values() for f in fs]
    resolve(files)
    return found


def resolve(files):
    """Ties enums and structs to the files that own them and checks the names."""
    names = {}
    for f in files:
        if f.name in names:
            raise DescriptionError("%s: the file %s is also described in %s" % (f.where, f.name, names[f.name]))
        names[f.name] = f.where
    # Classes the older build's library does not have: no file of it looks them up.
    absent = {f.name for f in files if f.older is not None and f.older.absent}
    for f in files:
        f.absent_in_older = absent
    enums = {}
    structs = {}
    pointers = {f.name: f for f in files if f.pointer}
    for f in files:
        for e in f.enums:
            if e["name"] in enums:
                raise DescriptionError("%s: enum %s is also owned by %s" % (f.where, e["name"], enums[e["name"]][0].name))
            enums[e["name"]] = (f, e)
        for s in f.structs:
            structs[s["name"]] = (f, s)
    for f in files:
        f.includes = set()
        variants = f.older.variants() if f.older is not None else []
        for m in f.methods + variants:
            for a in m.args():
                if a.type == "enum" and a.enum in enums:
                    owner, e = enums[a.enum]
                    a.ctype_enum = e["ctype"]
                    if owner is not f:
                        f.includes.add("%s/%s" % (owner.subsystem, owner.header))
                if a.type in ("struct", "structs"):
                    if a.struct not in structs:
                        raise DescriptionError("%s: the struct %s is no struct a file creates" % (m.where, a.struct))
                    a.struct_ctype = structs[a.struct][1]["ctype"]
                    f.includes.update(structs[a.struct][1].get("includes", []))
                if a.type in ("ptr", "ptrs"):
                    if a.cls not in pointers:
                        raise DescriptionError("%s: %s is no pointer class" % (m.where, a.cls))
                    a.ptr_ctype = pointers[a.cls].pointer
                    f.includes.update(pointers[a.cls].extra_includes)
        f.includes.update(f.extra_includes)
        f.struct_types = structs
