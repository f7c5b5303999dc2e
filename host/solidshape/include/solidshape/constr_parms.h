// The constraint objects of constraint-defined planes: sub-objects that a plane
// definition owns, one per constraint entry of the constraint-manager record
// (solidshape/constr_plane.h). Each holds its geometry, geometry code, kind,
// value or expression, orientation and flip; its class tells the kind
// (coincidence, parallel, perpendicular, tangent, bisector, distance, angle,
// section; a distance's flip is its side value in the record), the distance,
// angle and section constraints being dimension constraints, which carry the
// expression of their value. A section constraint (the plane across a curve at
// a parameter, percentage or length along it) also keeps its reverse-section
// flag, its Frenet subtype and its percent flag.
#pragma once

#include "bedrock/om.h"
#include "solidshape/constr_plane.h"

namespace Orvo {

class CONSTR_PARMS : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId kindAttId;
    static OM::AttributeId geomAttId;
    static OM::AttributeId geom_codeAttId;
    static OM::AttributeId valueAttId;
    static OM::AttributeId expAttId;
    static OM::AttributeId flipAttId;
    static OM::AttributeId orientationAttId;
    static OM::AttributeId roleAttId;

    int m_kind;
    tag_t m_geom;
    int m_geomCode;
    double m_value;
    tag_t m_exp;
    bool m_flip;
    int m_orientation;
    int m_role;

protected:
    friend struct CONSTR_ClassAccess;
    CONSTR_PARMS(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~CONSTR_PARMS() override = default;
};

class CONSTR_SECT_PARMS : public CONSTR_PARMS {
public:
    static int& ThisClassId;
    static OM::AttributeId reverse_sectionAttId;
    static OM::AttributeId frenet_subtypeAttId;
    static OM::AttributeId percentAttId;

    int m_reverseSection;
    int m_frenetSubtype;
    int m_percent;

protected:
    friend struct CONSTR_ClassAccess;
    CONSTR_SECT_PARMS(int classId, void* omData) : CONSTR_PARMS(classId, omData) {}
    ~CONSTR_SECT_PARMS() override = default;
};

}  // namespace Orvo

extern int CONSTR_PARMSClassId;
extern int CONSTR_DIM_PARMSClassId;     // dimension constraints (abstract)
extern int CONSTR_DIST_PARMSClassId;    // distance (kind 5)
extern int CONSTR_ANG_PARMSClassId;     // angle (kind 6)
extern int CONSTR_COIN_PARMSClassId;    // coincidence: the plane through the geometry (kind 0)
extern int CONSTR_PARL_PARMSClassId;    // parallel (kind 1)
extern int CONSTR_PERP_PARMSClassId;    // perpendicular (kind 2)
extern int CONSTR_TGT_PARMSClassId;     // tangent (kind 3)
extern int CONSTR_BISECT_PARMSClassId;  // bisector (kind 4)
extern int CONSTR_SECT_PARMSClassId;    // section of a curve (kind 7)

// The class of the constraint objects of a kind; 0 for a kind without one.
int CONSTR_class_of_kind(int kind);

// A new constraint object (not yet owned) from a record entry.
Orvo::CONSTR_PARMS* CONSTR_create_from_entry(const CONSTR_MNGMT_constraint_t* entry);

// The constraint objects describe themselves into the record: both counts, and
// per entry the geometry, its code, the kind, the role, the orientation, the
// value (an expression's current value when there is one), the expression and
// its name ("0.0" without one); a section constraint also its reverse-section
// flag, Frenet subtype and percent flag. `solve` is accepted for the exchange and changes
// nothing here. Returns the number of entries written; more than the record's
// three entries raises CONSTR_ERR_BAD_RECORD.
int CONSTR_get_constraint_data(int count, Orvo::CONSTR_PARMS* const* constraints, CONSTR_MNGMT_data_t* data,
                               bool solve);
// New constraint objects, one per entry of the record, in `constraints` (room
// for three). Returns their number. An entry of a kind without class raises
// CONSTR_ERR_BAD_RECORD, nothing made.
int CONSTR_set_constraint_data(const CONSTR_MNGMT_data_t* data, Orvo::CONSTR_PARMS** constraints);
// Writes the record's geometry tags into the constraint objects (with `set`
// true), or the objects' geometry tags into the record (with false).
void CONSTR_set_geom_tags(int count, Orvo::CONSTR_PARMS* const* constraints, CONSTR_MNGMT_data_t* data, bool set);
// Before the constraints are rebuilt from a record: every expression of the old
// constraints that the record no longer names is deleted; the others are reused
// by the new constraints.
void CONSTR_delete_or_reuse_expressions(int count, Orvo::CONSTR_PARMS* const* constraints,
                                        const CONSTR_MNGMT_data_t* data);
// Whether the object is a dimension constraint (distance or angle).
bool CONSTR_is_dimension(const Orvo::OM::Object* constraint);
// Negates an expression: its formula becomes "-(formula)".
void CONSTR_MNGMT_negate_exp(tag_t exp);
