"""Numbering, checking and emission rules of the class-description generator."""

import copy
import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit  # noqa: E402
import gen  # noqa: E402
import model  # noqa: E402

# The frame schema's shape: two transient classes, eleven transient attributes
# declared in an order that differs from field order.
FRAMES = {
    "schema": "Orvo::Test::Frames",
    "version": 0,
    "classes": [
        {"name": "Orvo::Test::Data", "flags": "0x1200", "superclass": "Orvo::OM::SubObject",
         "attributes": [
             {"name": "m_lengths", "decl": 4, "type": "double", "length": 2, "flags": "0x1"},
             {"name": "m_left", "decl": 1, "type": "subobject", "flags": "0x10001"},
             {"name": "m_center", "decl": 2, "type": "subobject", "flags": "0x10001"},
             {"name": "m_right", "decl": 3, "type": "subobject", "flags": "0x10001"},
             {"name": "m_items", "decl": 5, "type": "subobject", "length": "variable", "flags": "0x10201"},
             {"name": "m_orientation", "decl": 6, "type": "tag", "flags": "0x404001"},
             {"name": "m_done", "decl": 7, "type": "logical", "flags": "0x1"}]},
        {"name": "Orvo::Test::Placement", "flags": "0x1200", "superclass": "Orvo::OM::SubObject",
         "attributes": [
             {"name": "m_parameter", "decl": 1, "type": "double", "flags": "0x1"},
             {"name": "m_position", "decl": 2, "type": "double", "length": 3, "flags": "0x1"},
             {"name": "m_tangent", "decl": 3, "type": "double", "length": 3, "flags": "0x1"},
             {"name": "m_normal", "decl": 4, "type": "double", "length": 3, "flags": "0x1"}]},
    ],
}

POINTS = {
    "schema": "Orvo::Test::Points",
    "version": 2,
    "classes": [
        {"name": "Orvo::Test::Base", "number": 100, "flags": "0x201", "superclass": "Orvo::OM::SubObject",
         "operations": [{"name": "evaluate", "returns": "int", "params": "double value", "const": True}]},
        {"name": "Orvo::Test::Solution", "number": 200, "flags": "0x200", "superclass": "Orvo::Test::Base",
         "former_names": ["Solution"],
         "attributes": [
             {"name": "m_coords", "decl": 2, "type": "double", "length": 3, "unit": "length"},
             {"name": "m_curve", "decl": 1, "type": "tag", "flags": "0x41404000", "targets": ["Orvo::Curve"]},
             {"name": "m_extend", "decl": 1, "type": "logical", "flags": "0x1"},
             {"name": "m_object", "decl": 3, "type": "tag", "flags": "0x4540c000", "optional": True}]},
    ],
}


def schema(data, subsystem="core"):
    return model.Schema(copy.deepcopy(data), None, subsystem)


def numbers(s):
    return {(c.short, a.name): a.number for c in s.classes for a in c.attributes}


class Numbering(unittest.TestCase):
    def test_transient_attributes_first_then_transient_classes(self):
        s = schema(FRAMES)
        n = numbers(s)
        self.assertEqual(n[("Data", "m_left")], 0x80000000)
        self.assertEqual(n[("Data", "m_right")], 0x80000002)
        self.assertEqual(n[("Data", "m_lengths")], 0x80000003)
        self.assertEqual(n[("Data", "m_done")], 0x80000006)
        self.assertEqual(n[("Placement", "m_parameter")], 0x80000007)
        self.assertEqual(n[("Placement", "m_normal")], 0x8000000A)
        self.assertEqual([c.number for c in s.classes], [0x8000000B, 0x8000000C])

    def test_a_transient_attribute_numbered_by_hand_keeps_its_number_outside_the_sequence(self):
        data = copy.deepcopy(FRAMES)
        data["classes"][0]["attributes"][1]["number"] = 402  # m_left, decl 1
        n = numbers(schema(data))
        self.assertEqual(n[("Data", "m_left")], 402)
        self.assertEqual(n[("Data", "m_center")], 0x80000000)
        self.assertEqual(n[("Placement", "m_normal")], 0x80000009)
        for bad in ({"number": 0}, {"number": 402, "flags": "0x0"}):
            changed = copy.deepcopy(POINTS)
            changed["classes"][1]["attributes"][1].update(bad)
            if "flags" not in bad:
                changed["classes"][1]["attributes"][1]["flags"] = "0x1"
                changed["classes"][1]["attributes"][1]["decl"] = 5
            with self.assertRaises(model.DescriptionError):
                schema(changed)

    def test_optional_transient_attributes_take_their_place_in_the_transient_sequence(self):
        data = copy.deepcopy(POINTS)
        data["classes"][1]["attributes"].append(
            {"name": "m_watch", "decl": 2, "type": "logical", "flags": "0x8001", "optional": True})
        s = schema(data)
        n = numbers(s)
        self.assertEqual(n[("Solution", "m_extend")], 0x80000000)
        self.assertEqual(n[("Solution", "m_watch")], 0x80000001)
        self.assertEqual(n[("Solution", "om_opt_att_values")], 0xC0000000 + 200)

    def test_persistent_attributes_count_from_their_class_and_the_holder_is_added(self):
        s = schema(POINTS)
        solution = s.classes[1]
        n = numbers(s)
        self.assertEqual(n[("Solution", "m_curve")], 201)
        self.assertEqual(n[("Solution", "m_coords")], 202)
        self.assertEqual(n[("Solution", "m_object")], 203)
        self.assertEqual(n[("Solution", "m_extend")], 0x80000000)
        holder = [a for a in solution.attributes if a.is_holder]
        self.assertEqual(len(holder), 1)
        self.assertEqual(holder[0].number, 0xC0000000 + 200)
        self.assertEqual(holder[0].targets, ["Orvo::OM::OptAttValue"])
        # placed after the last attribute that has a field
        self.assertEqual([a.name for a in solution.attributes][-2:], ["om_opt_att_values", "m_object"])

    def test_duplicates_and_inconsistencies_are_refused(self):
        cases = {
            "same decl": lambda d: d["classes"][1]["attributes"][0].update(decl=1),
            "attribute meets a class number": lambda d: d["classes"][0].update(number=202),
            "transient class numbered by hand": lambda d: d["classes"].append(
                {"name": "Orvo::Test::T", "number": 5, "flags": "0x1000", "superclass": "Orvo::OM::Object"}),
            "class described twice": lambda d: d["classes"].append(copy.deepcopy(d["classes"][1])),
            "abstract with size callback": lambda d: d["classes"][0].update(size_callback=True),
            "variable without flag": lambda d: d["classes"][1]["attributes"][0].update(length="variable"),
            "unknown key": lambda d: d["classes"][1].update(colour="red"),
            "unknown type": lambda d: d["classes"][1]["attributes"][0].update(type="float"),
            "one schema name": lambda d: d.update(schema_names=["ONE"]),
        }
        for what, change in cases.items():
            with self.subTest(what):
                data = copy.deepcopy(POINTS)
                change(data)
                with self.assertRaises(model.DescriptionError):
                    schema(data)

    def test_registration_order_puts_base_schemas_first(self):
        base = copy.deepcopy(POINTS)
        base["schema"] = "Orvo::Zeta"
        derived = {"schema": "Orvo::Alpha", "version": 1, "classes": [
            {"name": "Orvo::Alpha", "number": 100, "superclass": "Orvo::Test::Solution"}]}
        other = {"schema": "Orvo::Beta", "version": 1, "classes": [
            {"name": "Orvo::Beta", "number": 100, "superclass": "Orvo::OM::TaggedObject"}]}
        order = model.order_schemas([schema(derived), schema(other), schema(base)])
        self.assertEqual([s.name for s in order], ["Orvo::Zeta", "Orvo::Alpha", "Orvo::Beta"])


    def test_classes_may_register_before_their_superclass(self):
        data = copy.deepcopy(POINTS)
        data["registration_order"] = ["Orvo::Test::Solution", "Orvo::Test::Base"]
        text = emit.emit_source(schema(data))
        body = text[text.index("void FIGUR_register_schema_"):]
        self.assertLess(body.index("holderSolution"), body.index("holderBase"))
        # declarations keep the class order: the superclass first
        header = emit.emit_header(schema(data))
        self.assertLess(header.index("class Base "), header.index("class Solution "))
        for bad in (["Orvo::Test::Solution"], ["Orvo::Test::Solution", "Orvo::Test::Solution"], "Orvo::Test::Base"):
            data["registration_order"] = bad
            with self.assertRaises(model.DescriptionError):
                schema(data)


class Emission(unittest.TestCase):
    def test_registrant_arguments(self):
        s = schema(POINTS)
        text = emit.emit_source(s)
        # abstract base: no attributes (count 0, null table), no size callback
        self.assertIn('"Orvo::Test::Base", 0, nullptr, &BaseClassId, 100u, 0x201u,\n'
                      '            0, nullptr, "Orvo::OM::SubObject",', text)
        self.assertIn("&Base::CreateBaseCallback, nullptr, nullptr, nullptr);", text)
        self.assertIn("&Solution::CreateSolutionCallback, &Solution::SizeOfSolutionCallback, nullptr, nullptr);", text)
        # optional attribute: no field; the unit property carries the length code
        self.assertIn("203u, 0u, Orvo::OM::kOptionalFieldOffset, 0x4540C000u", text)
        self.assertIn("{{0x889u, 0u, 0u, 0u}}", text)
        self.assertNotIn("class BaseFactory", emit.emit_header(s))

    def test_an_int_range_goes_to_the_table_and_other_ranges_are_refused(self):
        data = copy.deepcopy(POINTS)
        data["classes"][1]["attributes"].append({"name": "m_mode", "decl": 4, "type": "int", "range": [0, 2]})
        text = emit.emit_source(schema(data))
        self.assertIn("static std::int32_t m_modeRange[] = {0, 2};", text)
        self.assertIn("/* dims, default, targets, range, units, - */ nullptr, nullptr, nullptr, m_modeRange,", text)
        for what, bad in {"a double": {"type": "double", "range": [0, 2]},
                          "lowest above highest": {"type": "int", "range": [3, 2]},
                          "one bound": {"type": "int", "range": [3]}}.items():
            with self.subTest(what):
                data = copy.deepcopy(POINTS)
                data["classes"][1]["attributes"].append(dict(name="m_mode", decl=4, **bad))
                with self.assertRaises(model.DescriptionError):
                    schema(data)

    def test_abstract_stub_raises_580203_with_its_message(self):
        text = emit.emit_source(schema(POINTS))
        self.assertIn("int Base::evaluate(double value) const {", text)
        self.assertIn("Orvo::Error::kAbstractMethodCode", text)
        self.assertIn('"Attempt to invoke abstract method Base::evaluate on &%p of class %s"', text)

    def test_destructor_hook_is_declared_and_called(self):
        data = copy.deepcopy(FRAMES)
        data["classes"][0]["destructor_hook"] = "ReleaseData"
        s = schema(data)
        self.assertIn("Data::~Data() { ReleaseData(); }", emit.emit_source(s))
        self.assertIn("Placement::~Placement() = default;", emit.emit_source(s))
        self.assertIn("    void ReleaseData() noexcept;", emit.emit_header(s))
        data["classes"][0]["destructor_hook"] = "GetDone"  # an accessor's name
        with self.assertRaises(model.DescriptionError):
            schema(data)
        data["classes"][0]["destructor_hook"] = "not a name"
        with self.assertRaises(model.DescriptionError):
            schema(data)

    def test_fields_first_moves_fields_and_keeps_the_attribute_table(self):
        data = copy.deepcopy(POINTS)
        data["classes"][1]["fields_first"] = ["m_extend", "m_curve"]
        s = schema(data)
        header = emit.emit_header(s)
        fields = header[header.index("// The object manager's storage"):]
        self.assertLess(fields.index("bool m_extend;"), fields.index("tag_t m_curve;"))
        self.assertLess(fields.index("tag_t m_curve;"), fields.index("double m_coords[3];"))
        self.assertEqual(numbers(s), numbers(schema(POINTS)))
        self.assertEqual(emit.emit_source(s), emit.emit_source(schema(POINTS)))
        for bad in (["m_object"], ["m_none"], ["m_curve", "m_curve"], "m_curve"):  # optional, unknown, twice, no list
            with self.subTest(bad=bad):
                data["classes"][1]["fields_first"] = bad
                with self.assertRaises(model.DescriptionError):
                    schema(data)

    def test_interfaces_follow_the_superclass(self):
        data = copy.deepcopy(POINTS)
        data["classes"][1]["interfaces"] = ["Orvo::Test::IFirst", "Orvo::Test::ISecond"]
        self.assertIn("class Solution : public Orvo::Test::Base, public Orvo::Test::IFirst, public Orvo::Test::ISecond {",
                      emit.emit_header(schema(data)))
        for bad in (["Orvo::Test::IFirst", "Orvo::Test::IFirst"], ["Orvo::Test::Base"], "Orvo::Test::IFirst",
                    ["not a name"]):
            with self.subTest(bad=bad):
                data["classes"][1]["interfaces"] = bad
                with self.assertRaises(model.DescriptionError):
                    schema(data)

    def test_accessors_check_indices_log_and_append(self):
        text = emit.emit_source(schema(FRAMES))
        self.assertIn("if (index < 0 || index >= 2) Orvo::OM::ThrowIndexOutOfRange(index, 0, 2);", text)
        self.assertIn("if ((GetOmFlags() & Orvo::OM::kOmFlagLogged) == 0) Orvo::OM::OM__log(this);", text)
        self.assertIn("Orvo::OM::SetOrAppendElem(this, m_itemsAttId, index, [&] { "
                      "Orvo::OM::PointerVla::SetSubObjectPointerValue(this, m_itemsAttId, index, value); });", text)
        self.assertIn("Orvo::OM::SetReferencedObject(this, m_orientationAttId, value);", text)
        self.assertIn("Orvo::OM::SetReferencedSubObject(this, m_leftAttId, value);", text)


    def test_setters_can_be_less_visible_than_getters(self):
        data = copy.deepcopy(FRAMES)
        data["classes"][0]["attributes"][1]["setter_access"] = "private"
        text = emit.emit_header(schema(data))
        public = text[text.index("class Data"):text.index(" protected:")]
        private = text[text.index(" private:"):text.index("class Placement :")]
        self.assertIn("Orvo::OM::Object* GetLeft() const;", public)
        self.assertNotIn("SetLeft(", public)
        self.assertIn("void SetLeft(Orvo::OM::Object* value);", private)
        with self.assertRaises(model.DescriptionError):
            data["classes"][0]["attributes"][1]["setter_access"] = "hidden"
            schema(data)


# A definition family in the shape of the smart-object schemas: an entity whose
# definition attribute overrides the base's GetParms/SetParms, definitions with
# parents, factories with arguments and overridden operations.
FAMILY = {
    "schema": "Orvo::Test::Family",
    "version": 1,
    "classes": [
        {"name": "Orvo::Test::Parms", "number": 100, "flags": "0x201", "superclass": "Orvo::SO_parms",
         "operations": [{"name": "evaluate", "returns": "int", "params": "double* value"}]},
        {"name": "Orvo::Test::Entity", "number": 200, "superclass": "Orvo::SO",
         "factory": [{"creator": "point_locator", "initialiser": "init_point_locator",
                      "params": "tag_t point, Orvo::OM::Object* owner"},
                     {"creator": "New", "initialiser": "InitNew", "params": "tag_t curve, short quadrant = 1"}],
         "attributes": [
             {"name": "parms", "decl": 1, "type": "subobject", "flags": "0x10000", "targets": ["Orvo::Test::Parms"],
              "value_class": "Orvo::SO_parms", "override": True}],
         "overrides": [
             {"name": "get_navigator_substructure", "params": "void* folder",
              "hook": "implement_get_navigator_substructure"},
             {"name": "prepare_for_xfer", "params": "void* traversal, void* transfer",
              "hook": "implement_prepare_for_xfer", "hook_first": True},
             {"name": "update", "returns": "int", "params": "int mode", "hook": "implement_update"},
             {"name": "destroy", "calls": "cascade_destroy"}]},
        {"name": "Orvo::Test::Between", "number": 300, "flags": "0x200", "superclass": "Orvo::Test::Parms",
         "attributes": [
             {"name": "point_1", "decl": 1, "type": "tag", "flags": "0x4000", "parent": True},
             {"name": "points", "decl": 2, "type": "tag", "length": "variable", "flags": "0x4200", "parent": True,
              "two_way": True, "names": {"set_elem": "SetNthPoint", "get_length": "GetNumberOfPoints"}},
             {"name": "ends", "decl": 3, "type": "tag", "length": 2, "flags": "0x4000", "parent": True},
             {"name": "weight", "decl": 4, "type": "double"},
             {"name": "holder", "decl": 5, "type": "subobject", "flags": "0x10000", "parent": True}]},
    ],
}


class Generation(unittest.TestCase):
    def test_headers_are_included_by_family_and_errors_name_the_registrant(self):
        text = emit.emit_source(schema(FAMILY, "points"))
        self.assertIn('#include "points/Test_Family.h"', text)
        self.assertIn('kSourceFile = "Test_Family_SchemaRegistrant";', text)
        self.assertIn("ERROR_raise(kSourceFile, __LINE__, Orvo::Error::kAbstractMethodCode,", text)
        self.assertIn('"Attempt to invoke abstract method Parms::evaluate on &%p of class %s"', text)
        self.assertIn('#include "core/figur_register_schemas.h"', emit.emit_library_registration(["core"]))

    def test_creators_pass_their_arguments_to_the_initialiser(self):
        s = schema(FAMILY)
        header, source = emit.emit_header(s), emit.emit_source(s)
        self.assertIn("static Entity* point_locator(tag_t point, Orvo::OM::Object* owner);", header)
        self.assertIn("static Entity* New(tag_t curve, short quadrant = 1);", header)
        # the default stays in the declaration only
        self.assertIn("Entity* EntityFactory::New(tag_t curve, short quadrant) {", source)
        self.assertIn("object->init_point_locator(point, owner);", source)
        self.assertIn("object->InitNew(curve, quadrant);", source)
        # what the initialiser made goes with the object it refused
        new = source[source.index("Entity* EntityFactory::New(tag_t curve, short quadrant) {"):]
        new = new[:new.index("\n}\n")]
        self.assertLess(new.index("const OM_undo_mark_t mark = OM_set_undo_mark();"), new.index("CreateObject("))
        self.assertIn("    } catch (...) {\n", new)
        self.assertIn("        OM_rollback_to_mark(mark);\n        throw;", new)
        self.assertIn("OM_discard_undo_mark(mark);\n    return object;", new)

    def test_overrides_call_base_and_hook_in_the_described_order(self):
        s = schema(FAMILY)
        header, source = emit.emit_header(s), emit.emit_source(s)
        self.assertIn("void get_navigator_substructure(void* folder) override;", header)
        protected = header[header.index("class Entity :"):]
        protected = protected[protected.index(" protected:"):protected.index(" private:")]
        self.assertIn("void implement_get_navigator_substructure(void* folder);", protected)
        self.assertIn("int implement_update(int mode, int baseResult);", protected)
        self.assertIn("void Entity::get_navigator_substructure(void* folder) {\n"
                      "    Orvo::SO::get_navigator_substructure(folder);\n"
                      "    implement_get_navigator_substructure(folder);\n}", source)
        self.assertIn("void Entity::prepare_for_xfer(void* traversal, void* transfer) {\n"
                      "    implement_prepare_for_xfer(traversal, transfer);\n"
                      "    Orvo::SO::prepare_for_xfer(traversal, transfer);\n}", source)
        self.assertIn("int Entity::update(int mode) {\n    int baseResult = Orvo::SO::update(mode);\n"
                      "    return implement_update(mode, baseResult);\n}", source)
        self.assertIn("void Entity::destroy() {\n    cascade_destroy();\n}", source)

    def test_abstract_operations_of_a_host_base_are_marked_override(self):
        data = copy.deepcopy(FAMILY)
        data["classes"][0]["operations"].append(
            {"name": "GetParms", "returns": "Orvo::SO_parms*", "const": True, "override": True})
        header = emit.emit_header(schema(data))
        self.assertIn("    virtual int evaluate(double* value);", header)
        self.assertIn("    Orvo::SO_parms* GetParms() const override;", header)
        self.assertNotIn("virtual Orvo::SO_parms* GetParms", header)

    def test_the_error_source_is_named_only_where_a_body_raises(self):
        self.assertIn("kSourceFile", emit.emit_source(schema(FAMILY)))
        data = copy.deepcopy(FAMILY)
        del data["classes"][0]["operations"]
        self.assertNotIn("kSourceFile", emit.emit_source(schema(data)))

    def test_parents_are_declared_when_the_class_registers(self):
        source = emit.emit_source(schema(FAMILY))
        self.assertIn('#include "docu/so.h"', source)
        holder = source[source.index("BetweenRegistrantHolder::BetweenRegistrantHolder()"):]
        holder = holder[:holder.index("\n}\n")]
        # after the registrant has bound the identifiers
        self.assertLess(holder.index("new (memory) Orvo::OM::ClassRegistrant"),
                        holder.index("SO_declare_parent_attribute"))
        self.assertIn("SO_declare_parent_attribute(BetweenClassId, &Between::point_1AttId, false);", holder)
        self.assertIn("SO_declare_parent_attribute(BetweenClassId, &Between::pointsAttId, true);", holder)
        self.assertIn("SO_declare_parent_attribute(BetweenClassId, &Between::endsAttId, true);", holder)
        self.assertIn("SO_declare_parent_attribute(BetweenClassId, &Between::holderAttId, false);", holder)
        self.assertNotIn("weightAttId, ", holder[holder.index("SO_declare"):])
        self.assertNotIn("docu/so.h", emit.emit_source(schema(POINTS)))

    def test_accessor_names_overrides_and_two_way_setters(self):
        s = schema(FAMILY)
        header, source = emit.emit_header(s), emit.emit_source(s)
        self.assertIn("Orvo::SO_parms* GetParms() const override;", header)
        self.assertIn("void SetParms(Orvo::SO_parms* value) override;", header)
        self.assertIn("return static_cast<Orvo::SO_parms*>(OM_ask_subobject(this, parmsAttId));", source)
        self.assertIn("int GetNumberOfPoints() const;", header)
        self.assertIn("void SetNthPoint(int index, tag_t value);", header)
        self.assertIn("tag_t GetPointsElem(int index) const;", header)
        self.assertIn("Orvo::OM::TagVla::SetTwoWayTagValue(this, pointsAttId, index, value);", source)
        # an accessor that would hide an inherited member is a compile error; one that overrides is not probed
        self.assertIn("static_assert(NoSetNthPoint<Orvo::Test::Parms>, ", source)
        self.assertIn("static_assert(NoGetWeight<Orvo::Test::Parms>, ", source)
        self.assertNotIn("NoGetParms<", source)

    def test_new_keys_refuse_what_they_cannot_express(self):
        def entity(d):
            return d["classes"][1]

        def between(d):
            return d["classes"][2]

        cases = {
            "parent that is not a reference": lambda d: between(d)["attributes"][3].update(parent=True),
            "parent without flag 0x4000": lambda d: between(d)["attributes"][0].update(flags="0x0"),
            "parent sub-objects not owned": lambda d: between(d)["attributes"][4].update(flags="0x0"),
            "two-way single tag": lambda d: between(d)["attributes"][0].update(two_way=True),
            "unnamed creator argument": lambda d: entity(d)["factory"][0].update(params="tag_t, int n"),
            "creator arguments without initialiser": lambda d: entity(d)["factory"][1].pop("initialiser"),
            "creator named twice": lambda d: entity(d)["factory"][1].update(creator="point_locator"),
            "override without hook": lambda d: entity(d)["overrides"][0].pop("hook"),
            "hook first with an answer": lambda d: entity(d)["overrides"][2].update(hook_first=True),
            "hook with a base call and calls": lambda d: entity(d)["overrides"][3].update(hook="h"),
            "two overrides share a hook": lambda d: entity(d)["overrides"][1].update(
                hook="implement_get_navigator_substructure"),
            "accessor named like an override": lambda d: entity(d)["attributes"][0].update(names={"get": "update"}),
            "inherited operation hidden": lambda d: between(d)["attributes"][3].update(names={"set": "evaluate"}),
            "names of a kind the form lacks": lambda d: between(d)["attributes"][0].update(names={"set_elem": "S"}),
            "override of an array": lambda d: between(d)["attributes"][2].update(override=True),
            "value_class on a tag": lambda d: between(d)["attributes"][0].update(value_class="Orvo::X"),
        }
        for what, change in cases.items():
            with self.subTest(what):
                data = copy.deepcopy(FAMILY)
                change(data)
                with self.assertRaises(model.DescriptionError):
                    model.check_inherited_names([schema(data)])

    def test_parameter_lists_are_split_at_top_level_commas(self):
        self.assertEqual(model.split_params("const std::map<int, int>& m, double p[3], int n = f(1, 2)", "x"),
                         [("const std::map<int, int>& m", "m"), ("double p[3]", "p"), ("int n = f(1, 2)", "n")])
        self.assertEqual(model.split_params("", "x"), [])
        self.assertEqual(model.split_params("void", "x"), [])


class CheckMode(unittest.TestCase):
    def run_gen(self, *args):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            rc = gen.main(list(args))
        return rc, err.getvalue()

    def test_check_catches_edited_missing_and_left_over_files(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "core", "schema"))
            with open(os.path.join(root, "core", "schema", "Test_Points.json"), "w") as f:
                json.dump(POINTS, f)
            self.assertEqual(self.run_gen("--root", root)[0], 0)
            self.assertEqual(self.run_gen("--check", "--root", root)[0], 0)
            source = os.path.join(root, "core", "drv", "Test_Points_SchemaRegistrant.cpp")
            with open(source, "a") as f:
                f.write("// edited\n")
            rc, err = self.run_gen("--check", "--root", root)
            self.assertEqual(rc, 1)
            self.assertIn("out of date: core/drv/Test_Points_SchemaRegistrant.cpp", err)
            os.remove(source)
            rc, err = self.run_gen("--check", "--root", root)
            self.assertIn("missing: core/drv/Test_Points_SchemaRegistrant.cpp", err)
            self.run_gen("--root", root)
            os.remove(os.path.join(root, "core", "schema", "Test_Points.json"))
            rc, err = self.run_gen("--check", "--root", root)
            self.assertEqual(rc, 1)
            self.assertIn("left over: core/drv/include/core/Test_Points.h", err)

    def test_bad_description_fails_with_its_file_named(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "core", "schema"))
            bad = copy.deepcopy(POINTS)
            bad["classes"][1]["attributes"][0]["decl"] = 1
            with open(os.path.join(root, "core", "schema", "Test_Points.json"), "w") as f:
                json.dump(bad, f)
            rc, err = self.run_gen("--check", "--root", root)
            self.assertEqual(rc, 2)
            self.assertIn("Test_Points.json", err)
            self.assertIn("share declaration index 1", err)


if __name__ == "__main__":
    unittest.main()
