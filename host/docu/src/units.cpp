// Units of measure: the catalogue of known units, the part's unit objects made on
// demand, and conversion to the part's base units.
#include "docu/units.h"

#include <cstring>

#include "bedrock/error.h"
#include "docu/om_table.h"
#include "docu_internal.h"

using namespace Orvo;

// Turns a measure and a unit name, or a measure alone, into a unit object of one part, and
// converts values between such objects. A request first resolves the tag to its part, then looks
// the name up in a constant table, and only then searches the part or adds an object to it. Asking
// for a unit, even through a conversion to base units, can therefore add an object to the part.
// Conversion works from the factors stored in the objects, not from the table.
int UNIT_typeClassId = 0;

namespace Orvo {
// A reference, so both names read and write one integer.
int& UNIT_type::ThisClassId = UNIT_typeClassId;
OM::AttributeId UNIT_type::nameAttId;
OM::AttributeId UNIT_type::measureAttId;
OM::AttributeId UNIT_type::factorAttId;
}  // namespace Orvo

namespace {

const char* const kSchemaNames[] = {"DOCU", "Orvo::DOCU"};

OM::ClassAttributeStruct g_unitAtts[] = {
    Docu::AttributeEntry(&UNIT_typeClassId, &UNIT_type::nameAttId, "name", 801, OM_FIELD_OFFSET(UNIT_type, m_name),
                         OM::kTypeString),
    Docu::AttributeEntry(&UNIT_typeClassId, &UNIT_type::measureAttId, "measure", 802,
                         OM_FIELD_OFFSET(UNIT_type, m_measure), OM::kTypeInt),
    Docu::AttributeEntry(&UNIT_typeClassId, &UNIT_type::factorAttId, "factor", 803,
                         OM_FIELD_OFFSET(UNIT_type, m_factor), OM::kTypeDouble),
};

// The 3 and the 2 are the lengths of g_unitAtts and kSchemaNames; adding an entry to either means
// raising its count here.
OM::ClassRegistrant g_unitRegistrant("Orvo::UNIT_type", 0, nullptr, &UNIT_typeClassId, 800, 0, 3, g_unitAtts,
                                     "Orvo::OM::TaggedObject", "Orvo::DOCU", 2, kSchemaNames, 1,
                                     Docu::ClassAccess::Create<UNIT_type>, Docu::ClassAccess::Size<UNIT_type>, nullptr,
                                     nullptr);

struct KnownUnit {
    int measure;
    const char* name;
    double factor;  // in the measure's reference unit: mm, kg, radian, N
};

constexpr double kPi = 3.14159265358979323846;

// Exact by definition: the inch (25.4 mm), the pound (0.45359237 kg) and the
// pound-force (that mass under standard gravity 9.80665 m/s²).
constexpr KnownUnit kUnits[] = {
    {UNIT_measure_length, "MilliMeter", 1.0},
    {UNIT_measure_length, "Meter", 1000.0},
    {UNIT_measure_length, "Inch", 25.4},
    {UNIT_measure_length, "Foot", 304.8},
    {UNIT_measure_mass, "Kilogram", 1.0},
    {UNIT_measure_mass, "Gram", 0.001},
    {UNIT_measure_mass, "PoundMass", 0.45359237},
    {UNIT_measure_angle, "Radian", 1.0},
    {UNIT_measure_angle, "Degrees", kPi / 180.0},
    {UNIT_measure_force, "Newton", 1.0},
    {UNIT_measure_force, "PoundForce", 0.45359237 * 9.80665},
};

// Matches measure and exact, case-sensitive name together, so "Inch" asked as a mass gives null. A
// null name also gives null, which lets BaseUnitName's result be passed on untested.
const KnownUnit* Known(int measure, const char* name) {
    if (!name) return nullptr;
    for (const KnownUnit& u : kUnits)
        if (u.measure == measure && std::strcmp(u.name, name) == 0) return &u;
    return nullptr;
}

// Any part units other than inches select the metric names, and angles use degrees in both cases.
// An unknown measure gives null.
const char* BaseUnitName(int measure, int partUnits) {
    const bool inch = partUnits == PART_UNITS_INCHES;
    switch (measure) {
    case UNIT_measure_length: return inch ? "Inch" : "MilliMeter";
    case UNIT_measure_mass: return inch ? "PoundMass" : "Kilogram";
    case UNIT_measure_angle: return "Degrees";
    case UNIT_measure_force: return inch ? "PoundForce" : "Newton";
    default: return nullptr;
    }
}

const UNIT_type& Checked(const UNIT_type* unit) {
    if (!unit) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No unit given");
    return *unit;
}

// The part's object of a known unit: found among the part's members (units are
// few and asked rarely), or made.
UNIT_type* UnitOfPart(tag_t part, const KnownUnit& known) {
    OM_rog_t group = OM_ask_root_object_group(Docu::Part(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        // The cast below checks nothing, so the class is compared first; the group also yields
        // members of other classes.
        if (!o || o->GetClassId() != UNIT_typeClassId) continue;
        auto* unit = static_cast<UNIT_type*>(o);
        // The factor is not compared: an object already in the part is returned with the factor it
        // holds.
        if (unit->m_measure == known.measure && unit->m_name && std::strcmp(unit->m_name, known.name) == 0) return unit;
    }
    // Reached only when no member matched, so a repeated request finds this object instead of
    // making a second.
    auto* unit = static_cast<UNIT_type*>(OM_create_object(UNIT_typeClassId));
    OM_add_to_root_object_group(group, unit);
    OM_set_string(unit, UNIT_type::nameAttId, known.name);
    OM_set_int(unit, UNIT_type::measureAttId, known.measure);
    OM_set_double(unit, UNIT_type::factorAttId, known.factor);
    return unit;
}

tag_t PartOf(tag_t partOrObject) {
    Docu::EnsureErrorTexts();
    tag_t part = Docu::PartOfObject(Docu::LiveObject(partOrObject));
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Object %u is in no part", partOrObject);
    return part;
}

}  // namespace

// The tag is resolved before the name, so a tag without a part raises even when the name is
// unknown. An unknown name returns null and creates nothing.
UNIT_type* UNITS_get_unit_type_by_untranslated_name(tag_t partOrObject, int measure, const char* name) {
    tag_t part = PartOf(partOrObject);
    const KnownUnit* known = Known(measure, name);
    return known ? UnitOfPart(part, *known) : nullptr;
}

UNIT_type* UNITS_ask_base_unit_type(tag_t partOrObject, int measure) {
    tag_t part = PartOf(partOrObject);
    return UNITS_get_unit_type_by_untranslated_name(part, measure, BaseUnitName(measure, PART_ask_units(part)));
}

// The base follows the part that holds the unit: 2 in Foot gives 24 in an inch part and 609.6 in a
// millimetre part.
double UNIT_get_zw_base_unit_value(const UNIT_type* unit, double value) {
    const UNIT_type& u = Checked(unit);
    const UNIT_type* base = UNITS_ask_base_unit_type(Docu::PartOfObject(&u), u.m_measure);
    return UNIT_convert_value(&u, base, value);
}

double UNIT_convert_value(const UNIT_type* from, const UNIT_type* to, double value) {
    const UNIT_type& a = Checked(from);
    const UNIT_type& b = Checked(to);
    // MilliMeter and Kilogram both have factor 1.0, so without this test the shortcut below would
    // pass a length off as a mass.
    if (a.m_measure != b.m_measure)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Units %s and %s measure different quantities",
                    a.m_name ? a.m_name : "", b.m_name ? b.m_name : "");
    // Equal factors return the value untouched, sparing it the rounding of a multiplication and a
    // division.
    if (&a == &b || a.m_factor == b.m_factor) return value;
    return value * a.m_factor / b.m_factor;
}

// Hands out the unit's own string, not a copy, so it must not be used after the unit is gone or
// renamed.
const char* UNIT_ask_name(const UNIT_type* unit) {
    const char* name = Checked(unit).m_name;
    return name ? name : "";
}

int UNIT_ask_measure(const UNIT_type* unit) { return Checked(unit).m_measure; }
