// Owners of the records the surface constructions make for a scope: each frees
// its record with the record's own destructor when the scope ends.
#pragma once

#include <memory>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "numerics/ffm_records.h"

namespace Orvo::Surfaces {

struct CurveFree {
    void operator()(BCURVE_DATA* c) const { ev0952(c); }
};
struct SurfaceFree {
    void operator()(BSURF_DATA* s) const { ev4350(s); }
};
struct SystemFree {
    void operator()(LINEAR_SYSTEM_INFO* s) const { FFU_destruct_linear_system(s); }
};
struct PointsFree {
    void operator()(DATA_POINT_INFO* p) const { FFU_destruct_data_point_info(1, &p); }
};
struct HandleFree {  // a handle over a record the caller keeps
    void operator()(CALC_CURVE_struct_s* c) const { ev0951(c); }
};
struct SmFree {
    void operator()(void* p) const { SM_free(p); }
};
using CurvePtr = std::unique_ptr<BCURVE_DATA, CurveFree>;
using SurfacePtr = std::unique_ptr<BSURF_DATA, SurfaceFree>;
using SystemPtr = std::unique_ptr<LINEAR_SYSTEM_INFO, SystemFree>;
using PointsPtr = std::unique_ptr<DATA_POINT_INFO, PointsFree>;
using HandlePtr = std::unique_ptr<CALC_CURVE_struct_s, HandleFree>;

}  // namespace Orvo::Surfaces
