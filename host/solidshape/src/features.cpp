// Registration of the curve feature definitions (law spline, helix): sub-object
// classes without attributes of their own.
#include "solidshape/features.h"

int SPLINE_LAW_feature_parmsClassId = 0;
int HELIX_feature_parmsClassId = 0;

namespace {

class FeatureParms : public Orvo::OM::SubObject {
public:
    static Orvo::OM::Object* Create(void* memory, int classId, void* omData) {
        return memory ? new (memory) FeatureParms(classId, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(FeatureParms); }

private:
    FeatureParms(int classId, void* omData) : Orvo::OM::SubObject(classId, omData) {}
};

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

Orvo::OM::ClassRegistrant g_splineLaw("Orvo::SPLINE_LAW_feature_parms", 0, nullptr, &SPLINE_LAW_feature_parmsClassId,
                                      100, Orvo::OM::kClassSubObject, 0, nullptr, "Orvo::OM::SubObject",
                                      "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1, FeatureParms::Create, FeatureParms::Size,
                                      nullptr, nullptr);
Orvo::OM::ClassRegistrant g_helix("Orvo::HELIX_feature_parms", 0, nullptr, &HELIX_feature_parmsClassId, 200,
                                  Orvo::OM::kClassSubObject, 0, nullptr, "Orvo::OM::SubObject", "Orvo::SOLIDSHAPE", 2,
                                  kSchemaNames, 1, FeatureParms::Create, FeatureParms::Size, nullptr, nullptr);

}  // namespace
