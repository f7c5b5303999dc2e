// Creation of smart composite curves, from a section or from one curve or edge
// (through the section automation classes), and the test of a smart composite
// curve that point definitions ask.
#include "curves/smart_composite.h"

#include <cmath>
#include <exception>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/undoable.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/curve_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docusolid/section_interfaces.h"
#include "docusolid/section_loops.h"
#include "numera/tol.h"
#include "scriptor/interfaces.h"

using namespace Orvo;
using Orvo::SCRIPTOR::ClassInitializer;

namespace {

constexpr int kPointType = 2;
constexpr int kKernelType = 70;
constexpr int kEdgeSubtype = 3;
// The section's chaining tolerance as a share of its distance tolerance, so
// that ends the distance tolerance joins are always found to touch first.
constexpr double kChainingShare = 0.95;
constexpr const char* kFromCurveFailed = "Unable to create Smart Composite Curve from given input";

[[noreturn]] void Refuse(const char* file, int line) {
    ERROR_raise(file, line, SMART_COMPOSITE_ERR, "%s", ERROR_decode(SMART_COMPOSITE_ERR));
}

void RequireOption(SO_update_option_t option) {
    if (option < SO_update_dont_update || option > SO_update_after_parent_body)
        ERROR_raise(__FILE__, __LINE__, OM::kBadValueError, "Update option %d is out of range 0 to %d",
                    static_cast<int>(option), static_cast<int>(SO_update_after_parent_body));
}

template <class Interface>
Interface& InterfaceOf(const char* className) {
    auto* found = static_cast<Interface*>(ClassInitializer::GetUnjournalledInterface(className));
    if (!found) Refuse(__FILE__, __LINE__);
    return *found;
}

// The rule record, handed to its disposal however the creation ends.
struct RuleRecord {
    SCRIPTOR::SelectionIntentRule_Interface& disposal;
    SC_rule_record_s* record = static_cast<SC_rule_record_s*>(SM_alloc(sizeof(SC_rule_record_s)));
    explicit RuleRecord(SCRIPTOR::SelectionIntentRule_Interface& d) : disposal(d) { *record = SC_rule_record_s{}; }
    ~RuleRecord() { disposal.Dispose(record); }
    RuleRecord(const RuleRecord&) = delete;
    RuleRecord& operator=(const RuleRecord&) = delete;
};

}  // namespace

bool IsSmartCompositeCurve(tag_t tag) {
    if (!SO_is_so(tag)) return false;
    const SO_parms* parms = SO_ask_parms(tag);
    return parms && OM::IsSubClass(parms->GetClassId(), WireFrame::SmartCompositeCurveParmsClassId);
}

tag_t CreateSmartCompositeCurve(tag_t part, tag_t section, SO_update_option_t option, double tolerance) {
    RequireOption(option);
    if (!std::isfinite(tolerance) || tolerance <= 0.0) Refuse(__FILE__, __LINE__);
    if (!OM::TagToPointerOrNull<SC_section>(section)) Refuse(__FILE__, __LINE__);
    return Core::RunUndoable([&] {
        const tag_t curve = CURVE__create(part, WireFrame::SmartCompositeCurveParmsClassId);
        static_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(curve))
            ->PopulateParms(section, option, tolerance);
        SO_update_called_from_create(curve, option);
        return curve;
    });
}

tag_t CreateSmartCompositeCurveFromCurve(tag_t part, tag_t curve, SO_update_option_t option) {
    RequireOption(option);
    if (curve == NULL_TAG || !RM_is_entity(curve) || RM_ask_entity_type(curve) == kPointType)
        Refuse(__FILE__, __LINE__);
    const double angle = TOLER_ask_angular_tol(), distance = TOLER_ask_distance_tol();
    auto& collection = InterfaceOf<SCRIPTOR::SectionCollection_Interface>("SectionCollection");
    auto& factory = InterfaceOf<SCRIPTOR::ScRuleFactory_Interface>("ScRuleFactory");
    auto& sections = InterfaceOf<SCRIPTOR::Section_Interface>("Section");
    auto& rules = InterfaceOf<SCRIPTOR::SelectionIntentRule_Interface>("SelectionIntentRule");
    // The section, its rule and the curve are made whole or not at all: a failure
    // at any step leaves no section behind, and the rule record is disposed of.
    return Core::RunUndoable([&] {
        tag_t section = NULL_TAG;
        if (collection.CreateSection(part, kChainingShare * distance, distance, angle, &section) != 0)
            Refuse(__FILE__, __LINE__);
        RuleRecord rule(rules);
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(curve, &type, &subtype);
        const int made = type == kKernelType && subtype == kEdgeSubtype
                             ? factory.CreateRuleEdgeDumb(part, 1, &curve, rule.record)
                             : factory.CreateRuleBaseCurveDumb(part, 1, &curve, rule.record);
        sections.SetFollowSeeds(section, true);
        if (PART_ask_part_of_object(curve) != part) sections.SetSeedsElsewhere(section, true);
        if (made != 0) Refuse(__FILE__, __LINE__);
        const double origin[3] = {0.0, 0.0, 0.0};
        if (sections.AddToSection(section, 1, rule.record, nullptr, nullptr, 0, origin, 0) != 0)
            Refuse(__FILE__, __LINE__);
        try {
            return CreateSmartCompositeCurve(part, section, option, distance);
        } catch (const Error::Exception& e) {
            if (e.IsOutOfMemory()) throw;
            ERROR_severe(__FILE__, __LINE__, e.askCode(), "%s", kFromCurveFailed);
        }
    });
}
