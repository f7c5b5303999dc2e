"""Rules of the automation-class descriptions: export numbering, signatures,
checking and the shape of the generated glue."""

import json
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import automation  # noqa: E402
import automation_model  # noqa: E402
from model import DescriptionError  # noqa: E402

ZWMATH = {"file": "zwmath", "kind": "structs", "structs": [
    {"name": "Point3d", "size": 24, "ctype": "Orvo::Math::Point3", "includes": ["numera/types.h"],
     "fields": [["X", 0], ["Y", 8], ["Z", 16]]}]}

ARC = {"file": "Arc", "superclass": "Conic", "prefix": "ARC", "constant": "0x0EAE6B32", "depends": ["zwmath"],
       "methods": [
           {"call": "get", "name": "Radius", "c_name": "get_radius",
            "result": {"name": "radius", "type": "double"}, "print": {"name": "radius"}},
           {"call": "set", "name": "Radius", "c_name": "set_radius_property",
            "in": [{"name": "radius", "type": "double"}]},
           {"name": "SetParameters", "c_name": "set_parameters_and_matrix",
            "in": [{"name": "radius", "type": "double"},
                   {"name": "center", "type": "struct", "struct": "Point3d"},
                   {"name": "startAngle", "type": "double", "attribute": 2},
                   {"name": "matrix", "type": "tag", "class": "QVMatrix", "refuse": 660001}]},
           {"name": "SetParameters", "c_name": "set_parameters",
            "in": [{"name": "radius", "type": "double"}]},
           {"name": "GetAngles", "c_name": "get_angles",
            "out": [{"name": "startAngle", "type": "double"}]}]}


def load(*descriptions):
    """The files of the descriptions, read from a scratch subsystem."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "automation", "classes"))
        for d in descriptions:
            with open(os.path.join(root, "automation", "classes", d["file"] + ".json"), "w") as f:
                json.dump(d, f)
        return automation_model.load_all(root, ["automation"])["automation"]


class Numbering(unittest.TestCase):
    def test_shared_journal_names_are_numbered_by_declared_place(self):
        arc = [f for f in load(ZWMATH, ARC) if f.name == "Arc"][0]
        exports = [m.export() for m in arc.methods]
        # A getter and a setter of one property share no name; overloads do.
        self.assertEqual(exports, ["XJA_ARC_get_radius", "XJA_ARC_set_radius_property",
                                   "X2JA_ARC_set_parameters_and_matrix", "X3JA_ARC_set_parameters",
                                   "XJA_ARC_get_angles"])
        self.assertEqual(arc.methods[2].signature(),
                         "in radius double,in center struct Point3d,in startAngle double,in matrix tag QVMatrix")
        self.assertEqual(arc.methods[4].signature(), "out startAngle double")

    def test_generated_glue(self):
        arc = [f for f in load(ZWMATH, ARC) if f.name == "Arc"][0]
        source = automation.emit_source(arc)
        self.assertIn('SCRIPTOR_in_double(&c_startAngle, "startAngle", 2);', source)
        self.assertIn("int X2JA_ARC_set_parameters_and_matrix(tag_t object, double radius, "
                      "const Orvo::Math::Point3* center, double startAngle, tag_t matrix)", source)
        self.assertIn('FileInitializer::Initialize("zwmath");', source)
        self.assertIn('SCRIPTOR_test_print_double_prop("GetRadius", tag, JAX_ARC_get_radius, "radius");', source)
        self.assertIn("s_initialised = 0;", source)  # terminate clears the flag
        # The object and the tag input are checked before the implementation runs
        # under its undo mark; the unjournalled object checks the arguments.
        wrapper = source[source.index("int JA_ARC_set_parameters_and_matrix("):]
        wrapper = wrapper[:wrapper.index("\n}\n")]
        self.assertLess(wrapper.index("SCRIPTOR_end_of_arguments();"),
                        wrapper.index('JA__check_class(object, "Arc", JA_ERR_GENERAL);'))
        self.assertLess(wrapper.index('JA__check_class(c_matrix, "QVMatrix", 660001);'),
                        wrapper.index("code = Orvo::Core::RunUndoableCode([&] { return JAX_ARC_set_parameters_and_matrix("))
        self.assertIn('JA__check_class(matrix, "QVMatrix", 660001);', source)
        # The interface and its constant are in the declarations the families below
        # the automation layer see; the implementations and wrappers only in the full header.
        interface = automation.emit_interface_header(arc)
        self.assertIn("inline constexpr unsigned int kArcInterfaceConstant = 0x0EAE6B32u;", interface)
        self.assertIn("virtual int SetParameters(tag_t object, double radius) = 0;", interface)
        self.assertNotIn("JAX_ARC_set_parameters", interface)
        header = automation.emit_header(arc)
        self.assertIn('#include "automation/ja_arc_interface.h"', header)
        self.assertIn("int JAX_ARC_set_parameters(tag_t object, double radius);", header)

    def test_the_older_builds_methods_and_numbers(self):
        # The older build has the getter and the second overload only: its exports
        # are numbered among its own methods (a lone "SetParameters" has no number),
        # one under another name; the rest of the file is the current build's.
        d = json.loads(json.dumps(ARC))
        d["older"] = {"methods": [0, 3], "names": {"3": "set_params"}, "superclass": "Curve"}
        arc = [f for f in load(ZWMATH, d) if f.name == "Arc"][0]
        self.assertEqual([e.export() for e in arc.older.exports], ["XJA_ARC_get_radius", "XJA_ARC_set_params"])
        source = automation.emit_source(arc)
        self.assertIn("#ifndef FIGUR_OLDER_BUILD\nint X3JA_ARC_set_parameters(", source)
        older = source.split("#ifdef FIGUR_OLDER_BUILD\n// The older build's own exports.\n", 1)[1]
        older = older[:older.index("#endif")]
        self.assertIn("int XJA_ARC_set_params(tag_t object, double radius)\n{\n    try {\n"
                      "        return JA_ARC_set_parameters(object, radius);", older)
        self.assertNotIn("X3JA_ARC_set_parameters", older)
        # An export both libraries have alike is written once, for both.
        self.assertEqual(source.count("int XJA_ARC_get_radius("), 1)
        self.assertNotIn("#ifndef FIGUR_OLDER_BUILD\nint XJA_ARC_get_radius(", source)
        self.assertIn('#ifndef FIGUR_OLDER_BUILD\nReplayTable s_replay("Arc", kMethods, 5);\n'
                      '#else\nReplayTable s_replay("Arc", kMethods, 2);\n#endif\n', source)
        self.assertIn('SCRIPTOR_create_class("Arc", "Conic");\n#else\n    s_types.self = '
                      'SCRIPTOR_create_class("Arc", "Curve");', source)
        # The header, which never names the build, declares the current exports.
        self.assertNotIn("FIGUR_OLDER_BUILD", automation.emit_header(arc))
        # A file the older build does not have is empty there; one that is the same
        # in both builds does not name the older build at all.
        d["older"] = {"absent": True}
        arc = [f for f in load(ZWMATH, d) if f.name == "Arc"][0]
        source = automation.emit_source(arc)
        self.assertLess(source.index("#ifndef FIGUR_OLDER_BUILD"), source.index("namespace {"))
        self.assertTrue(source.endswith("#endif  // FIGUR_OLDER_BUILD\n"))
        d["older"] = {}
        arc = [f for f in load(ZWMATH, d) if f.name == "Arc"][0]
        self.assertNotIn("FIGUR_OLDER_BUILD", automation.emit_source(arc))

    def test_an_input_of_another_type_in_the_older_build(self):
        d = json.loads(json.dumps(ARC))
        d["methods"].append({"name": "FindObject", "c_name": "find_object",
                             "in": [{"name": "journalIdentifier", "type": "utf8"}],
                             "result": {"name": "found", "type": "tag", "class": "Arc"}})
        d["older"] = {"retype": {"5": {"journalIdentifier": "string"}}}
        arc = [f for f in load(ZWMATH, d) if f.name == "Arc"][0]
        source = automation.emit_source(arc)
        # Its own wrapper overload, replay callback and export; the current ones stay.
        self.assertIn("#ifdef FIGUR_OLDER_BUILD\nint JAX_ARC_find_object(tag_t object, const char* journalIdentifier, "
                      "tag_t* found);\n\nint JA_ARC_find_object(tag_t object, const char* journalIdentifier, "
                      "tag_t* found)\n", source)
        self.assertIn('SCRIPTOR_in_string(journalIdentifier, "journalIdentifier");', source)
        self.assertIn("call.SetStatus(JA_ARC_find_object(call.GetThisTag(), call.GetInputString(0), "
                      "call.GetOutputTag(1)));", source)
        self.assertIn('{CallKind::Method, "FindObject", "in journalIdentifier string,result found tag Arc", '
                      "JA_ARC_find_object_replay_older},", source)
        self.assertIn("int XJA_ARC_find_object(tag_t object, const TEXT_s* journalIdentifier, tag_t* found)", source)
        self.assertIn("int XJA_ARC_find_object(tag_t object, const char* journalIdentifier, tag_t* found)", source)
        # The source declares its exports itself in the older build's library.
        self.assertIn("#ifdef FIGUR_OLDER_BUILD\n#define JA_OLDER_BUILD_ENTRIES\n#endif\n", source)
        self.assertIn("#ifndef JA_OLDER_BUILD_ENTRIES\nextern \"C\" {", automation.emit_header(arc))

    def test_the_source_name_and_type_table_are_defined_only_where_used(self):
        files = {f.name: f for f in load(ZWMATH, ARC)}
        self.assertIn('kSource = "ja_arc_scriptor";', automation.emit_source(files["Arc"]))
        # the maths file's structs are made by name: it neither converts nor looks up
        maths = automation.emit_source(files["zwmath"])
        self.assertNotIn("kSource", maths)
        self.assertNotIn("s_types", maths)

    def test_tag_arrays_and_an_argument_named_object(self):
        frames = {"file": "XformCollection", "superclass": "TaggedObjectCollection", "prefix": "XFORM_COLLECTION",
                  "constant": "0xB7B26468", "methods": [
                      {"name": "CreateXformDeltaXyz", "c_name": "create_xform_delta_xyz",
                       "in": [{"name": "delta", "type": "tags", "class": "Scalar"}],
                       "result": {"name": "xform", "type": "tag", "class": "Xform"}},
                      {"name": "CreateXform", "c_name": "create_xform",
                       "in": [{"name": "object", "type": "tag", "class": "QVObject"}]}]}
        f = [f for f in load(ZWMATH, frames) if f.name == "XformCollection"][0]
        source = automation.emit_source(f)
        # A tag array travels as its count and its tags, is recorded with its
        # class, checked element by element and replayed from its reference.
        self.assertIn("int XJA_XFORM_COLLECTION_create_xform_delta_xyz(tag_t object, int deltaCount, "
                      "const tag_t* delta, tag_t* xform)", source)
        self.assertIn('SCRIPTOR_in_tag_array(s_types.c_Scalar, deltaCount, delta, "delta");', source)
        self.assertIn('JA__check_class(delta[i], "Scalar", JA_ERR_GENERAL);', source)
        self.assertIn("call.GetInputArrayLength(0), static_cast<const tag_t*>(call.GetReference(0))", source)
        # An input named "object" leaves the method's object another name.
        self.assertIn("int XJA_XFORM_COLLECTION_create_xform(tag_t thisObject, tag_t object)", source)
        self.assertIn('JA__check_class(thisObject, "BasePart", JA_ERR_GENERAL);', source)
        self.assertIn("SCRIPTOR_this(thisObject);", source)

    def test_the_object_is_refused_with_the_code_of_its_class_or_method(self):
        point = {"file": "Point", "superclass": "SmartObject", "prefix": "POINT", "refuse": 660008,
                 "constant": "0x0E823B0F", "methods": [
                     {"name": "SetCoordinates", "c_name": "set_coordinates",
                      "in": [{"name": "x", "type": "double"}]},
                     {"name": "SetFixed", "c_name": "set_fixed", "refuse": 3520027,
                      "in": [{"name": "fixed", "type": "logical"}]},
                     {"call": "get", "name": "IsReference", "c_name": "get_is_reference", "refuse": False,
                      "result": {"name": "isref", "type": "logical"}}]}
        source = automation.emit_source(load(point)[0])
        for wrapper, check in (("int JA_POINT_set_coordinates(", 'JA__check_class(object, "Point", 660008);'),
                               ("int JA_POINT_set_fixed(", 'JA__check_class(object, "Point", 3520027);')):
            body = source[source.index(wrapper):]
            self.assertIn(check, body[:body.index("\n}\n")])
        body = source[source.index("int JA_POINT_get_is_reference("):]
        self.assertNotIn("JA__check_class", body[:body.index("\n}\n")])
        point["methods"][2]["refuse"] = "660008"
        with self.assertRaisesRegex(DescriptionError, "not a code or false"):
            load(point)

    def test_a_tag_array_result(self):
        planes = {"file": "IPlane", "kind": "interface", "superclass": "IBasePlane", "prefix": "PLANE",
                  "constant": "0x9F5AB204", "methods": [
                      {"name": "GetGeometry", "c_name": "get_geometry",
                       "result": {"name": "geom", "type": "tags", "class": "QVObject"}}]}
        f = load(planes)[0]
        source = automation.emit_source(f)
        # The count and the tags the implementation allocates; recorded when the
        # call ends, handed to the replay's slots (which free the tags).
        self.assertIn("int XJA_PLANE_get_geometry(tag_t object, int* geomCount, tag_t** geom)", source)
        self.assertIn('SCRIPTOR_result_tag_array(geomCount, geom, "geom", s_types.c_QVObject);', source)
        self.assertIn("call.GetOutputArrayCount(0), call.GetOutputArray(0)", source)
        self.assertEqual(f.methods[0].signature(), "result geom tags QVObject")


HOLDER = {"file": "Holder", "form": "older", "superclass": "TransientObject", "prefix": "HOLDER",
          "pointer": "Holder_t", "includes": ["test/holder.h"],
          "structs": [{"name": "Holder.Mixed", "size": 32, "ctype": "Mixed_t",
                       "fields": [["Count", 0, 1], ["Size", 8, 2], ["Value", 16, 8]]}],
          "methods": [
              {"name": "Fill", "c_name": "fill",
               "in": [{"name": "ints", "type": "ints"}, {"name": "value", "type": "variant"},
                      {"name": "mixed", "type": "structs", "struct": "Holder.Mixed"},
                      {"name": "friends", "type": "ptrs", "class": "Holder"}],
               "out": [{"name": "count", "type": "int"}, {"name": "first", "type": "string"}]},
              {"call": "get", "name": "Texts", "c_name": "get_texts", "result": {"name": "texts", "type": "utf8s"}},
              {"name": "Dispose", "c_name": "dispose", "disposer": True}]}


class OlderForm(unittest.TestCase):
    def test_pointer_objects_new_kinds_and_exported_wrappers(self):
        import automation_older
        f = load(HOLDER)[0]
        source = automation_older.emit_source(f)
        header = automation_older.emit_header(f)
        # The object is a pointer object; arrays travel as a count and their values.
        self.assertIn("int XJA_HOLDER_fill(Holder_t object, int intsCount, const int* ints, SCRIPTOR_variant_s value, "
                      "int mixedCount, const Mixed_t* mixed, int friendsCount, const Holder_t* friends, int* count, "
                      "char** first)", source)
        self.assertIn("SCRIPTOR_this_ptr(object);", source)
        self.assertIn('SCRIPTOR_in_struct_array(mixedCount, mixed, "mixed", s_types.s_Holder_Mixed);', source)
        self.assertIn('SCRIPTOR_out_string(first, "first");', source)
        self.assertIn("static_cast<Holder_t>(call.GetThisPtr()), call.GetInputArrayLength(0), "
                      "call.GetInputIntArray(0), *call.GetInputVariant(1)", source)
        # The file creates its struct with the fields' basic types.
        self.assertIn('SCRIPTOR_add_field(s_types.s_Holder_Mixed, "Value", 8, 16, 0);', source)
        # The disposer records the object's end of life; its entry runs it as the disposer.
        dispose = source[source.index("int JA_HOLDER_dispose("):]
        self.assertLess(dispose.index("SCRIPTOR_this_ptr(object);"), dispose.index("SCRIPTOR_destroy_ptr(object);"))
        self.assertIn("return SCRIPTOR_run_disposer(", source)
        # Wrappers and implementations are declared for export; nothing of the
        # current form's interface objects and class initialisers.
        self.assertIn("int JA_HOLDER_get_texts(Holder_t object, int* textsCount, TEXT_s*** texts);", header)
        self.assertNotIn("_Interface", header + source)
        self.assertNotIn("ClassInitializer", source)
        self.assertIn("ReplayTable s_replay(", source)
        self.assertEqual(f.methods[0].signature(), "in ints ints,in value variant,in mixed structs Holder.Mixed,"
                                                    "in friends ptrs Holder,out count int,out first string")

    def test_refusals(self):
        def refused(change, message):
            d = json.loads(json.dumps(HOLDER))
            change(d)
            with self.assertRaises(DescriptionError) as e:
                load(d)
            self.assertIn(message, str(e.exception))
        refused(lambda d: d.pop("form"), "only the older form has pointer classes")
        refused(lambda d: d["structs"][0]["fields"][2].__setitem__(2, 7), "has basic type 7")
        refused(lambda d: d["structs"][0]["fields"][2].__setitem__(1, 24), "does not fit Holder.Mixed")
        refused(lambda d: d["methods"][0]["in"][3].update({"class": "Other"}), "Other is no pointer class")
        refused(lambda d: d["methods"][0]["out"][0].update(type="variant"), "type 'variant' is not one of")


class Checks(unittest.TestCase):
    def refused(self, change, message):
        d = json.loads(json.dumps(ARC))
        change(d)
        with self.assertRaises(DescriptionError) as e:
            load(ZWMATH, d)
        self.assertIn(message, str(e.exception))

    def test_refusals(self):
        self.refused(lambda d: d.pop("prefix"), "needs its C prefix")
        self.refused(lambda d: d.pop("constant"), "needs its interface constant")
        self.refused(lambda d: d["methods"][0].pop("c_name"), "needs its C name")
        self.refused(lambda d: d["methods"][2]["in"][3].pop("class"), "needs its class")
        self.refused(lambda d: d["methods"][2]["in"][1].update(struct="Point9d"), "no struct a file creates")
        self.refused(lambda d: d["methods"][4]["out"][0].update(type="utf8"), "type 'utf8' is not one of")
        self.refused(lambda d: d["methods"][0]["result"].update(attribute=2), "only double inputs carry")
        self.refused(lambda d: d["methods"][2]["in"][0].update(refuse=3520001), "only tag inputs carry a refusal")
        self.refused(lambda d: d["methods"][2]["in"][3].update(refuse="no"), "is a positive number")
        self.refused(lambda d: d["methods"][1].update(c_name="set_parameters"), "would be one operation SetParameters")
        self.refused(lambda d: d.update(colour=1), "unknown keys colour")
        self.refused(lambda d: d.update(older={"methods": [3, 1]}), "indices of methods in ascending order")
        self.refused(lambda d: d.update(older={"methods": [9]}), "indices of methods in ascending order")
        self.refused(lambda d: d.update(older={"methods": [0], "names": {"2": "x"}}), "older name 'x' of method 2")
        self.refused(lambda d: d.update(older={"enum_last": {"Colour": 1}}), "which the file does not own")
        self.refused(lambda d: d.update(older={"shade": 1}), "unknown keys of older: shade")
        self.refused(lambda d: d.update(older={"methods": [0], "retype": {"2": {"radius": "string"}}}),
                     "method 2, which the older build has not")
        self.refused(lambda d: d.update(older={"retype": {"2": {"radius": "ints"}}}), "older retype radius")


if __name__ == "__main__":
    unittest.main()
