// The expressions that drive a point, with a description of each: the scalars of
// its definition that an expression gives, found through the definitions that
// hold scalars (recursively through the points they start from). The point
// expression of an expression point is no expression of the expression table in
// this host (docu/exp_point.h, a class of its own), so such a point lists none.
#include <cmath>
#include <cstdio>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "points/POINT.h"
#include "points/point.h"
#include "scalars/OFFSET.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"

using namespace Orvo;

namespace {

// Size of each description, as callers allocate for it.
constexpr std::size_t kDescriptionSize = 1024;
// Axes of a frame and of the work coordinate system agree within this.
constexpr double kAxisTolerance = 1e-10;

// Label formats by number; each starts with the prefix and its separator.
const char* const kLabels[] = {
    "%s%sPoint on Curve Parameter",
    "%s%sPoint on Surface U Parameter",
    "%s%sPoint on Surface V Parameter",
    "%s%sAngle",
    "%s%sX",
    "%s%sY",
    "%s%sZ",
    "%s%sXC",
    "%s%sYC",
    "%s%sZC",
    "%s%sDX",
    "%s%sDY",
    "%s%sDZ",
    "%s%sLocation between Points",
    "%s%sPoint Expression",
    "%s%sOffset Delta X",
    "%s%sOffset Delta Y",
    "%s%sOffset Delta Z",
    "%s%sOffset Radius",
    "%s%sOffset Angle",
    "%s%sOffset Angle 1",
    "%s%sOffset Angle 2",
    "%s%sOffset Distance",
    "%s%sOffset Arc Length",
    "%s%sOffset Percent",
};

struct Listing {
    const char* prefix;
    EXP_expression*** expressions;
    char*** descriptions;
    int* count;

    void Add(EXP_expression* expression, int label) {
        int n = *count + 1;
        *expressions = static_cast<EXP_expression**>(SM_realloc(*expressions, sizeof(EXP_expression*) * n));
        *descriptions = static_cast<char**>(SM_realloc(*descriptions, sizeof(char*) * n));
        auto* text = static_cast<char*>(SM_alloc(kDescriptionSize));
        // Bounded: a long prefix is cut, never written past the text.
        std::snprintf(text, kDescriptionSize, nat110(kLabels[label]), prefix ? prefix : "", prefix ? " - " : "");
        (*expressions)[n - 1] = expression;
        (*descriptions)[n - 1] = text;
        *count = n;
    }
    // The expression of a scalar driven by one; nothing for any other scalar.
    void AddScalar(tag_t scalar, int label) {
        if (scalar == NULL_TAG || !SCALAR_is_scalar(scalar)) return;
        SO_parms* parms = SO_ask_parms(scalar);
        if (parms && OM::IsSubClass(parms->GetClassId(), SCALAR_exp_parmsClassId))
            Add(OM::TagToPointer<EXP_expression>(SCALAR_ask_exp(scalar)), label);
    }
};

bool Is(const SO_parms* parms, int classId) { return OM::IsSubClass(parms->GetClassId(), classId); }

// A frame whose coordinates read as XC, YC, ZC: a coordinate system without
// definition, or one whose frame is a plain transform standing where the work
// coordinate system stands (origins within the distance tolerance, axes within
// 1e-10).
bool IsWorkFrame(tag_t csys) {
    if (!SO_is_so(csys)) return true;
    for (tag_t parent : SO_ask_parents(csys, SO_PARENTS_ANY)) {
        if (!XFORM_is_xform(parent) || !XFORM_is_xform_dumb(parent)) continue;
        double origin[3];
        MTX3_s wcs;
        WCS_ask_origin(origin);
        WCS_ask_matrix(&wcs);
        const Math::Point3 o = XFORM_ask_point(parent);
        const Math::Vector3 axes[3] = {XFORM_ask_x_direction(parent), XFORM_ask_y_direction(parent),
                                       XFORM_ask_z_direction(parent)};
        const double tolerance = TOLER_ask_distance_tol();
        if (Math::Distance2(o.data(), origin) >= tolerance * tolerance) return false;
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 3; ++i)
                if (std::fabs(axes[row].data()[i] - wcs.m[3 * row + i]) > kAxisTolerance) return false;
        return true;
    }
    return false;
}

// The scalar an extracted scalar reads, for the offsets that list their source's
// expression.
tag_t SourceOfExtracted(tag_t scalar) {
    if (scalar == NULL_TAG || !SCALAR_is_scalar(scalar)) return scalar;
    SO_parms* parms = SO_ask_parms(scalar);
    if (parms && OM::IsSubClass(parms->GetClassId(), SCALAR_extract_parmsClassId))
        return static_cast<SCALAR_extract_parms*>(parms)->GetSourceScalar();
    return scalar;
}

// The expressions of an offset's scalars, by the kind of its definition.
void ListOffset(tag_t offset, Listing& out) {
    if (offset == NULL_TAG || !TAG_ask_tag_loaded(offset)) return;
    SO_parms* parms = SO_ask_parms(offset);
    if (!parms) return;
    if (Is(parms, OFFSET_three_scalars_parmsClassId)) {
        auto* d = static_cast<OFFSET_three_scalars_parms*>(parms);
        out.AddScalar(d->GetX(), 15);
        out.AddScalar(d->GetY(), 16);
        out.AddScalar(d->GetZ(), 17);
    } else if (Is(parms, OFFSET_cylindrical_parmsClassId)) {
        auto* d = static_cast<OFFSET_cylindrical_parms*>(parms);
        out.AddScalar(SourceOfExtracted(d->GetRadius()), 18);
        out.AddScalar(SourceOfExtracted(d->GetAngle()), 19);
        out.AddScalar(SourceOfExtracted(d->GetZdelta()), 17);
    } else if (Is(parms, OFFSET_spherical_parmsClassId)) {
        auto* d = static_cast<OFFSET_spherical_parms*>(parms);
        out.AddScalar(SourceOfExtracted(d->GetRadius()), 18);
        out.AddScalar(SourceOfExtracted(d->GetAngle1()), 20);
        out.AddScalar(SourceOfExtracted(d->GetAngle2()), 21);
    } else if (Is(parms, OFFSET_dir_dist_parmsClassId)) {
        out.AddScalar(static_cast<OFFSET_dir_dist_parms*>(parms)->GetDistance(), 22);
    }
}

void ListPoint(tag_t point, Listing& out) {
    if (point == NULL_TAG || !TAG_ask_pointer_of_tag(point)) return;
    SO_parms* parms = SO_ask_parms(point);
    if (!parms) return;
    if (Is(parms, POINT_three_scalars_parmsClassId)) {
        auto* d = static_cast<POINT_three_scalars_parms*>(parms);
        out.AddScalar(d->GetX(), 4);
        out.AddScalar(d->GetY(), 5);
        out.AddScalar(d->GetZ(), 6);
    } else if (Is(parms, POINT_csys_3_scalars_parmsClassId)) {
        auto* d = static_cast<POINT_csys_3_scalars_parms*>(parms);
        // Coordinates in a plain frame, or one that stands where the work
        // coordinate system stands, are XC, YC, ZC; in any other frame deltas.
        int first = IsWorkFrame(d->GetCsys()) ? 7 : 10;
        out.AddScalar(d->GetX(), first);
        out.AddScalar(d->GetY(), first + 1);
        out.AddScalar(d->GetZ(), first + 2);
    } else if (Is(parms, POINT_on_curve_parmsClassId)) {
        out.AddScalar(static_cast<POINT_on_curve_parms*>(parms)->GetT(), 0);
    } else if (Is(parms, POINT_on_surface_parmsClassId)) {
        auto* d = static_cast<POINT_on_surface_parms*>(parms);
        out.AddScalar(d->GetU(), 1);
        out.AddScalar(d->GetV(), 2);
    } else if (Is(parms, POINT_on_arc_at_angle_parmsClassId)) {
        out.AddScalar(static_cast<POINT_on_arc_at_angle_parms*>(parms)->GetAngle(), 3);
    } else if (Is(parms, POINT_between_points_parmsClassId)) {
        auto* d = static_cast<POINT_between_points_parms*>(parms);
        ListPoint(d->GetPoint1(), out);
        ListPoint(d->GetPoint2(), out);
        out.AddScalar(d->GetPercentage(), 13);
    } else if (Is(parms, POINT_offset_parmsClassId)) {
        auto* d = static_cast<POINT_offset_parms*>(parms);
        ListPoint(d->GetPoint(), out);
        ListOffset(d->GetOffset(), out);
    } else if (Is(parms, POINT_along_curve_parmsClassId)) {
        auto* d = static_cast<POINT_along_curve_parms*>(parms);
        ListPoint(d->GetPoint(), out);
        out.AddScalar(d->GetT(), d->GetOption() == 1 ? 24 : 23);
    }
}

}  // namespace

int POINT_ask_exps(tag_t point, const char* prefix, EXP_expression*** expressions, char*** descriptions, int* count) {
    if (!RM_is_entity(point) || RM_ask_entity_type(point) != 2) return POINT_ERR_EXPS_NOT_A_POINT;
    if (!expressions || !descriptions || !count) return POINT_ERR_EXPS_NO_OUTPUT;
    Listing out{prefix, expressions, descriptions, count};
    ListPoint(point, out);
    return 0;
}
