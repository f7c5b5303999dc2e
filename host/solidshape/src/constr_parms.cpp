// Registration of the constraint objects of constraint-defined planes and their
// exchange with the constraint-manager record.
#include "solidshape/constr_parms.h"

#include <cstring>
#include <string>

#include "bedrock/error.h"
#include "docu/exp.h"
#include "docu/om_table.h"
#include "docu/update.h"

using Orvo::CONSTR_PARMS;
using Orvo::CONSTR_SECT_PARMS;
using Orvo::Docu::AttributeEntry;
namespace OM = Orvo::OM;

// Registers a base constraint class, its kinds and a section class with the object manager, and
// copies constraints between those objects and the entries of the plane record. A kind number
// picks the class, and the class decides which attributes are exchanged: dimensions carry an
// expression, sections three more flags. Creating objects from a record leaves their geometry tags
// unset, so CONSTR_set_geom_tags has to follow. An expression's current value takes precedence
// over the stored number when a record is filled.
int CONSTR_PARMSClassId = 0;
int CONSTR_DIM_PARMSClassId = 0;
int CONSTR_DIST_PARMSClassId = 0;
int CONSTR_ANG_PARMSClassId = 0;
int CONSTR_COIN_PARMSClassId = 0;
int CONSTR_PARL_PARMSClassId = 0;
int CONSTR_PERP_PARMSClassId = 0;
int CONSTR_TGT_PARMSClassId = 0;
int CONSTR_BISECT_PARMSClassId = 0;
int CONSTR_SECT_PARMSClassId = 0;

namespace Orvo {
// A reference, so the class sees whatever id the global holds at the time of use rather than the 0
// it starts with.
int& CONSTR_PARMS::ThisClassId = CONSTR_PARMSClassId;
OM::AttributeId CONSTR_PARMS::kindAttId;
OM::AttributeId CONSTR_PARMS::geomAttId;
OM::AttributeId CONSTR_PARMS::geom_codeAttId;
OM::AttributeId CONSTR_PARMS::valueAttId;
OM::AttributeId CONSTR_PARMS::expAttId;
OM::AttributeId CONSTR_PARMS::flipAttId;
OM::AttributeId CONSTR_PARMS::orientationAttId;
OM::AttributeId CONSTR_PARMS::roleAttId;

int& CONSTR_SECT_PARMS::ThisClassId = CONSTR_SECT_PARMSClassId;
OM::AttributeId CONSTR_SECT_PARMS::reverse_sectionAttId;
OM::AttributeId CONSTR_SECT_PARMS::frenet_subtypeAttId;
OM::AttributeId CONSTR_SECT_PARMS::percentAttId;

// The functions the registrants hand to the object manager: they construct in memory supplied by
// the caller and pass a null block through as a null object.
struct CONSTR_ClassAccess {
    static OM::Object* Create(void* memory, int classId, void* omData) {
        return memory ? new (memory) CONSTR_PARMS(classId, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(CONSTR_PARMS); }
    // The section class has members of its own, so it needs its own constructor call and size; the
    // other kinds share Create and Size and differ only in classId.
    static OM::Object* CreateSection(void* memory, int classId, void* omData) {
        return memory ? new (memory) CONSTR_SECT_PARMS(classId, omData) : nullptr;
    }
    static std::size_t SizeOfSection(void*) { return sizeof(CONSTR_SECT_PARMS); }
};
}  // namespace Orvo

namespace {

using Access = Orvo::CONSTR_ClassAccess;

constexpr const char* kSchema = "Orvo::CONSTR";
const char* const kSchemaNames[] = {"CONSTR", "Orvo::CONSTR"};
constexpr unsigned kSchemaVersion = 1;
constexpr unsigned kSubObject = 0x200;
// Differs from kSubObject in the lowest bit and is used for the dimension class, which is
// registered without create and size functions.
constexpr unsigned kAbstractSubObject = 0x201;

// Ties each attribute id to a member's offset and type. The geometry and the expression are tags
// marked as references. The number of rows is repeated by hand as the 8 in g_base, so a new row
// must change both.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::kindAttId, "kind", 101, OM_FIELD_OFFSET(CONSTR_PARMS, m_kind),
                   OM::kTypeInt),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::geomAttId, "geom", 102, OM_FIELD_OFFSET(CONSTR_PARMS, m_geom),
                   OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::geom_codeAttId, "geom_code", 103,
                   OM_FIELD_OFFSET(CONSTR_PARMS, m_geomCode), OM::kTypeInt),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::valueAttId, "value", 104,
                   OM_FIELD_OFFSET(CONSTR_PARMS, m_value), OM::kTypeDouble),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::expAttId, "exp", 105, OM_FIELD_OFFSET(CONSTR_PARMS, m_exp),
                   OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::flipAttId, "flip", 106, OM_FIELD_OFFSET(CONSTR_PARMS, m_flip),
                   OM::kTypeLogical),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::orientationAttId, "orientation", 107,
                   OM_FIELD_OFFSET(CONSTR_PARMS, m_orientation), OM::kTypeInt),
    AttributeEntry(&CONSTR_PARMSClassId, &CONSTR_PARMS::roleAttId, "role", 108, OM_FIELD_OFFSET(CONSTR_PARMS, m_role),
                   OM::kTypeInt),
};

// Registrants in one source file are constructed in the order they are written, so a class stands
// before those that name it as their parent. Keep that order when adding a kind.
OM::ClassRegistrant g_base("Orvo::CONSTR_PARMS", 0, nullptr, &CONSTR_PARMSClassId, 100, kSubObject, 8, g_atts,
                           "Orvo::OM::SubObject", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                           Access::Size, nullptr, nullptr);

// The kinds: classes without attributes of their own.
OM::ClassRegistrant g_dim("Orvo::CONSTR_DIM_PARMS", 0, nullptr, &CONSTR_DIM_PARMSClassId, 200, kAbstractSubObject, 0,
                          nullptr, "Orvo::CONSTR_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr, nullptr,
                          nullptr, nullptr);
// The parent here is the dimension class, which is what makes CONSTR_is_dimension true for this
// kind and lets it keep an expression.
OM::ClassRegistrant g_dist("Orvo::CONSTR_DIST_PARMS", 0, nullptr, &CONSTR_DIST_PARMSClassId, 300, kSubObject, 0,
                           nullptr, "Orvo::CONSTR_DIM_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                           Access::Size, nullptr, nullptr);
OM::ClassRegistrant g_ang("Orvo::CONSTR_ANG_PARMS", 0, nullptr, &CONSTR_ANG_PARMSClassId, 400, kSubObject, 0, nullptr,
                          "Orvo::CONSTR_DIM_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                          Access::Size, nullptr, nullptr);
// From here to the bisector the parent is the base class itself, so these kinds are not dimensions
// and CONSTR_create_from_entry stores no expression for them.
OM::ClassRegistrant g_coin("Orvo::CONSTR_COIN_PARMS", 0, nullptr, &CONSTR_COIN_PARMSClassId, 500, kSubObject, 0,
                           nullptr, "Orvo::CONSTR_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                           Access::Size, nullptr, nullptr);
OM::ClassRegistrant g_parl("Orvo::CONSTR_PARL_PARMS", 0, nullptr, &CONSTR_PARL_PARMSClassId, 600, kSubObject, 0,
                           nullptr, "Orvo::CONSTR_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                           Access::Size, nullptr, nullptr);
OM::ClassRegistrant g_perp("Orvo::CONSTR_PERP_PARMS", 0, nullptr, &CONSTR_PERP_PARMSClassId, 700, kSubObject, 0,
                           nullptr, "Orvo::CONSTR_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                           Access::Size, nullptr, nullptr);
OM::ClassRegistrant g_tgt("Orvo::CONSTR_TGT_PARMS", 0, nullptr, &CONSTR_TGT_PARMSClassId, 800, kSubObject, 0, nullptr,
                          "Orvo::CONSTR_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create, Access::Size,
                          nullptr, nullptr);
OM::ClassRegistrant g_bisect("Orvo::CONSTR_BISECT_PARMS", 0, nullptr, &CONSTR_BISECT_PARMSClassId, 900, kSubObject, 0,
                             nullptr, "Orvo::CONSTR_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                             Access::Size, nullptr, nullptr);

// The section constraint: a dimension constraint (its value the place along the
// curve) with the flags of the section.
OM::ClassAttributeStruct g_sectionAtts[] = {
    AttributeEntry(&CONSTR_SECT_PARMSClassId, &CONSTR_SECT_PARMS::reverse_sectionAttId, "reverse_section", 1001,
                   OM_FIELD_OFFSET(CONSTR_SECT_PARMS, m_reverseSection), OM::kTypeInt),
    AttributeEntry(&CONSTR_SECT_PARMSClassId, &CONSTR_SECT_PARMS::frenet_subtypeAttId, "frenet_subtype", 1002,
                   OM_FIELD_OFFSET(CONSTR_SECT_PARMS, m_frenetSubtype), OM::kTypeInt),
    AttributeEntry(&CONSTR_SECT_PARMSClassId, &CONSTR_SECT_PARMS::percentAttId, "percent", 1003,
                   OM_FIELD_OFFSET(CONSTR_SECT_PARMS, m_percent), OM::kTypeInt),
};
// The 3 must match the rows of g_sectionAtts. With the dimension class as parent, a section is a
// dimension as well and keeps its expression.
OM::ClassRegistrant g_sect("Orvo::CONSTR_SECT_PARMS", 0, nullptr, &CONSTR_SECT_PARMSClassId, 1000, kSubObject, 3,
                           g_sectionAtts, "Orvo::CONSTR_DIM_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion,
                           Access::CreateSection, Access::SizeOfSection, nullptr, nullptr);

bool IsSection(const OM::Object* constraint) {
    return constraint && OM::IsSubClass(constraint->GetClassId(), CONSTR_SECT_PARMSClassId);
}

// Copies a name into the entry's 1024-byte field, cut to leave its terminator.
void CopyName(const char* name, char (&field)[1024]) {
    // A missing name becomes "0.0". strncpy fills the rest of the field with zeros, so nothing of
    // a longer earlier name remains, but it adds no terminator when it cuts, hence the next line.
    std::strncpy(field, name ? name : "0.0", sizeof(field) - 1);
    field[sizeof(field) - 1] = '\0';
}

}  // namespace

// 0 stands for a kind without a class, and callers test for it before creating anything. The ids
// are read at each call, because they are variables and not constants.
int CONSTR_class_of_kind(int kind) {
    switch (kind) {
    case CONSTR_KIND_THROUGH: return CONSTR_COIN_PARMSClassId;
    case CONSTR_KIND_PARALLEL: return CONSTR_PARL_PARMSClassId;
    case CONSTR_KIND_PERPENDICULAR: return CONSTR_PERP_PARMSClassId;
    case CONSTR_KIND_TANGENT: return CONSTR_TGT_PARMSClassId;
    case CONSTR_KIND_BISECTOR: return CONSTR_BISECT_PARMSClassId;
    case CONSTR_KIND_DISTANCE: return CONSTR_DIST_PARMSClassId;
    case CONSTR_KIND_ANGLE: return CONSTR_ANG_PARMSClassId;
    case CONSTR_KIND_SECTION: return CONSTR_SECT_PARMSClassId;
    default: return 0;
    }
}

// True for distance, angle and section constraints; a null pointer gives false.
bool CONSTR_is_dimension(const OM::Object* constraint) {
    return constraint && OM::IsSubClass(constraint->GetClassId(), CONSTR_DIM_PARMSClassId);
}

// Makes one object from one record entry. The entry's geometry tag is not copied;
// CONSTR_set_geom_tags does that as a separate step.
CONSTR_PARMS* CONSTR_create_from_entry(const CONSTR_MNGMT_constraint_t* entry) {
    const int classId = CONSTR_class_of_kind(entry->kind);
    if (classId == 0)
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "Constraint kind %d has no constraint object",
                    entry->kind);
    auto* c = static_cast<CONSTR_PARMS*>(OM::ObjectFactory::CreateObject(classId, 1, nullptr));
    OM_set_int(c, CONSTR_PARMS::kindAttId, entry->kind);
    OM_set_int(c, CONSTR_PARMS::geom_codeAttId, entry->geom_code);
    OM_set_double(c, CONSTR_PARMS::valueAttId, entry->value);
    OM_set_int(c, CONSTR_PARMS::orientationAttId, entry->orientation);
    // The role is stored for every kind, and for a distance also as the flip: role 1 gives flip
    // true.
    OM_set_int(c, CONSTR_PARMS::roleAttId, entry->role);
    // A distance's side value is the constraint's flip.
    if (entry->kind == CONSTR_KIND_DISTANCE) OM_set_logical(c, CONSTR_PARMS::flipAttId, entry->role != 0);
    // An expression named by an entry of another kind, such as a parallel one, is not taken over.
    if (CONSTR_is_dimension(c)) OM_set_tag(c, CONSTR_PARMS::expAttId, entry->exp);
    // These attributes belong to the section class alone, so they are set only on its objects.
    if (IsSection(c)) {
        OM_set_int(c, CONSTR_SECT_PARMS::reverse_sectionAttId, entry->reverse_section);
        OM_set_int(c, CONSTR_SECT_PARMS::frenet_subtypeAttId, entry->frenet_subtype);
        OM_set_int(c, CONSTR_SECT_PARMS::percentAttId, entry->percent);
    }
    return c;
}

// Fills the record from the objects and returns how many entries were written. Null objects are
// skipped and the entries close up: for A, null, B the record holds A at 0 and B at 1, and the
// result is 2.
int CONSTR_get_constraint_data(int count, CONSTR_PARMS* const* constraints, CONSTR_MNGMT_data_t* data, bool) {
    // The limit is tested on the whole count, nulls included, before anything is written to the
    // fixed array.
    if (count > CONSTR_MNGMT_MAX_CONSTRAINTS)
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "%d constraints do not fit the plane record", count);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const CONSTR_PARMS* c = constraints[i];
        if (!c) continue;
        CONSTR_MNGMT_constraint_t& e = data->constraints[written++];
        e.geom = OM_ask_tag(c, CONSTR_PARMS::geomAttId);
        e.geom_code = OM_ask_int(c, CONSTR_PARMS::geom_codeAttId);
        e.kind = OM_ask_int(c, CONSTR_PARMS::kindAttId);
        e.role = OM_ask_int(c, CONSTR_PARMS::roleAttId);
        // For a distance the flip decides, whatever role is stored: role 1 with flip false gives
        // 0.
        if (e.kind == CONSTR_KIND_DISTANCE) e.role = OM_ask_logical(c, CONSTR_PARMS::flipAttId) ? 1 : 0;
        e.orientation = OM_ask_int(c, CONSTR_PARMS::orientationAttId);
        // For other kinds these three fields keep what the record held before the call.
        if (IsSection(c)) {
            e.reverse_section = OM_ask_int(c, CONSTR_SECT_PARMS::reverse_sectionAttId);
            e.frenet_subtype = OM_ask_int(c, CONSTR_SECT_PARMS::frenet_subtypeAttId);
            e.percent = OM_ask_int(c, CONSTR_SECT_PARMS::percentAttId);
        }
        e.exp = OM_ask_tag(c, CONSTR_PARMS::expAttId);
        // With an expression the value is read afresh: a stored 10 whose expression now gives 12
        // is reported as 12.
        if (e.exp != NULL_TAG) {
            e.value = EXP_ask_value_of_exp_tag(e.exp);
            CopyName(EXP_ask_name_of_exp_tag(e.exp), e.exp_name);
        } else {
            e.value = OM_ask_double(c, CONSTR_PARMS::valueAttId);
            CopyName("0.0", e.exp_name);
        }
    }
    // Each entry carries one geometry, so both counts are the same.
    data->num_constraints = written;
    data->num_geoms = written;
    return written;
}

// Creates one object per entry and puts it at the same index, so the caller's array needs room for
// num_constraints pointers.
int CONSTR_set_constraint_data(const CONSTR_MNGMT_data_t* data, CONSTR_PARMS** constraints) {
    const int count = data->num_constraints;
    if (count < 0 || count > CONSTR_MNGMT_MAX_CONSTRAINTS)
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "%d constraints do not fit the plane record", count);
    // All kinds are checked before the first object is made, so an unknown kind in the third entry
    // does not leave two objects behind.
    for (int i = 0; i < count; ++i)
        if (CONSTR_class_of_kind(data->constraints[i].kind) == 0)
            ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "Constraint kind %d has no constraint object",
                        data->constraints[i].kind);
    for (int i = 0; i < count; ++i) constraints[i] = CONSTR_create_from_entry(&data->constraints[i]);
    return count;
}

// Copies geometry tags from the record to the objects when set is true, otherwise from the objects
// to the record. Object i goes with entry i and a null keeps its place, unlike in
// CONSTR_get_constraint_data, where later entries move up.
void CONSTR_set_geom_tags(int count, CONSTR_PARMS* const* constraints, CONSTR_MNGMT_data_t* data, bool set) {
    // A count above the limit is cut to the size of the record's array rather than raised as an
    // error.
    const int n = count < CONSTR_MNGMT_MAX_CONSTRAINTS ? count : CONSTR_MNGMT_MAX_CONSTRAINTS;
    for (int i = 0; i < n; ++i) {
        if (!constraints[i]) continue;
        if (set)
            OM_set_tag(constraints[i], CONSTR_PARMS::geomAttId, data->constraints[i].geom);
        else
            data->constraints[i].geom = OM_ask_tag(constraints[i], CONSTR_PARMS::geomAttId);
    }
}

// Hands over for deletion the expressions that the objects hold and the record no longer names.
// With objects on expressions 51 and 52 and a record naming only 52, expression 51 is logged. The
// objects must still hold their old expressions when this is called.
void CONSTR_delete_or_reuse_expressions(int count, CONSTR_PARMS* const* constraints, const CONSTR_MNGMT_data_t* data) {
    for (int i = 0; i < count; ++i) {
        if (!constraints[i]) continue;
        const tag_t exp = OM_ask_tag(constraints[i], CONSTR_PARMS::expAttId);
        if (exp == NULL_TAG) continue;
        bool reused = false;
        // The second bound keeps the search inside the fixed array even if the record's count is
        // larger.
        for (int j = 0; j < data->num_constraints && j < CONSTR_MNGMT_MAX_CONSTRAINTS; ++j)
            reused = reused || data->constraints[j].exp == exp;
        if (!reused) UPDATE_log_entity_to_delete(exp);
    }
}

void CONSTR_MNGMT_negate_exp(tag_t exp) {
    if (exp == NULL_TAG) return;
    const char* formula = EXP_ask_formula_of_exp_tag(exp);
    // The brackets make the sign apply to the whole formula: a+b becomes -(a+b), not -a+b. A
    // second call wraps it again as -(-(a+b)), which has the first value. Without a formula the
    // result is -(0).
    const std::string negated = std::string("-(") + (formula ? formula : "0") + ")";
    EXP_edit_exp_tag(EXP_ask_part_of_exp_tag(exp), exp, negated.c_str());
}
