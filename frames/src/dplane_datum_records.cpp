// The constraint records of datum-plane features, served from the datum planes:
// a constraint-defined plane gives its definition's record, any other plane a
// record without constraints; both carry the plane's placement. A record
// written back may change only what the definition keeps, its flip, and the
// plane is then handed to the update with its own option.
#include <algorithm>

#include "bedrock/debug.h"
#include "docu/so.h"
#include "frames/DPLANE.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "solidshape/datum_constr.h"

namespace {

Orvo::DPLANE_CONSTRAINT_parms* ConstraintDefinition(tag_t dplane) {
    Orvo::OM::Object* parms = SO_ask_parms(dplane);
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), Orvo::DPLANE_CONSTRAINT_parmsClassId)) return nullptr;
    return static_cast<Orvo::DPLANE_CONSTRAINT_parms*>(parms);
}

int ReadRecord(tag_t dplane, CONSTR_MNGMT_data_t* record) {
    const Orvo::DPLANE_CONSTRAINT_parms* definition = ConstraintDefinition(dplane);
    if (definition) {
        if (DPLANE_CONSTRAINT_fill_record(definition, record) != 0)
            return RDEBUG_REFUSE(DPLANE_ERR_INVALID_CONSTRAINTS, "DATUM_CONSTR_get_constraint_data",
                                 "datum plane %u has more constraints than a record holds", dplane);
    } else {
        CONSTR_MNGMT_init_data(record);
        record->version = SO_is_so(dplane) ? SO_ask_algorithm_version(dplane) : 0;
    }
    const Orvo::Math::Point3 origin = DPLANE_ask_point(dplane);
    const Orvo::Math::Vector3 normal = DPLANE_ask_direction(dplane);
    const MTX3_s matrix = DPLANE_ask_matrix(dplane);
    record->origin[0] = origin.x, record->origin[1] = origin.y, record->origin[2] = origin.z;
    record->normal[0] = normal.x, record->normal[1] = normal.y, record->normal[2] = normal.z;
    std::copy(matrix.m, matrix.m + 9, record->matrix);
    record->method_type = 0;
    return 0;
}

// Whether two constraint entries ask for the same constraint.
bool SameConstraint(const CONSTR_MNGMT_constraint_t& a, const CONSTR_MNGMT_constraint_t& b) {
    return a.geom == b.geom && a.kind == b.kind && a.role == b.role && a.percent == b.percent && a.value == b.value &&
           a.exp == b.exp && a.reverse_section == b.reverse_section && a.frenet_subtype == b.frenet_subtype;
}

int WriteRecord(tag_t dplane, const CONSTR_MNGMT_data_t* record) {
    CONSTR_MNGMT_data_t current;
    const int read = ReadRecord(dplane, &current);
    if (read != 0) return read;
    if (record->num_constraints != current.num_constraints)
        return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NOT_KEPT, "DATUM_CONSTR_replace_constraint_data",
                             "datum plane %u has %d constraints, the record %d", dplane, current.num_constraints,
                             record->num_constraints);
    for (int i = 0; i < current.num_constraints; ++i)
        if (!SameConstraint(record->constraints[i], current.constraints[i]))
            return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NOT_KEPT, "DATUM_CONSTR_replace_constraint_data",
                                 "datum plane %u cannot keep constraint %d as the record gives it", dplane, i);
    const bool flip = record->flip != 0;
    if (flip == (current.flip != 0)) return 0;
    Orvo::DPLANE_CONSTRAINT_parms* definition = ConstraintDefinition(dplane);
    if (!definition)
        return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NOT_KEPT, "DATUM_CONSTR_replace_constraint_data",
                             "datum plane %u has no definition to keep a flip", dplane);
    definition->SetFlipFlag(flip);
    SO_update_called_from_replace(dplane, SO_ask_update_option(dplane));
    return 0;
}

// Installed when the library loads; the datum planes live as long as it.
const struct DatumRecordInstaller {
    DatumRecordInstaller() { DATUM_CONSTR_set_record_services(&ReadRecord, &WriteRecord); }
    ~DatumRecordInstaller() { DATUM_CONSTR_set_record_services(nullptr, nullptr); }
} g_datumRecordInstaller;

}  // namespace
