// Registration of the curve feature parameters (law spline, helix): feature
// parameters classes without attributes of their own.
#include "solidshape/features.h"

#include "docu/om_table.h"
#include "timeline/refs.h"

// Registers two feature parameters classes that differ in name, class id and number but share one
// C++ class, FeatureParms, for creation and size. Nothing but the class id passed to the
// constructor tells their objects apart.
int SPLINE_LAW_feature_parmsClassId = 0;
int HELIX_feature_parmsClassId = 0;

namespace {

class FeatureParms : public Orvo::FEATURE_PARMS {
protected:
    friend struct Orvo::Docu::ClassAccess;
    FeatureParms(int classId, void* omData) : Orvo::FEATURE_PARMS(classId, omData) {}
};

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

// The count of 0 goes with the null attribute table. An attribute added to one of the two classes
// needs a table, a matching count and a C++ class of its own, since FeatureParms also serves the
// other.
Orvo::OM::ClassRegistrant g_splineLaw("Orvo::SPLINE_LAW_feature_parms", 0, nullptr, &SPLINE_LAW_feature_parmsClassId,
                                      100, 0, 0, nullptr, "Orvo::FEATURE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                      Orvo::Docu::ClassAccess::Create<FeatureParms>,
                                      Orvo::Docu::ClassAccess::Size<FeatureParms>, nullptr, nullptr);
Orvo::OM::ClassRegistrant g_helix("Orvo::HELIX_feature_parms", 0, nullptr, &HELIX_feature_parmsClassId, 200, 0, 0,
                                  nullptr, "Orvo::FEATURE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                  Orvo::Docu::ClassAccess::Create<FeatureParms>,
                                  Orvo::Docu::ClassAccess::Size<FeatureParms>, nullptr, nullptr);

}  // namespace
