// The parents of every definition class a build registers: built once against
// `figur_legacy` and once against `figur`. A reference attribute of a definition
// (a tag attribute with the reference flag, its own or inherited), or of a
// sub-object the definition owns, names an object the definition reads, and must
// be declared to the update engine as a parent, or the definition does not
// follow that object when it changes. The few references that are no input of
// the evaluation are listed below with the reason. Each reference is probed
// through the engine's own view of the parents (SO_parms::ask_parents on an
// object of the class holding one sub-object of each owned kind). A sub-object
// attribute that does not own what it holds holds objects of the part by
// pointer, out of the reference index: neither a parent nor safe from their
// deletion, so the walk refuses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_describe.h"
#include "core/build_variant.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/so.h"
#include "testsupport/part.h"

namespace {

// References that the evaluation of the definition does not read as input,
// by the class that declares the attribute.
struct NoInput {
    const char* declaringClass;
    const char* attribute;
    const char* why;
};

const NoInput kNoInputs[] = {
    {"Orvo::BCURVE_general_parms", "m_pristineCurve", "the curve before its extension: written by the evaluation"},
    {"Orvo::CONSTRAINT", "dumb_copy", "a plain copy made once: only its entity type, which stays, is compared"},
    {"Orvo::CONSTRAINT", "m_geometry", "data of a later version: only whether it is set is asked"},
    {"Orvo::DIRR_on_curve_parms", "m_section", "set only by a later version, whose definitions are refused"},
    {"Orvo::EXTN_DATA", "m_limitingGeometry", "data of a later version: only whether it is set is asked"},
    {"Orvo::ModlCurve::StudioSplineExtender", "m_spline", "the curve being extended, set while an extension runs"},
    {"Orvo::ModlUtils::IntPointData", "m_inputCurve", "never set: the owner's own curves are intersected"},
    {"Orvo::ModlUtils::IntPointData", "m_intersectingObject", "removed: the owner's own objects are intersected"},
    {"Orvo::ModlUtils::MultiIntPointData", "m_inputCurve", "never set: the owner's own curves are intersected"},
    {"Orvo::ModlUtils::MultiIntPointData", "m_intersectingObjects", "removed: the owner's own objects are intersected"},
    {"Orvo::POINT_along_curve_parms", "m_section", "where the curve was picked: removed on loading, shown only"},
    {"Orvo::POINT_on_curve_parms", "m_section", "where the curve was picked: removed on loading, shown only"},
    {"Orvo::POINT_surface_curve_parms", "m_section", "where the curve was picked: removed on loading, shown only"},
    {"Orvo::POINT_two_curves_parms", "m_section1", "where the curve was picked: removed on loading, shown only"},
    {"Orvo::POINT_two_curves_parms", "m_section2", "where the curve was picked: removed on loading, shown only"},
    {"Orvo::WireFrame::CurveGeomFacetRefParms", "m_geomRef", "the application updates the curve: nothing is read"},
    {"Orvo::WireFrame::CurveGeomPreciseRefParms", "m_geomRef", "the application updates the curve: nothing is read"},
    {"Orvo::WireFrame::TerminalObject", "m_entity", "what the trim met: written by the evaluation"},
    {"Orvo::WireFrame::VirtualBlendEdgeParms", "m_constructionFaces",
     "found again from the blend face and rewritten by every evaluation"},
};

// References the walk must meet as parents, by the class that declares the
// attribute: inputs once held in a form the walk could not see.
struct Followed {
    const char* declaringClass;
    const char* attribute;
};

const Followed kFollowed[] = {
    {"Orvo::BCURVE_endcvtr_parms", "start_cvtr"},
    {"Orvo::BCURVE_endcvtr_parms", "end_cvtr"},
};

// The class of the sub-objects an owned sub-object attribute holds, by the
// class that declares the attribute.
struct Owned {
    const char* declaringClass;
    const char* attribute;
    const char* subObjectClass;
};

const Owned kOwned[] = {
    {"Orvo::BCURVE_cos_parms", "do_refit", "Orvo::MODL_refit_data"},
    {"Orvo::BCURVE_general_parms", "m_referenceCache", "Orvo::ModlCurve::SplineCache"},
    {"Orvo::BCURVE_general_parms", "m_extender", "Orvo::ModlCurve::StudioSplineExtender"},
    {"Orvo::BCURVE_general_parms", "m_geometricConstraintUtil", "Orvo::ModlUtils::GeometricConstraintUtils"},
    {"Orvo::BCURVE_general_parms", "m_evaluationStatus", "Orvo::OM::Utf8String"},
    {"Orvo::CURVE_ABC_parms", "constraints", "Orvo::CONSTRAINT"},
    {"Orvo::CURVE_ABC_parms", "plane_data", "Orvo::PLANE_DATA"},
    {"Orvo::CURVE_ABC_parms", "extn_data", "Orvo::EXTN_DATA"},
    {"Orvo::DPLANE_CONSTRAINT_parms", "constraints", "Orvo::CONSTRAINT"},
    {"Orvo::MEASURE_obj_parms", "measure_objs", "Orvo::MEASURE_object"},
    {"Orvo::ModlCurve::CurveOnSurfaceParms", "m_cacheData", "Orvo::ModlCurve::CurveOnSurfaceCacheData"},
    {"Orvo::ModlUtils::MultiIntPointData", "m_intPointDataArray", "Orvo::ModlUtils::IntPointData"},
    {"Orvo::PLANE_CONSTR_parms", "constraints", "Orvo::CONSTR_PARMS"},
    {"Orvo::POINT_surface_curve_parms", "m_multiIntPointData", "Orvo::ModlUtils::MultiIntPointData"},
    {"Orvo::POINT_two_curves_parms", "m_multiIntPointData", "Orvo::ModlUtils::MultiIntPointData"},
    {"Orvo::WireFrame::VirtualBlendEdgeParms", "m_trimObjects", "Orvo::WireFrame::TerminalObject"},
};

template <class Row, std::size_t N>
const Row* Find(const Row (&rows)[N], const std::string& declaringClass, const std::string& attribute) {
    for (const Row& r : rows)
        if (declaringClass == r.declaringClass && attribute == r.attribute) return &r;
    return nullptr;
}

bool ClassExists(int classId) {
    try {
        OM_ask_class_name(classId);
        return true;
    } catch (const Orvo::Error::Severe&) {
        return false;
    }
}

// Every definition class of the build that can have objects (not abstract, and
// with the callbacks that make them).
std::vector<int> DefinitionClasses() {
    std::vector<int> classes;
    for (int c = 1; ClassExists(c); ++c)
        if (OM_IsSubClass(c, Orvo::SO_parms::ThisClassId) && !(OM_ask_class_flags(c) & Orvo::OM::kClassAbstract) &&
            OM_ask_class_has_size_callback(c))
            classes.push_back(c);
    return classes;
}

// One reference given a probe: where it lies and the object it names.
struct Probe {
    std::string where;  // the definition class and the path to the attribute
    std::string declaringClass, attribute;
    tag_t object;
};

class DefinitionParents : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }

    testsupport::ScratchPart part{"definition_parents"};
    std::vector<tag_t> points;
    std::vector<std::string> noInputsSeen, ownedSeen, parentsSeen;

    tag_t Point(std::size_t index) {
        while (points.size() <= index) {
            const double at[3] = {static_cast<double>(points.size()), 0, 0};
            tag_t point = NULL_TAG;
            ES_create_point_in_part(part.Tag(), at, &point);
            points.push_back(point);
        }
        return points[index];
    }

    // Gives each reference attribute of the object (its own and inherited) a
    // distinct point, and each owned sub-object attribute one sub-object of its
    // kind, filled the same way.
    void Fill(Orvo::OM::Object* object, const std::string& where, std::vector<Probe>* probes) {
        for (int c = object->GetClassId(); c > 0; c = OM_ask_superclass(c)) {
            const std::string declaring = OM_ask_class_name(c);
            for (int i = 0, n = OM_ask_class_attribute_count(c); i < n; ++i) {
                const Orvo::OM::AttributeId id = OM_ask_class_attribute(c, i);
                OM_attribute_info_s info{};
                if (!OM_ask_attribute_info(id, &info)) continue;
                const std::string name = info.name;
                if (info.type == Orvo::OM::kTypeTag && (info.flags & Orvo::OM::kAttReference)) {
                    const tag_t point = Point(points.size());
                    SetElement(
                        object, id, info, [&](int k) { OM_set_tag_elem(object, id, k, point); },
                        [&] { OM_set_tag(object, id, point); });
                    probes->push_back({where + "::" + name, declaring, name, point});
                } else if (info.type == Orvo::OM::kTypeSubObject && !(info.flags & Orvo::OM::kAttOwnedSubObject)) {
                    ADD_FAILURE() << where << ": " << declaring << "::" << name
                                  << " holds objects by pointer, which the update engine cannot follow";
                } else if (info.type == Orvo::OM::kTypeSubObject && name != "om_opt_att_values") {
                    const Owned* owned = Find(kOwned, declaring, name);
                    if (!owned) {
                        ADD_FAILURE() << where << ": sub-objects of " << declaring << "::" << name
                                      << " of a class the test does not know";
                        continue;
                    }
                    ownedSeen.push_back(declaring + "::" + name);
                    Orvo::OM::Object* sub = Orvo::OM::ObjectFactory::CreateObject(
                        OM_lookup_class(owned->subObjectClass), 1, nullptr);
                    Fill(sub, where + "::" + name, probes);
                    SetElement(
                        object, id, info, [&](int k) { OM_set_pointer_elem(object, id, k, sub); },
                        [&] { OM_set_subobject(object, id, sub); });
                }
            }
        }
    }

    template <class SetElem, class SetSingle>
    static void SetElement(Orvo::OM::Object* object, const Orvo::OM::AttributeId& id, const OM_attribute_info_s& info,
                           SetElem setElem, SetSingle setSingle) {
        if (info.elementCount == 0) return setSingle();
        if (info.elementCount == Orvo::OM::kVariableLength) OM_set_array_length(object, id, 1);
        setElem(0);
    }

    void Check(int classId) {
        Orvo::OM::Object* object = Orvo::OM::ObjectFactory::CreateObject(classId, 1, nullptr);
        std::vector<Probe> probes;
        Fill(object, OM_ask_class_name(classId), &probes);
        std::vector<tag_t> parents;
        static_cast<const Orvo::SO_parms*>(object)->ask_parents(parents);
        OM_delete_object(object);
        for (const Probe& p : probes) {
            const bool parent = std::find(parents.begin(), parents.end(), p.object) != parents.end();
            if (const NoInput* noInput = Find(kNoInputs, p.declaringClass, p.attribute)) {
                noInputsSeen.push_back(p.declaringClass + "::" + p.attribute);
                EXPECT_FALSE(parent) << p.where << " is a parent, yet listed as no input: " << noInput->why;
            } else {
                EXPECT_TRUE(parent) << p.where << " (declared by " << p.declaringClass << ") is no parent";
                if (parent) parentsSeen.push_back(p.declaringClass + "::" + p.attribute);
            }
        }
    }
};

TEST_F(DefinitionParents, EveryReferenceTheEvaluationReadsIsAParent) {
    const std::vector<int> classes = DefinitionClasses();
    // The walk reaches the definitions of every family, and the older build's own.
    std::vector<std::string> names;
    for (int c : classes) names.push_back(OM_ask_class_name(c));
    auto found = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    for (const char* name : {"Orvo::POINT_on_curve_parms", "Orvo::BCURVE_general_parms", "Orvo::SCALAR_exp_parms"})
        EXPECT_TRUE(found(name)) << name;
    EXPECT_EQ(found("Orvo::BCURVE_fixed_length_parms"), FIGUR_is_older_build());
    EXPECT_TRUE(found("Orvo::BCURVE_endcvtr_parms"));

    for (int c : classes) Check(c);

    // Every row of the tables is met, so that none outlives its attribute.
    auto seen = [](const std::vector<std::string>& list, const char* declaring, const char* attribute) {
        return std::find(list.begin(), list.end(), std::string(declaring) + "::" + attribute) != list.end();
    };
    for (const NoInput& n : kNoInputs)
        EXPECT_TRUE(seen(noInputsSeen, n.declaringClass, n.attribute)) << n.declaringClass << "::" << n.attribute;
    for (const Owned& o : kOwned)
        EXPECT_TRUE(seen(ownedSeen, o.declaringClass, o.attribute)) << o.declaringClass << "::" << o.attribute;
    for (const Followed& f : kFollowed)
        EXPECT_TRUE(seen(parentsSeen, f.declaringClass, f.attribute)) << f.declaringClass << "::" << f.attribute;
}

}  // namespace
