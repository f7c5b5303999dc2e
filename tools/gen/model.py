"""Class descriptions: reading, numbering and checking.

A description file `<subsystem>/schema/<Schema>.json` holds one schema: its
qualified name, schema names and version, and its classes in class order. Each
class lists its attributes in field order (the order of the attribute table); the
attribute numbers follow from the declaration index `decl` of each attribute:

  * persistent attribute: class number + decl (class 100: 101, 102, ...);
  * transient attribute (flag 0x1) and transient class (flag 0x1000): one sequence
    0x80000000 + n per schema, the transient attributes of all classes first (class
    order, then decl order), then the transient classes in class order; a transient
    attribute given its `number` keeps it and takes no place in the sequence;
  * optional attributes live in the holder `om_opt_att_values`, numbered
    0xC0000000 + class number, field offset 0xFFFFFFFF.

Every number used in a schema (classes and attributes) must be unique.
"""

import json
import os
import re

ABSTRACT = 0x1
SUBOBJECT = 0x200
TRANSIENT_CLASS = 0x1000

ATT_TRANSIENT = 0x1
ATT_VARIABLE = 0x200
ATT_REFERENCE = 0x4000
ATT_OWNED = 0x10000

TRANSIENT_BASE = 0x80000000
OPT_HOLDER_BASE = 0xC0000000
OPT_HOLDER_NAME = "om_opt_att_values"
OPT_HOLDER_CLASS = "Orvo::OM::OptAttValue"
VARIABLE_LENGTH = 0xFFFF

# Description type name -> (type code, C++ storage type of one element, OM accessor stem).
TYPES = {
    "logical": (0, "bool", "logical"),
    "short": (2, "short", "short"),
    "int": (3, "int", "int"),
    "subobject": (4, "Orvo::OM::Object*", None),
    "double": (6, "double", "real"),
    "char": (7, "char", "char"),
    "tag": (9, "tag_t", "tag"),
    "string": (13, "char*", "string"),
    "pointer": (15, "void*", "pointer"),
    "transient_data": (16, "void*", "pointer"),
}

UNITS = {"length": 0x889, "unitless": 0x888}

ACCESS = ("public", "protected", "private")

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
QUALIFIED = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
PARAM_NAME = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*(\[[^\]]*\]\s*)*$")

# Accessor kinds whose names an attribute's `names` can give, by the forms that have them.
ACCESSOR_KINDS = ("get", "set", "get_length", "set_length", "get_elem", "set_elem", "get_all", "set_all",
                  "has", "remove")


class DescriptionError(Exception):
    """A description that cannot be generated; the text names the file and the place."""


def _int(value, where):
    if isinstance(value, bool):
        raise DescriptionError("%s: expected a number, got %r" % (where, value))
    if isinstance(value, int):
        return value
    if isinstance(value, str):
        try:
            return int(value, 0)
        except ValueError:
            pass
    raise DescriptionError("%s: expected a number, got %r" % (where, value))


def _bool(value, where):
    if not isinstance(value, bool):
        raise DescriptionError("%s: expected true or false, got %r" % (where, value))
    return value


def _check_keys(obj, allowed, where):
    unknown = sorted(set(obj) - set(allowed))
    if unknown:
        raise DescriptionError("%s: unknown keys %s" % (where, ", ".join(unknown)))


def split_params(text, where):
    """The parameters of a C++ parameter list: [(declaration, name)]. Each parameter
    needs a name (it is passed on); a default (`= value`) stays in the declaration."""
    if not isinstance(text, str):
        raise DescriptionError("%s: params must be the C++ parameter list as one string" % where)
    pieces, depth, current = [], 0, []
    for ch in text:
        if ch in "<([{":
            depth += 1
        elif ch in ">)]}":
            depth -= 1
        if ch == "," and depth == 0:
            pieces.append("".join(current))
            current = []
        else:
            current.append(ch)
    pieces.append("".join(current))
    pieces = [p.strip() for p in pieces]
    if pieces == [""] or pieces == ["void"]:
        return []
    out = []
    for p in pieces:
        declaration = p.split("=", 1)[0].strip()
        m = PARAM_NAME.search(declaration)
        # A name needs a type before it: "tag_t" alone is a type without a name.
        if not p or not m or not declaration[:m.start()].strip() or "(" in declaration:
            raise DescriptionError("%s: parameter %r needs a type and a name" % (where, p))
        out.append((p, m.group(1)))
    names = [n for _, n in out]
    if len(set(names)) != len(names):
        raise DescriptionError("%s: parameter names repeat in %r" % (where, text))
    return out


def split_name(qualified):
    """('Orvo::ModlUtils', 'ISoParmDirector') of a qualified class name."""
    parts = qualified.split("::")
    return "::".join(parts[:-1]), parts[-1]


def schema_stem(qualified):
    """File stem of a schema: its qualified name without the leading Orvo, '::' as '_'."""
    parts = qualified.split("::")
    if len(parts) > 1 and parts[0] == "Orvo":
        parts = parts[1:]
    return "_".join(parts)


def accessor_stem(name):
    """Accessor stem of an attribute name: m_leftPlacement -> LeftPlacement, elems -> Elems."""
    if name.startswith("m_"):
        name = name[2:]
    pieces = [p for p in name.split("_") if p]
    return "".join(p[0].upper() + p[1:] for p in pieces)


class Attribute:
    def __init__(self, cls, data, where):
        _check_keys(data, ("name", "decl", "type", "length", "dims", "flags", "targets", "default",
                           "default_kind", "range", "unit", "field_code", "access", "setter_access", "optional", "accessor",
                           "names", "value_class", "override", "parent", "two_way", "number", "doc"), where)
        self.cls = cls
        self.where = where
        self.name = data.get("name")
        if not self.name or not IDENT.match(self.name):
            raise DescriptionError("%s: bad attribute name %r" % (where, self.name))
        self.doc = data.get("doc", "")
        self.is_holder = self.name == OPT_HOLDER_NAME
        if self.is_holder:
            extra = set(data) - {"name", "doc"}
            if extra:
                raise DescriptionError("%s: %s is made by the generator; give only its position" % (where, self.name))
            self.type_name = "subobject"
            self.flags = ATT_OWNED
            self.targets = [OPT_HOLDER_CLASS]
            self.length = 1
            self.dims = None
            self.decl = None
            self.optional = False
            self.default = None
            self.default_kind = 0
            self.range = None
            self.unit = None
            self.field_code = 0
            self.access = "public"
            self.setter_access = "public"
            self.accessor = "OptAttValues"
            self.names = {}
            self.value_class = None
            self.override = False
            self.parent = False
            self.two_way = False
            return
        self.type_name = data.get("type")
        if self.type_name not in TYPES:
            raise DescriptionError("%s: unknown type %r" % (where, self.type_name))
        self.flags = _int(data.get("flags", 0), where + ".flags")
        self.decl = _int(data.get("decl"), where + ".decl") if "decl" in data else None
        if self.decl is None or self.decl < 1:
            raise DescriptionError("%s: declaration index 'decl' (1, 2, ...) is required" % where)
        self.dims = data.get("dims")
        length = data.get("length", 1)
        if self.dims is not None:
            if "length" in data:
                raise DescriptionError("%s: give either length or dims" % where)
            if not isinstance(self.dims, list) or len(self.dims) < 2 or any(_int(d, where) < 1 for d in self.dims):
                raise DescriptionError("%s: dims must list two or more positive sizes" % where)
            self.dims = [_int(d, where) for d in self.dims]
            self.length = 1
            for d in self.dims:
                self.length *= d
        elif length == "variable":
            self.length = "variable"
        else:
            self.length = _int(length, where + ".length")
            if self.length < 1 or self.length >= VARIABLE_LENGTH:
                raise DescriptionError("%s: length must be 1 to 65534 or 'variable'" % where)
        if self.length == "variable" and not (self.flags & ATT_VARIABLE):
            raise DescriptionError("%s: a variable-length array carries flag 0x200" % where)
        # 0x200 marks storage out of line: variable-length arrays, and strings.
        if self.length != "variable" and (self.flags & ATT_VARIABLE) and not (
                self.type_name == "string" and self.length == 1):
            raise DescriptionError("%s: flag 0x200 on an attribute that is not variable-length or a string" % where)
        self.targets = data.get("targets", [])
        if not isinstance(self.targets, list) or any(not QUALIFIED.match(t) for t in self.targets):
            raise DescriptionError("%s: targets must be a list of class names" % where)
        if self.targets and self.type_name not in ("tag", "subobject"):
            raise DescriptionError("%s: only tag and sub-object attributes have targets" % where)
        self.optional = bool(data.get("optional", False))
        self.default = data.get("default")
        self.default_kind = _int(data.get("default_kind", 0), where + ".default_kind")
        if self.default is not None and self.type_name in ("subobject", "pointer", "transient_data"):
            raise DescriptionError("%s: no default for a %s attribute" % (where, self.type_name))
        self.range = data.get("range")
        if self.range is not None:
            if self.type_name != "int" or not isinstance(self.range, list) or len(self.range) != 2:
                raise DescriptionError("%s: a range is [lowest, highest] of an int attribute" % where)
            self.range = [_int(v, where + ".range") for v in self.range]
            if self.range[0] > self.range[1]:
                raise DescriptionError("%s: range lowest above highest" % where)
        self.unit = data.get("unit")
        if self.unit is not None and self.unit not in UNITS:
            raise DescriptionError("%s: unit must be one of %s" % (where, ", ".join(sorted(UNITS))))
        self.field_code = _int(data.get("field_code", 0), where + ".field_code")
        self.access = data.get("access", "public")
        if self.access not in ACCESS:
            raise DescriptionError("%s: access must be public, protected or private" % where)
        # Setters may be less visible than the identifier and the getters.
        self.setter_access = data.get("setter_access", self.access)
        if self.setter_access not in ACCESS:
            raise DescriptionError("%s: setter_access must be public, protected or private" % where)
        self.accessor = data.get("accessor") or accessor_stem(self.name)
        if not IDENT.match(self.accessor):
            raise DescriptionError("%s: bad accessor stem %r" % (where, self.accessor))
        self._read_accessor_keys(data, where)
        # A definition's parent: declared to the update engine at registration.
        # Owned sub-objects give the definition their own declared parents.
        self.parent = _bool(data.get("parent", False), where + ".parent")
        reference = self.type_name == "tag" and self.flags & ATT_REFERENCE
        owned = self.type_name == "subobject" and self.flags & ATT_OWNED
        if self.parent and not (reference or owned):
            raise DescriptionError("%s: a parent is a reference tag attribute (type tag, flag 0x4000) or owned "
                                   "sub-objects (type subobject, flag 0x10000)" % where)
        self.two_way = _bool(data.get("two_way", False), where + ".two_way")
        if self.two_way and not (self.type_name == "tag" and self.variable and self.flags & ATT_REFERENCE):
            raise DescriptionError("%s: two_way is for variable-length reference tag arrays (flag 0x4000)" % where)
        # A transient attribute whose stored classes number it outside the
        # sequence (as they were published) keeps that number and takes no place in it.
        self.fixed_number = None
        if "number" in data:
            if not self.transient:
                raise DescriptionError("%s: only a transient attribute is numbered by hand" % where)
            self.fixed_number = _int(data["number"], where + ".number")
            if self.fixed_number < 1:
                raise DescriptionError("%s: attribute number %d out of range" % (where, self.fixed_number))
        self.number = None  # set by numbering

    def _read_accessor_keys(self, data, where):
        """Names of single accessors, the class sub-object accessors hand out, and
        accessors that override inherited operations."""
        self.value_class = data.get("value_class")
        if self.value_class is not None:
            if self.type_name != "subobject" or not QUALIFIED.match(str(self.value_class)):
                raise DescriptionError("%s: value_class names the class of a sub-object attribute's accessors" % where)
        self.override = _bool(data.get("override", False), where + ".override")
        if self.override and (self.is_array or self.optional):
            raise DescriptionError("%s: only the getter and setter of a single attribute can override" % where)
        names = data.get("names", {})
        if not isinstance(names, dict):
            raise DescriptionError("%s: names maps accessor kinds to names" % where)
        _check_keys(names, ACCESSOR_KINDS, where + ".names")
        for kind, name in names.items():
            if not isinstance(name, str) or not IDENT.match(name):
                raise DescriptionError("%s: bad accessor name %r for %s" % (where, name, kind))
            if kind not in self.accessor_kinds():
                raise DescriptionError("%s: a %s attribute has no %s accessor" % (where, self.form(), kind))
        self.names = dict(names)

    def form(self):
        if self.variable:
            return "variable-length"
        return "fixed-array" if self.is_array else "single"

    def accessor_kinds(self):
        """The accessors the attribute gets, in declaration order."""
        if self.is_holder:
            return ["get"]
        if not self.is_array:
            kinds = ["get", "set"]
        elif self.variable:
            kinds = ["get_length", "set_length", "get_elem", "set_elem"]
        else:
            kinds = ["get_elem", "set_elem"]
            if self.type_name in ("logical", "short", "int", "double", "char", "tag"):
                kinds += ["get_all", "set_all"]
        if self.optional:
            kinds += ["has", "remove"]
        return kinds

    def accessor_name(self, kind):
        """The C++ name of one accessor: from `names`, else from the stem."""
        if kind in self.names:
            return self.names[kind]
        c = self.accessor
        return {"get": "Get" + c, "set": "Set" + c, "get_length": "Get%sLength" % c,
                "set_length": "Set%sLength" % c, "get_elem": "Get%sElem" % c, "set_elem": "Set%sElem" % c,
                "get_all": "Get" + c, "set_all": "Set" + c, "has": "Has" + c, "remove": "Remove%sAtt" % c}[kind]

    @property
    def transient(self):
        return bool(self.flags & ATT_TRANSIENT)

    @property
    def type_code(self):
        return TYPES[self.type_name][0]

    @property
    def element_type(self):
        return TYPES[self.type_name][1]

    @property
    def variable(self):
        return self.length == "variable"

    @property
    def is_array(self):
        return self.variable or self.length > 1

    @property
    def element_count(self):
        """The table's element count: 0 scalar, n fixed, 0xFFFF variable, number of dimensions."""
        if self.variable:
            return VARIABLE_LENGTH
        if self.dims:
            return len(self.dims)
        return 0 if self.length == 1 else self.length

    @property
    def has_field(self):
        return not self.optional

    @property
    def member(self):
        """The field of the attribute in the object: the attribute's own name."""
        return self.name


class Operation:
    """An abstract operation: declared virtual here, its body raises 580203."""

    def __init__(self, data, where):
        _check_keys(data, ("name", "returns", "params", "const", "override", "doc"), where)
        self.name = data.get("name")
        if not self.name or not IDENT.match(self.name):
            raise DescriptionError("%s: bad operation name %r" % (where, self.name))
        self.returns = data.get("returns", "void")
        self.params = data.get("params", "")
        if not isinstance(self.params, str):
            raise DescriptionError("%s: params must be the C++ parameter list as one string" % where)
        self.const = _bool(data.get("const", False), where + ".const")
        # A virtual operation of a base (a host class) that this class declares
        # again with the raising body: declared `override`, so the compiler checks
        # that the signature matches the base's.
        self.override = _bool(data.get("override", False), where + ".override")
        self.doc = data.get("doc", "")


class Override:
    """An inherited virtual operation that the class overrides with a generated body:
    the base class's operation and the class's hand-written hook, in the given order,
    or (with `calls`) a call of another operation of the object."""

    def __init__(self, cls, data, where):
        _check_keys(data, ("name", "returns", "params", "const", "base", "hook", "hook_first", "calls", "access",
                           "doc"), where)
        self.name = data.get("name")
        if not self.name or not IDENT.match(self.name):
            raise DescriptionError("%s: bad operation name %r" % (where, self.name))
        self.returns = data.get("returns", "void")
        if not isinstance(self.returns, str) or not self.returns.strip():
            raise DescriptionError("%s: returns must be a C++ type" % where)
        self.params = data.get("params", "")
        self.args = [name for _, name in split_params(self.params, where + ".params")]
        self.const = _bool(data.get("const", False), where + ".const")
        self.base = data.get("base", cls.superclass)
        if not isinstance(self.base, str) or not QUALIFIED.match(self.base):
            raise DescriptionError("%s: base must be a qualified class name" % where)
        self.hook = data.get("hook")
        self.hook_first = _bool(data.get("hook_first", False), where + ".hook_first")
        self.calls = data.get("calls")
        self.access = data.get("access", "public")
        if self.access not in ACCESS:
            raise DescriptionError("%s: access must be public, protected or private" % where)
        self.doc = data.get("doc", "")
        if self.calls is not None:
            if not isinstance(self.calls, str) or not IDENT.match(self.calls) or self.calls == self.name:
                raise DescriptionError("%s: calls names another operation of the object" % where)
            if self.hook is not None or "hook_first" in data or "base" in data:
                raise DescriptionError("%s: an operation that calls another has no hook and no base call" % where)
            return
        if not isinstance(self.hook, str) or not IDENT.match(self.hook):
            raise DescriptionError("%s: an override names its hand-written hook (or the operation it calls)" % where)
        if self.hook == self.name:
            raise DescriptionError("%s: the hook needs a name of its own" % where)
        if self.hook_first and self.returns_value:
            # The base's answer would have nothing to be passed to.
            raise DescriptionError("%s: a hook that runs first cannot be given the answer of an operation "
                                   "that returns a value" % where)

    @property
    def returns_value(self):
        return self.returns.strip() != "void"


class Creator:
    """One static creator of a class's factory: creates the object through the
    object manager, then passes its arguments on to the initialiser."""

    def __init__(self, data, where):
        if not isinstance(data, dict):
            raise DescriptionError("%s: a creator is an object" % where)
        _check_keys(data, ("creator", "initialiser", "params", "doc"), where)
        self.name = data.get("creator", "Create")
        if not isinstance(self.name, str) or not IDENT.match(self.name):
            raise DescriptionError("%s: bad creator name %r" % (where, self.name))
        self.initialiser = data.get("initialiser")
        if self.initialiser is not None and (not isinstance(self.initialiser, str) or not IDENT.match(self.initialiser)):
            raise DescriptionError("%s: bad initialiser name %r" % (where, self.initialiser))
        self.params = data.get("params", "")
        self.args = [name for _, name in split_params(self.params, where + ".params")]
        if self.args and self.initialiser is None:
            raise DescriptionError("%s: a creator's arguments go to an initialiser; name it" % where)
        self.doc = data.get("doc", "")


class Class:
    def __init__(self, schema, data, where):
        _check_keys(data, ("name", "number", "flags", "superclass", "former_names", "size_callback",
                           "factory", "attributes", "operations", "overrides", "members", "destructor_hook", "doc",
                           "interfaces", "fields_first"),
                    where)
        self.schema = schema
        self.name = data.get("name")
        if not self.name or not QUALIFIED.match(self.name) or "::" not in self.name:
            raise DescriptionError("%s: class name must be qualified (Orvo::...), got %r" % (where, self.name))
        self.where = "%s (%s)" % (where, self.name)
        self.namespace, self.short = split_name(self.name)
        self.doc = data.get("doc", "")
        self.flags = _int(data.get("flags", 0), self.where + ".flags")
        self.superclass = data.get("superclass")
        if not self.superclass or not QUALIFIED.match(self.superclass):
            raise DescriptionError("%s: superclass is required" % self.where)
        # Interfaces (classes without a base and without state) that the class also
        # implements, after its superclass; their operations are overridden by
        # accessors (override) or by members.
        self.interfaces = data.get("interfaces", [])
        if not isinstance(self.interfaces, list) or not all(
                isinstance(i, str) and QUALIFIED.match(i) for i in self.interfaces):
            raise DescriptionError("%s: interfaces is a list of qualified class names" % self.where)
        if self.superclass in self.interfaces or len(set(self.interfaces)) != len(self.interfaces):
            raise DescriptionError("%s: an interface is named twice" % self.where)
        self.former_names = data.get("former_names", [])
        if not isinstance(self.former_names, list) or len(self.former_names) > 2:
            raise DescriptionError("%s: former_names holds at most two names" % self.where)
        if self.transient:
            if "number" in data:
                raise DescriptionError("%s: a transient class is numbered by the generator" % self.where)
            self.number = None
        else:
            if "number" not in data:
                raise DescriptionError("%s: a persistent class needs its number" % self.where)
            self.number = _int(data["number"], self.where + ".number")
            if not 0 < self.number < TRANSIENT_BASE:
                raise DescriptionError("%s: class number %d out of range" % (self.where, self.number))
        default_size = not self.abstract
        self.size_callback = bool(data.get("size_callback", default_size))
        if self.abstract and self.size_callback:
            raise DescriptionError("%s: an abstract class has no size callback" % self.where)
        factory = data.get("factory", None if self.abstract else {})
        self.creators = []
        if factory is not None:
            if self.abstract:
                raise DescriptionError("%s: an abstract class has no factory" % self.where)
            # One creator, or a list of them (a factory of several named creators).
            entries = factory if isinstance(factory, list) else [factory]
            if not entries:
                raise DescriptionError("%s: a factory has at least one creator (null: no factory)" % self.where)
            self.creators = [Creator(c, "%s.factory%s" % (self.where, "[%d]" % i if isinstance(factory, list) else ""))
                             for i, c in enumerate(entries)]
            names = [c.name for c in self.creators]
            if len(set(names)) != len(names):
                raise DescriptionError("%s: the factory names a creator twice" % self.where)
        self.attributes = [Attribute(self, a, "%s.attributes[%d]" % (self.where, i))
                           for i, a in enumerate(data.get("attributes", []))]
        self.operations = [Operation(o, "%s.operations[%d]" % (self.where, i))
                           for i, o in enumerate(data.get("operations", []))]
        self.overrides = [Override(self, o, "%s.overrides[%d]" % (self.where, i))
                          for i, o in enumerate(data.get("overrides", []))]
        # A hand-written member the destructor calls (releasing what the object holds
        # outside the object manager, whichever way it goes).
        self.destructor_hook = data.get("destructor_hook")
        if self.destructor_hook is not None and not IDENT.match(str(self.destructor_hook)):
            raise DescriptionError("%s: destructor_hook must name a member" % self.where)
        members = data.get("members", {})
        _check_keys(members, ACCESS, self.where + ".members")
        self.members = {k: list(members.get(k, [])) for k in ACCESS}
        self._check_attributes()
        self._check_member_names()
        # Attributes whose fields are declared before the others (in this order):
        # small fields that fill the tail padding of the superclass, where the
        # attribute order would leave it empty. Only the object's layout changes;
        # the attributes keep their order in the attribute table and in files.
        first = data.get("fields_first", [])
        fields = {a.name: a for a in self.attributes if a.has_field}
        if not isinstance(first, list) or len(set(first)) != len(first) or any(n not in fields for n in first):
            raise DescriptionError("%s: fields_first names attributes of the class that have fields, once each"
                                   % self.where)
        self.fields_first = first

    @property
    def fields(self):
        """The attributes that have a field in the object, in their declaration order."""
        first = [a for n in self.fields_first for a in self.attributes if a.name == n]
        return first + [a for a in self.attributes if a.has_field and a.name not in self.fields_first]

    @property
    def abstract(self):
        return bool(self.flags & ABSTRACT)

    @property
    def transient(self):
        return bool(self.flags & TRANSIENT_CLASS)

    def _check_attributes(self):
        names = set()
        for a in self.attributes:
            if a.name in names:
                raise DescriptionError("%s: attribute %s declared twice" % (self.where, a.name))
            names.add(a.name)
            if self.transient and not a.is_holder and not a.transient:
                raise DescriptionError("%s: attribute %s of a transient class must carry flag 0x1" % (self.where, a.name))
        optional = [a for a in self.attributes if a.optional]
        holders = [a for a in self.attributes if a.is_holder]
        if optional and not holders:
            # Placed after the last attribute that has a field when the description does not place it.
            last = max(i for i, a in enumerate(self.attributes) if not a.optional) if len(optional) < len(self.attributes) else -1
            self.attributes.insert(last + 1, Attribute(self, {"name": OPT_HOLDER_NAME}, self.where + ".holder"))
        if holders and not optional:
            raise DescriptionError("%s: %s without optional attributes" % (self.where, OPT_HOLDER_NAME))
        if holders and self.transient:
            raise DescriptionError("%s: a transient class has no optional attributes" % self.where)
        for kind in (True, False):
            decls = {}
            for a in self.attributes:
                if a.is_holder or a.transient != kind:
                    continue
                if a.decl in decls:
                    raise DescriptionError("%s: attributes %s and %s share declaration index %d"
                                           % (self.where, decls[a.decl], a.name, a.decl))
                decls[a.decl] = a.name

    def _check_member_names(self):
        """Every name the generator declares in the class is used once: accessors,
        abstract operations, overrides and hooks. (Overloads would hide each other
        or the inherited operations.)"""
        seen = {}

        def claim(name, what):
            if name in seen and seen[name] != what:
                raise DescriptionError("%s: %s and %s both take the name %s; rename one (attribute key "
                                       "accessor or names)" % (self.where, seen[name], what, name))
            seen[name] = what

        for a in self.attributes:
            for kind in a.accessor_kinds():
                claim(a.accessor_name(kind), "the %s accessor of %s" % (kind, a.name))
        for o in self.operations:
            claim(o.name, "operation %s" % o.name)
        hooks = {}
        for o in self.overrides:
            claim(o.name, "override %s" % o.name)
        for o in self.overrides:
            if o.hook is None:
                continue
            if o.hook in hooks:
                raise DescriptionError("%s: overrides %s and %s share the hook %s" % (self.where, hooks[o.hook], o.name, o.hook))
            hooks[o.hook] = o.name
            claim(o.hook, "the hook of %s" % o.name)
        if self.destructor_hook:
            claim(self.destructor_hook, "the destructor's hook")
        for c in self.creators:
            if c.initialiser in seen:
                raise DescriptionError("%s: initialiser %s is a generated member" % (self.where, c.initialiser))

    def member_names(self):
        """Names of the operations and accessors the generator declares in the class."""
        names = set()
        for a in self.attributes:
            names.update(a.accessor_name(k) for k in a.accessor_kinds())
        names.update(o.name for o in self.operations)
        names.update(o.name for o in self.overrides)
        names.update(o.hook for o in self.overrides if o.hook)
        if self.destructor_hook:
            names.add(self.destructor_hook)
        return names


class Schema:
    def __init__(self, data, path, subsystem):
        self.path = path
        self.subsystem = subsystem
        where = os.path.relpath(path) if path else "<schema>"
        self.where = where
        _check_keys(data, ("schema", "schema_names", "version", "includes", "classes", "registration_order", "doc"),
                    where)
        self.name = data.get("schema")
        if not self.name or not QUALIFIED.match(self.name):
            raise DescriptionError("%s: 'schema' must be a qualified name" % where)
        self.doc = data.get("doc", "")
        self.schema_names = data.get("schema_names", [])
        if not isinstance(self.schema_names, list) or len(self.schema_names) not in (0, 2):
            raise DescriptionError("%s: schema_names holds none or two names" % where)
        self.version = _int(data.get("version"), where + ".version")
        if self.version < 0:
            raise DescriptionError("%s: negative schema version" % where)
        self.includes = list(data.get("includes", []))
        self.classes = [Class(self, c, "%s.classes[%d]" % (where, i)) for i, c in enumerate(data.get("classes", []))]
        if not self.classes:
            raise DescriptionError("%s: a schema has at least one class" % where)
        # The order in which the classes register at load; by default the class
        # order. A class may register before its superclass.
        order = data.get("registration_order")
        if order is None:
            self.registration_order = list(self.classes)
        else:
            names = [c.name for c in self.classes]
            if not isinstance(order, list) or sorted(order) != sorted(names):
                raise DescriptionError("%s: registration_order lists every class of the schema once" % where)
            self.registration_order = [self.class_named(n) for n in order]
        if path is not None:
            expected = schema_stem(self.name) + ".json"
            if os.path.basename(path) != expected:
                raise DescriptionError("%s: the description of %s is named %s" % (where, self.name, expected))
        self.stem = schema_stem(self.name)
        # Where the description lives, as the generated files name it.
        self.source = "%s/schema/%s.json" % (subsystem, self.stem)
        number_schema(self)

    def class_named(self, name):
        for c in self.classes:
            if c.name == name:
                return c
        return None


def number_schema(schema):
    """Assigns every attribute and transient class its number and refuses duplicates."""
    transient = TRANSIENT_BASE
    for c in schema.classes:
        for a in sorted((a for a in c.attributes if a.transient and not a.is_holder), key=lambda a: a.decl):
            if a.fixed_number is not None:
                a.number = a.fixed_number
                continue
            a.number = transient
            transient += 1
    for c in schema.classes:
        if c.transient:
            c.number = transient
            transient += 1
    for c in schema.classes:
        for a in c.attributes:
            if a.is_holder:
                a.number = OPT_HOLDER_BASE + c.number
            elif not a.transient:
                a.number = c.number + a.decl
                if a.number >= TRANSIENT_BASE:
                    raise DescriptionError("%s: attribute %s number out of range" % (c.where, a.name))
    used = {}
    names = set()
    for c in schema.classes:
        if c.name in names:
            raise DescriptionError("%s: class %s described twice" % (schema.where, c.name))
        names.add(c.name)
        for owner, number in [(c.name, c.number)] + [("%s::%s" % (c.name, a.name), a.number) for a in c.attributes]:
            if number in used:
                raise DescriptionError("%s: number 0x%X of %s is already used by %s"
                                       % (schema.where, number, owner, used[number]))
            used[number] = owner


def check_inherited_names(schemas):
    """Refuses an accessor that would hide an operation or accessor that a class
    inherits from a class described in these schemas, unless the attribute says
    that its accessors override. (Operations of host classes are checked by the
    compiler: the generated headers make hiding a virtual operation an error.)"""
    classes = {c.name: c for s in schemas for c in s.classes}
    for s in schemas:
        for c in s.classes:
            inherited = {}
            seen = set()
            base = classes.get(c.superclass)
            while base is not None and base.name not in seen:
                seen.add(base.name)
                for name in base.member_names():
                    inherited.setdefault(name, base.name)
                base = classes.get(base.superclass)
            for a in c.attributes:
                if a.override:
                    continue
                for kind in a.accessor_kinds():
                    name = a.accessor_name(kind)
                    if name in inherited:
                        raise DescriptionError("%s: accessor %s of %s hides %s::%s; rename it (accessor or names) "
                                               "or let it override (override, value_class)"
                                               % (c.where, name, a.name, inherited[name], name))


def load_schema(path, subsystem):
    with open(path, encoding="utf-8") as f:
        try:
            data = json.load(f)
        except json.JSONDecodeError as e:
            raise DescriptionError("%s: not valid JSON: %s" % (path, e))
    return Schema(data, path, subsystem)


def order_schemas(schemas):
    """Registration order within a subsystem: by qualified name, except that a schema
    whose class derives from a class of another schema of the same list comes after it."""
    by_name = sorted(schemas, key=lambda s: s.name)
    owner = {}
    for s in by_name:
        for c in s.classes:
            owner[c.name] = s
    done, order, visiting = set(), [], set()

    def visit(s):
        if s.name in done:
            return
        if s.name in visiting:
            raise DescriptionError("%s: schemas derive from each other in a cycle" % s.where)
        visiting.add(s.name)
        for c in s.classes:
            dep = owner.get(c.superclass)
            if dep is not None and dep is not s:
                visit(dep)
        visiting.discard(s.name)
        done.add(s.name)
        order.append(s)

    for s in by_name:
        visit(s)
    return order
