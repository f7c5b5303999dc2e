// The older build's own classes: what each registers (number, flags, superclass,
// schema, former name, attributes in table order), superclasses first; a second
// holder changes nothing and ends nothing; the start-up check names a class that
// did not register; a part holding an object of every class saves and reloads.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_describe.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "legacy/legacy.h"
#include "legacy/older_build_classes.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "splines/bcurve.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "xforms/xform.h"

namespace {

// Checks a fixed table of expected class records against what the object manager reports, then
// uses the same registered classes to build, save and reload a part. The rows of kClasses stand in
// the order in which LEGACY_ask_classes returns its records, so one index serves both. The class
// identifiers are variables shared by the whole process: the tests read them through pointers in
// those records, and the one test that changes such a variable puts it back. For the part, Fill
// and Check walk a class's attributes in the same order and derive the same values from the class
// index, so nothing has to be remembered across the reload.
struct Attribute {
    const char* name;
    // In the table this is the class number plus a small offset, such as 2802 in class 2800. Class
    // numbers repeat between families (800 is both an AXIS and a BCURVE class), so a number does
    // not identify a class without its name.
    unsigned number;
    unsigned type;
    unsigned count;  // 0 a single value, 0xFFFF a variable-length array
    unsigned flags;
};

// A row's position matters: it is compared with the record at the same index. The attributes also
// stand in registration order, not by number; in Orvo::BCURVE_fixed_length_parms, degree (802)
// follows slack_value (811).
struct Expected {
    const char* name;
    unsigned number;
    const char* superclass;
    // The name of the schema the class belongs to, which is not the class's own name. Its version
    // is not listed here, because the test compares it with the superclass's version.
    const char* schema;
    std::vector<Attribute> attributes;
};

// The first five are values of an attribute's type, while kArray is an element count. Fill and
// Check switch on these types without a default, so a class with a further type needs a new case
// in both, or that attribute goes unfilled and unchecked.
constexpr unsigned kTag = 9, kShort = 2, kLogical = 0, kDouble = 6, kString = 13, kArray = 0xFFFF;

// As stored parts carry them.
const std::vector<Expected> kClasses = {
    {"Orvo::AXIS_drf_datum_parms", 500, "Orvo::AXIS_parms", "Orvo::AXIS", {{"datum", 501, kTag, 0, 0x2204000}}},
    {"Orvo::AXIS_drf_xform_parms",
     600,
     "Orvo::AXIS_drf_datum_parms",
     "Orvo::AXIS",
     {{"xform", 601, kTag, 0, 0x2204000}}},
    {"Orvo::AXIS_drf_two_xforms_parms",
     700,
     "Orvo::AXIS_drf_xform_parms",
     "Orvo::AXIS",
     {{"xform2", 701, kTag, 0, 0x2204000}}},
    {"Orvo::AXIS_drf_axis_parms", 800, "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS", {{"axis", 801, kTag, 0, 0x2204000}}},
    {"Orvo::AXIS_drf_two_axis_parms",
     900,
     "Orvo::AXIS_drf_axis_parms",
     "Orvo::AXIS",
     {{"axis2", 901, kTag, 0, 0x2204000}}},
    {"Orvo::AXIS_drf_xform_axis_parms",
     1000,
     "Orvo::AXIS_drf_datum_parms",
     "Orvo::AXIS",
     {{"xform", 1001, kTag, 0, 0x2204000}, {"axis", 1002, kTag, 0, 0x2204000}}},
    {"Orvo::BCURVE_fixed_length_parms",
     800,
     "Orvo::BCURVE_parms",
     "Orvo::BCURVE",
     {{"points", 803, kTag, kArray, 0x2604200},
      {"ext_dirs", 804, kTag, kArray, 0x2204200},
      {"fwd_ext_mags", 805, kTag, kArray, 0x2204200},
      {"back_ext_mags", 806, kTag, kArray, 0x2204200},
      {"length", 808, kTag, 0, 0x1a04000},
      {"slack_dir", 809, kTag, 0, 0x1204000},
      {"slack_value", 811, kTag, 0, 0x1a04000},
      {"degree", 802, kShort, 0, 0},
      {"slack_method", 810, kShort, 0, 0},
      {"method", 801, kShort, 0, 0},
      {"length_locked", 807, kLogical, 0, 0}}},
    {"Orvo::DIRR_from_port_align_parms",
     1100,
     "Orvo::DIRR_parms",
     "Orvo::DIRR",
     {{"port", 1101, kTag, 0, 0x2204000}, {"flip", 1102, kLogical, 0, 0}}},
    {"Orvo::DIRR_from_segment_end_parms",
     1200,
     "Orvo::DIRR_parms",
     "Orvo::DIRR",
     {{"segment", 1201, kTag, 0, 0x2204000}, {"end", 1203, kShort, 0, 0}, {"flip", 1202, kLogical, 0, 0}}},
    {"Orvo::DIRR_from_port_rotate_parms",
     1500,
     "Orvo::DIRR_parms",
     "Orvo::DIRR",
     {{"port", 1501, kTag, 0, 0x2204000}, {"flip", 1502, kLogical, 0, 0}}},
    {"Orvo::KLINK_component", 1100, "Orvo::KLINK_geom", "Orvo::KLINK_geom", {}},
    {"Orvo::POINT_at_segment_end_parms",
     2300,
     "Orvo::POINT_extract_parms",
     "Orvo::POINT",
     {{"segment", 2301, kTag, 0, 0x2204000}, {"end", 2302, kShort, 0, 0}}},
    {"Orvo::POINT_at_route_pos_parms",
     2400,
     "Orvo::POINT_extract_parms",
     "Orvo::POINT",
     {{"route", 2401, kTag, 0, 0x2204000}}},
    {"Orvo::POINT_on_port_align_parms",
     3600,
     "Orvo::POINT_extract_parms",
     "Orvo::POINT",
     {{"distance", 3601, kTag, 0, 0x204000}}},
    {"Orvo::POINT_route_offset_parms",
     4100,
     "Orvo::POINT_parms",
     "Orvo::POINT",
     {{"max_path_stock_dia_val", 4105, kDouble, 0, 0},
      {"referenced_exp_vars", 4104, kTag, kArray, 0x3204200},
      {"offset_exp_string", 4103, kString, 0, 0x200},
      {"vector", 4102, kTag, 0, 0x1604000},
      {"origin", 4101, kTag, 0, 0x1604000}}},
    {"Orvo::SCALAR_port_extension_parms",
     1200,
     "Orvo::SCALAR_parms",
     "Orvo::SCALAR",
     {{"port", 1201, kTag, 0, 0x40604000},
      {"xform", 1202, kTag, 0, 0x2204000},
      {"back_extension", 1203, kLogical, 0, 0}}},
    {"Orvo::XFORM_tol_feature_parms",
     1600,
     "Orvo::XFORM_parms",
     "Orvo::XFORM",
     {{"tolerance_feature", 1601, kTag, 0, 0x2204000}, {"face_set", 1602, kTag, 0, 0x2204000}}},
    {"Orvo::XFORM_drf_datum_parms",
     2800,
     "Orvo::XFORM_parms",
     "Orvo::XFORM",
     {{"datum", 2801, kTag, 0, 0x2204000}, {"infer_type", 2802, kShort, 0, 0}}},
    {"Orvo::XFORM_drf_xform_parms",
     2900,
     "Orvo::XFORM_drf_datum_parms",
     "Orvo::XFORM",
     {{"xform", 2901, kTag, 0, 0x2204000}}},
    {"Orvo::XFORM_drf_two_xforms_parms",
     3000,
     "Orvo::XFORM_drf_xform_parms",
     "Orvo::XFORM",
     {{"xform2", 3001, kTag, 0, 0x2204000}}},
    {"Orvo::XFORM_drf_axis_parms",
     3100,
     "Orvo::XFORM_drf_datum_parms",
     "Orvo::XFORM",
     {{"axis", 3101, kTag, 0, 0x2204000}}},
    {"Orvo::XFORM_drf_two_axis_parms",
     3200,
     "Orvo::XFORM_drf_axis_parms",
     "Orvo::XFORM",
     {{"axis2", 3201, kTag, 0, 0x2204000}}},
    {"Orvo::XFORM_drf_xform_axis_parms",
     3300,
     "Orvo::XFORM_drf_datum_parms",
     "Orvo::XFORM",
     {{"xform", 3301, kTag, 0, 0x2204000}, {"axis", 3302, kTag, 0, 0x2204000}}},
};

TEST(OlderBuildClasses, EachRegistersAsStoredPartsCarryItSuperclassesFirst) {
    int count = 0;
    const LEGACY_class_s* classes = LEGACY_ask_classes(&count);
    // This has to stop the test, because the loop below indexes kClasses by the count of the other
    // list.
    ASSERT_EQ(count, static_cast<int>(kClasses.size()));
    for (int i = 0; i < count; ++i) {
        const Expected& e = kClasses[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(classes[i].name, e.name);
        const int id = OM_lookup_class(e.name);
        ASSERT_NE(id, 0);
        // The record holds a pointer to the identifier variable, not a copy, so this also shows
        // that registration filled in the variable the rest of the code uses.
        EXPECT_EQ(*classes[i].classId, id);
        EXPECT_EQ(OM_ask_class_number(id), e.number);
        EXPECT_EQ(OM_ask_class_flags(id), std::string(e.name) == "Orvo::KLINK_component" ? 0u : 0x200u);
        EXPECT_STREQ(OM_ask_superclass_name(id), e.superclass);
        const int superclass = OM_lookup_class(e.superclass);
        EXPECT_EQ(OM_ask_superclass(id), superclass);
        // Identifiers are taken to grow in order of registration. For example,
        // Orvo::AXIS_drf_two_xforms_parms must come after Orvo::AXIS_drf_xform_parms, which must
        // come after Orvo::AXIS_drf_datum_parms.
        EXPECT_LT(superclass, id) << "registered before its superclass";
        unsigned version = 0, superVersion = 0;
        EXPECT_STREQ(OM_ask_class_schema(id, &version, nullptr), e.schema);
        OM_ask_class_schema(superclass, &superVersion, nullptr);
        EXPECT_EQ(version, superVersion) << "a schema version of its own";
        ASSERT_EQ(OM_ask_class_former_name_count(id), 1);
        // The former name is the present one without its "Orvo::" prefix, as in
        // "AXIS_drf_datum_parms". The next check looks the class up by that short name and must
        // reach the same identifier.
        EXPECT_EQ(std::string("Orvo::") + OM_ask_class_former_name(id, 0), e.name);
        EXPECT_EQ(OM_lookup_class(OM_ask_class_former_name(id, 0)), id);
        ASSERT_EQ(OM_ask_class_attribute_count(id), static_cast<int>(e.attributes.size()));
        for (std::size_t a = 0; a < e.attributes.size(); ++a) {
            OM_attribute_info_s info{};
            // Attributes are asked for by position, so two rows exchanged in a registration fail
            // here even if their names, numbers and flags are right.
            ASSERT_TRUE(OM_ask_attribute_info(OM_ask_class_attribute(id, static_cast<int>(a)), &info));
            const Attribute& x = e.attributes[a];
            EXPECT_STREQ(info.name, x.name) << "table position " << a;
            EXPECT_EQ(info.number, x.number) << x.name;
            EXPECT_EQ(info.type, x.type) << x.name;
            EXPECT_EQ(info.elementCount, x.count) << x.name;
            EXPECT_EQ(info.flags, x.flags) << x.name;
            // The attribute must be declared by this class and not by a superclass. That is why
            // Orvo::AXIS_drf_two_xforms_parms has one row, xform2, although it derives from
            // classes that declare datum and xform.
            EXPECT_EQ(info.classId, id) << x.name;
        }
    }
}

TEST(OlderBuildClasses, TheAttributeIdentifiersAreBound) {
    // Each of these three is the last attribute in its class's table, so a binding that stops
    // short or slips by a row shows up here.
    const Orvo::OM::AttributeId ids[] = {Orvo::BCURVE_fixed_length_parms::length_lockedAttId,
                                         Orvo::POINT_route_offset_parms::originAttId,
                                         Orvo::XFORM_drf_xform_axis_parms::axisAttId};
    const char* names[] = {"length_locked", "origin", "axis"};
    for (int i = 0; i < 3; ++i) {
        // A null identifier ends the test before it is used to ask for a name.
        ASSERT_FALSE(ids[i].IsNull()) << names[i];
        EXPECT_STREQ(OM_ask_attribute_name(ids[i]), names[i]);
    }
    // This one is compared by number: infer_type is the second row of its class, after datum
    // (2801).
    OM_attribute_info_s infer{};
    ASSERT_TRUE(OM_ask_attribute_info(Orvo::XFORM_drf_datum_parms::infer_typeAttId, &infer));
    EXPECT_EQ(infer.number, 2802u);
}

// A holder the test can end (a holder's own end is kept from its users).
struct SecondHolder : Orvo::AXIS_drf_datum_parmsRegistrantHolder {};

TEST(OlderBuildClasses, ASecondHolderChangesNothingAndEndsNothing) {
    // The identifiers and the attribute count are taken before the second holder exists, to be
    // compared with the same variables afterwards.
    const int id = Orvo::AXIS_drf_datum_parmsClassId;
    const Orvo::OM::AttributeId datum = Orvo::AXIS_drf_datum_parms::datumAttId;
    const std::size_t attributes = OM_ask_class_attribute_count(id);
    // The object manager refuses the class a second time: the holder notes it, gives
    // the registrant's memory back, and its end (at the end of the lambda) leaves the
    // class registered.
    std::size_t blocks = 0, after = 0;
    const std::string log = testsupport::LogAt(1, [&] {
        blocks = SM_ask_live_blocks();
        { const SecondHolder second; }
        after = SM_ask_live_blocks();
    });
    EXPECT_EQ(after, blocks) << "the refused registrant's memory is kept";
    EXPECT_NE(log.find("Orvo::AXIS_drf_datum_parms"), std::string::npos) << log;
    // The refused registration must not write over the shared variables; a zero or a new
    // identifier here would break users of the first registration.
    EXPECT_EQ(Orvo::AXIS_drf_datum_parmsClassId, id);
    EXPECT_EQ(Orvo::AXIS_drf_datum_parms::datumAttId, datum);
    EXPECT_EQ(static_cast<std::size_t>(OM_ask_class_attribute_count(id)), attributes);
    EXPECT_STREQ(OM_ask_attribute_name(datum), "datum");
}

TEST(OlderBuildClasses, TheStartUpCheckNamesAClassThatDidNotRegister) {
    // The check must pass with the classes as they are, so that the error below can come only from
    // the identifier set to zero.
    EXPECT_EQ(testsupport::CodeOf([] { LEGACY_check_class_registration(); }), 0);
    const int saved = Orvo::KLINK_componentClassId;
    // Zero stands for a class that did not register. The variable is shared by the process, so it
    // is restored before the message is examined, and later tests find the class again.
    Orvo::KLINK_componentClassId = 0;
    const std::string message = testsupport::RaisedText(LEGACY_ERR_CLASS_NOT_REGISTERED,
                                                        [] { LEGACY_check_class_registration(); });
    Orvo::KLINK_componentClassId = saved;
    EXPECT_NE(message.find("Orvo::KLINK_component"), std::string::npos) << message;
}

// A part with an object of every class, each attribute given a value of its own.
class OlderBuildPart : public testsupport::LibraryPartTest {
protected:
    // Tags need not be the same after a reload, so a reference is recognised by the value of the
    // scalar it leads to. 42.5 is exact in binary, which allows comparison without a tolerance.
    static constexpr double kReferenced = 42.5;

    // The definition (or link) of each class, by class name, among the part's objects.
    std::map<std::string, Orvo::OM::Object*> ObjectsByClass(tag_t part) {
        std::map<std::string, Orvo::OM::Object*> found;
        const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
        // NULL_TAG both starts the walk and marks its end.
        for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
             t = OM_cycle_root_object_group(group, t)) {
            Orvo::OM::Object* object = TAG_ask_pointer_of_tag(t);
            // For a smart object the class of interest is that of its parameters, not of the
            // entity holding them. An object without parameters, or one that is no smart object,
            // such as a link, is listed under its own class.
            if (SO_is_so(t) && SO_ask_parms(t)) object = SO_ask_parms(t);
            // A later object of the same class replaces an earlier one in the map, so the test
            // relies on the part having one object of each older class.
            found[OM_ask_class_name(object->GetClassId())] = object;
        }
        return found;
    }

    // Gives values to the attributes the class itself declares. The index is the class's position
    // in the list, and Check must be given the same one.
    static void Fill(Orvo::OM::Object* object, int index, tag_t referenced) {
        const int id = object->GetClassId();
        for (int a = 0; a < OM_ask_class_attribute_count(id); ++a) {
            const Orvo::OM::AttributeId att = OM_ask_class_attribute(id, a);
            OM_attribute_info_s info{};
            OM_ask_attribute_info(att, &info);
            switch (info.type) {
            case kTag:
                if (info.elementCount == kArray) {
                    // The array gets two elements and only the second is set, so the reload must
                    // keep an empty element and the position of the one after it.
                    OM_set_array_length(object, att, 2);
                    OM_set_tag_elem(object, att, 1, referenced);
                } else {
                    OM_set_tag(object, att, referenced);
                }
                break;
            // Adding the attribute's position gives shorts of one object different values.
            // Orvo::BCURVE_fixed_length_parms has index 6, so degree, slack_method and method at
            // positions 7, 8 and 9 get 13, 14 and 15, and a mix-up is noticed.
            case kShort: OM_set_short(object, att, static_cast<short>(index + a)); break;
            case kLogical: OM_set_logical(object, att, true); break;
            // The quarter is exact in binary, so Check can compare for equality;
            // Orvo::POINT_route_offset_parms, at index 14, stores 14.25.
            case kDouble: OM_set_double(object, att, index + 0.25); break;
            case kString: OM_set_string(object, att, "d=3*w"); break;
            }
        }
    }

    static void Check(const Orvo::OM::Object* object, int index) {
        const int id = object->GetClassId();
        for (int a = 0; a < OM_ask_class_attribute_count(id); ++a) {
            const Orvo::OM::AttributeId att = OM_ask_class_attribute(id, a);
            OM_attribute_info_s info{};
            OM_ask_attribute_info(att, &info);
            SCOPED_TRACE(info.name);
            switch (info.type) {
            case kTag: {
                tag_t referenced = NULL_TAG;
                if (info.elementCount == kArray) {
                    // A failure here leaves Check alone, not the test that called it; the
                    // remaining attributes of this object are skipped and the caller goes on to
                    // the next class.
                    ASSERT_EQ(OM_ask_array_length(object, att), 2);
                    EXPECT_EQ(OM_ask_tag_elem(object, att, 0), NULL_TAG);
                    referenced = OM_ask_tag_elem(object, att, 1);
                } else {
                    referenced = OM_ask_tag(object, att);
                }
                EXPECT_EQ(SCALAR_ask_double(referenced), kReferenced);
                break;
            }
            case kShort: EXPECT_EQ(OM_ask_short(object, att), index + a); break;
            case kLogical: EXPECT_TRUE(OM_ask_logical(object, att)); break;
            case kDouble: EXPECT_EQ(OM_ask_double(object, att), index + 0.25); break;
            case kString: EXPECT_STREQ(OM_ask_string(object, att), "d=3*w"); break;
            }
        }
    }
};

TEST_F(OlderBuildPart, APartWithAnObjectOfEveryClassSavesAndReloads) {
    testsupport::ScratchPart scratch("legacy_every_class.prt");
    const tag_t saved = scratch.Tag();
    // BCURVE__create below takes no part, unlike the other creators, so the work part has to be
    // set first; the check of the entity's part covers this.
    CONTEXT_set_work_part(saved);
    CONTEXT_set_root_part_quiet(saved);
    // Made before the other objects and in the same part, since the tag attributes filled below
    // all refer to this one scalar.
    const tag_t referenced = SCALAR_create_double(saved, SO_update_within_modeling, kReferenced, 0);
    int count = 0;
    const LEGACY_class_s* classes = LEGACY_ask_classes(&count);
    for (int i = 0; i < count; ++i) {
        const int id = *classes[i].classId;
        const std::string name = classes[i].name;
        Orvo::OM::Object* object = nullptr;
        tag_t entity = NULL_TAG;
        if (name == "Orvo::KLINK_component") {
            // The link is no smart object with parameters, so it is created directly and tied to
            // the part by init_object; Fill then works on the link itself.
            auto* link = static_cast<Orvo::OM::TaggedObject*>(OM_create_object(id));
            link->init_object(TAG_ask_pointer_of_tag(saved));
            object = link;
        } else {
            // The family prefix selects the creator. A class of another family matches none of
            // these lines, leaves entity null and stops at the assertion below, so a new family
            // needs a line of its own here.
            if (name.rfind("Orvo::AXIS_", 0) == 0) entity = AXIS__create(saved, id);
            if (name.rfind("Orvo::BCURVE_", 0) == 0) entity = BCURVE__create(id);
            if (name.rfind("Orvo::DIRR_", 0) == 0) entity = DIRR__create(saved, id);
            if (name.rfind("Orvo::POINT_", 0) == 0) entity = POINT__create(saved, id);
            if (name.rfind("Orvo::SCALAR_", 0) == 0) entity = SCALAR__create(saved, id);
            if (name.rfind("Orvo::XFORM_", 0) == 0) entity = XFORM__create(saved, id);
            ASSERT_NE(entity, NULL_TAG) << name;
            ASSERT_EQ(PART_ask_part_of_object(entity), saved) << name;
            RM_uncondemn_entity(entity);
            object = SO_ask_parms(entity);
        }
        // Confirms that the creator made parameters of exactly the class asked for, since Fill
        // takes its attribute list from the object's own class.
        ASSERT_EQ(object->GetClassId(), id) << name;
        Fill(object, i, referenced);
    }

    // From here on only the reopened part's tag is used; the objects are looked up anew instead of
    // through pointers kept from before the save.
    const tag_t loaded = scratch.SaveAndReopen();
    const std::map<std::string, Orvo::OM::Object*> objects = ObjectsByClass(loaded);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(classes[i].name);
        const auto found = objects.find(classes[i].name);
        // Must stop the test, because the lines below dereference the iterator.
        ASSERT_NE(found, objects.end()) << "not reloaded";
        EXPECT_EQ(found->second->GetClassId(), *classes[i].classId);
        Check(found->second, i);
    }
}

}  // namespace
