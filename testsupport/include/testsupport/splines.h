// Spline entities of the library in a test or benchmark: the start-up the spline
// family needs, and a B-curve definition of the test whose poles are its parent
// points (a clamped uniform B-spline of the degree asked for), so that a spline
// follows moved points through the curve update as any smart spline does.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/om_table.h"
#include "docu/so.h"
#include "docutools/bcurve_entities.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "testsupport/curves.h"

namespace testsupport {

// The whole start-up of the library (the spline family's steps among them).
inline void StartSplines() {
    StartCurves();
    LIBFIGUR_init_zwufun();
}

// A spline whose poles are its parent points, in order.
class PolesThroughPointsParms : public Orvo::BCURVE_parms {
public:
    static inline int classId = 0;
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId pointsAttId;
    static inline Orvo::OM::AttributeId degreeAttId;
    static inline int evaluations = 0;
    Orvo::OM::VarArray m_points;
    int m_degree;

    SO_evaluate_status_t evaluate_curve_parms(SO_update_mode_t, tag_t, tag_t* new_curve) override {
        ++evaluations;
        const int n = OM_ask_array_length(this, pointsAttId);
        std::vector<PNT4_s> poles(n);
        for (int i = 0; i < n; ++i) {
            double p[3];
            ES_ask_coordinates_of_point(OM_ask_tag_elem(this, pointsAttId, i), p);
            poles[i] = {p[0], p[1], p[2], 1.0};
        }
        BCURVE_DATA* record = nullptr;
        if (BCURVE_convert_to_bcd(m_degree, 0, n, poles.data(), &record) != 0) return SO_evaluate_failed;
        const int status = k0990c(record, new_curve);
        ev0952(record);
        return status == 0 ? SO_evaluate_ok : SO_evaluate_failed;
    }

    static void Register() {
        static Orvo::OM::ClassAttributeStruct atts[] = {
            Orvo::Docu::AttributeEntry(
                &classId, &pointsAttId, "points", 101, OM_FIELD_OFFSET(PolesThroughPointsParms, m_points),
                Orvo::OM::kTypeTag, Orvo::OM::kAttVariableArray | Orvo::OM::kAttReference, Orvo::OM::kVariableLength),
            Orvo::Docu::AttributeEntry(&classId, &degreeAttId, "degree", 102,
                                       OM_FIELD_OFFSET(PolesThroughPointsParms, m_degree), Orvo::OM::kTypeInt),
        };
        static const char* const names[] = {"TestSplines", "Test::Splines"};
        static Orvo::OM::ClassRegistrant registrant(
            "Test::PolesThroughPointsParms", 0, nullptr, &classId, 100, Orvo::OM::kClassSubObject, 2, atts,
            "Orvo::BCURVE_parms", "Test::Splines", 2, names, 1,
            Orvo::Docu::ClassAccess::Create<PolesThroughPointsParms>,
            Orvo::Docu::ClassAccess::Size<PolesThroughPointsParms>, nullptr, nullptr);
        static const bool declared = (SO_declare_parent_attribute(classId, &pointsAttId, true), true);
        (void)declared;
    }

    // A new smart spline of the degree through the points' poles, updated with the option.
    static tag_t Create(const std::vector<tag_t>& points, int degree,
                        SO_update_option_t option = SO_update_within_modeling) {
        Register();
        const tag_t curve = BCURVE__create(classId);
        auto* parms = static_cast<PolesThroughPointsParms*>(SO_ask_parms(curve));
        OM_set_int(parms, degreeAttId, degree);
        OM_set_array_length(parms, pointsAttId, static_cast<int>(points.size()));
        OM_set_tags(parms, pointsAttId, 0, static_cast<int>(points.size()), points.data());
        SO_update_called_from_create(curve, option);
        return curve;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    PolesThroughPointsParms(int id, void* omData) : Orvo::BCURVE_parms(id, omData) {}
};
inline int& PolesThroughPointsParms::ThisClassId = PolesThroughPointsParms::classId;

}  // namespace testsupport
