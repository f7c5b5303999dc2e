// Units of measure of a part. Each part keeps one object per unit that has been
// asked for (a top object of the part, saved with it), so that values of the
// part can name their unit by reference. A unit belongs to one measure (length,
// mass, angle, force) and converts to the part's base unit of that measure: the
// base units are millimetre, kilogram and newton in millimetre parts and inch,
// pound-mass and pound-force in inch parts; angles are in degrees in both.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class UNIT_type : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId nameAttId;
    static OM::AttributeId measureAttId;
    static OM::AttributeId factorAttId;

    char* m_name;     // untranslated name ("MilliMeter", "Degrees", ...)
    int m_measure;    // UNIT_measure_t
    double m_factor;  // one of this unit in the measure's reference unit (mm, kg, radian, N)

protected:
    friend struct Docu::ClassAccess;
    UNIT_type(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~UNIT_type() override = default;
};

}  // namespace Orvo

extern int UNIT_typeClassId;

// Measure types of units.
enum UNIT_measure_t : int {
    UNIT_measure_length = 0,
    UNIT_measure_mass = 3,
    UNIT_measure_angle = 7,
    UNIT_measure_force = 10,
};

// The unit of the measure known by its untranslated name ("MilliMeter", "Meter",
// "Inch", "Foot"; "Kilogram", "Gram", "PoundMass"; "Radian", "Degrees"; "Newton",
// "PoundForce"), in the part of `partOrObject`; null when the measure has no unit
// of that name. The part's unit object is made on first ask.
Orvo::UNIT_type* UNITS_get_unit_type_by_untranslated_name(tag_t partOrObject, int measure, const char* name);
// The part's base unit of a measure (null for an unknown measure).
Orvo::UNIT_type* UNITS_ask_base_unit_type(tag_t partOrObject, int measure);
// A value given in `unit`, expressed in the base unit of the unit's measure in the
// unit's part. Raises DOCU_ERR_BAD_ARGUMENT for a null unit.
double UNIT_get_zw_base_unit_value(const Orvo::UNIT_type* unit, double value);
// A value given in `from`, expressed in `to` (units of one measure; raises
// DOCU_ERR_BAD_ARGUMENT for a null unit or units of different measures).
double UNIT_convert_value(const Orvo::UNIT_type* from, const Orvo::UNIT_type* to, double value);
const char* UNIT_ask_name(const Orvo::UNIT_type* unit);
int UNIT_ask_measure(const Orvo::UNIT_type* unit);
