// The fixture of the extracted-curve tests: a library part with lines, B-curves and
// frames to extract from, samples of a curve and their comparison, and the updates
// that make an extracted curve follow its parent.
#pragma once


#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docutools/bcurve_entities.h"
#include "numera/bcdf.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/ABC.h"
#include "curves/conic_services.h"
#include "curves/curve_extract.h"
#include "docu/es_attribute_cache.h"
#include "docu/om_table.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "testsupport/occurrences.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/interpart.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "testsupport/referring_entity.h"
#include "timeline/cmcp.h"
#include "timeline/edge_refs.h"
#include "timeline/feature_versions.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "timeline/linked_features.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"

namespace curveextractfixture {

using Orvo::Math::Point3;
using Orvo::WireFrame::CurveExtractParms;

inline constexpr double kTol = 1e-9;

inline CurveExtractParms* Parms(tag_t curve) { return static_cast<CurveExtractParms*>(SO_ask_parms(curve)); }

// Points of a curve at n + 1 evenly spaced parameters of its range.
inline std::vector<Point3> Samples(tag_t curve, int n = 8) {
    EVC_scoped_curve c(EVC_initialize(curve));
    EXPECT_NE(c.curve, nullptr);
    if (!c.curve) return {};
    double range[2];
    EVC_ask_curve_limits(c.curve, range);
    std::vector<Point3> out;
    for (int i = 0; i <= n; ++i) {
        double p[3];
        EVC_evaluate(c.curve, 0, range[0] + (range[1] - range[0]) * i / n, p);
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

// A frame: origin (3, -2, 5), X and Y turned about Z by 30 degrees and about X by 20, scale s.
inline tag_t Frame(tag_t part, double scale = 1.0) {
    const double a = 0.5235987755982988, b = 0.3490658503988659;
    const Point3 origin{3, -2, 5};
    const Orvo::Math::Vector3 x{std::cos(a), std::sin(a), 0};
    const Orvo::Math::Vector3 y{-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b)};
    return XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, scale);
}

// The parent's point mapped as the transform maps points: a column, divided by w.
inline Point3 Mapped(tag_t xform, const Point3& p) {
    const MTX4_s m = XFORM_ask_xform(xform);
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = (m.m[4 * r] * p.x + m.m[4 * r + 1] * p.y + m.m[4 * r + 2] * p.z + m.m[4 * r + 3]) / m.m[15];
    return {out[0], out[1], out[2]};
}

inline void ExpectSamePoints(const std::vector<Point3>& a, const std::vector<Point3>& b, double tol = kTol) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, tol) << i;
        EXPECT_NEAR(a[i].y, b[i].y, tol) << i;
        EXPECT_NEAR(a[i].z, b[i].z, tol) << i;
    }
}

class ExtractedCurves : public testsupport::LibraryPartTest {
protected:
    tag_t Line(tag_t inPart, double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(inPart, c, &line);
        return line;
    }
    tag_t Extract(tag_t parent, tag_t xform = NULL_TAG, tag_t inPart = NULL_TAG) {
        return CURVE_create_extract(inPart ? inPart : part, SO_update_within_modeling, parent, 0, -1, xform, 0.0);
    }
    // A polynomial cubic B-curve entity of 8 poles in the part; 0 when it cannot be made.
    tag_t Cubic() {
        BCURVE_DATA* record = BCEV_alloc_bcurve_data(8, 4, 0);
        double poles[32];
        for (int k = 0; k < 8; ++k) {
            const double pole[4] = {1.0 * k, std::sin(0.7 * k), std::cos(0.4 * k), 1.0};
            std::copy(pole, pole + 4, poles + 4 * k);
        }
        em0952(poles, record);
        EVC_scoped_curve handle(ev09p1(record));
        tag_t cubic = NULL_TAG;
        int status = -1;
        kcrvev(handle.curve, &cubic, &status);
        return status == 0 ? cubic : NULL_TAG;
    }
    // Extracted curves follow their parents in updates where the interpart services
    // logged them for a change (otherwise an update after a change passes them by).
    static void UpdateLinked(tag_t curve) {
        IP_log_for_change(curve);
        UPDATE_do_update();
    }
    // An edit of the definition itself: the curve is evaluated again, as a change of
    // its link.
    static void UpdateEdited(tag_t curve) {
        IP_log_for_change(curve);
        UPDATE_log_entity_to_update(curve);
        UPDATE_do_update();
    }
};

// The extracted curve of a part: the curve entity whose definition is an extract.
inline tag_t ExtractedCurveOf(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t tag = OM_cycle_root_object_group(group, NULL_TAG); tag; tag = OM_cycle_root_object_group(group, tag))
        if (SO_is_so(tag) && SO_ask_parms(tag) &&
            Orvo::OM::IsSubClass(SO_ask_parms(tag)->GetClassId(), CurveExtractParms::ThisClassId))
            return tag;
    return NULL_TAG;
}

}  // namespace curveextractfixture
