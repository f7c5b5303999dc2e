// Registration of the refit settings object of curves on faces.
#include "solidshape/refit_data.h"

#include "docu/om_table.h"

using Orvo::MODL_refit_data;
using Orvo::Docu::AttributeEntry;
namespace OM = Orvo::OM;

// Registers the refit settings class with the object model: its id, three attributes, size and
// creation function. MODL_refit_data::ThisClassId is a reference to this variable, so both names
// read the same id. CM_create_object depends on that registration when it is given this id.
int MODL_refit_dataClassId = 0;

namespace Orvo {
int& MODL_refit_data::ThisClassId = MODL_refit_dataClassId;
OM::AttributeId MODL_refit_data::directionAttId;
OM::AttributeId MODL_refit_data::methodAttId;
OM::AttributeId MODL_refit_data::valuesAttId;

struct MODL_refit_data_ClassAccess {
    static OM::Object* Create(void* memory, int classId, void* omData) {
        // Builds the object in memory that the caller supplies, and passes a null on instead of
        // constructing there. Size must report the same class that is built here, or the memory
        // would not fit.
        return memory ? new (memory) MODL_refit_data(classId, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(MODL_refit_data); }
};
}  // namespace Orvo

namespace {

using Access = Orvo::MODL_refit_data_ClassAccess;

constexpr const char* kSchema = "Orvo::MODL_refit";
const char* const kSchemaNames[] = {"MODL_refit", "Orvo::MODL_refit"};
constexpr unsigned kSchemaVersion = 1;
constexpr unsigned kSubObject = 0x200;
// Element count of a variable array in an attribute row.
constexpr std::uint16_t kVariableLength = 0xFFFF;

// Each row ties an attribute id to a member by its offset, so the type code has to agree with that
// member. Only the values row is a variable array, with kVariableLength in place of a fixed count.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&MODL_refit_dataClassId, &MODL_refit_data::directionAttId, "direction", 101,
                   OM_FIELD_OFFSET(MODL_refit_data, m_direction), OM::kTypeInt),
    AttributeEntry(&MODL_refit_dataClassId, &MODL_refit_data::methodAttId, "method", 102,
                   OM_FIELD_OFFSET(MODL_refit_data, m_method), OM::kTypeInt),
    AttributeEntry(&MODL_refit_dataClassId, &MODL_refit_data::valuesAttId, "values", 103,
                   OM_FIELD_OFFSET(MODL_refit_data, m_values), OM::kTypeInt, OM::kAttVariableArray, kVariableLength),
};

// The 3 is the number of rows in g_atts and must change along with them.
OM::ClassRegistrant g_refit("Orvo::MODL_refit_data", 0, nullptr, &MODL_refit_dataClassId, 100, kSubObject, 3, g_atts,
                            "Orvo::OM::SubObject", kSchema, 2, kSchemaNames, kSchemaVersion, Access::Create,
                            Access::Size, nullptr, nullptr);

}  // namespace

OM::Object* CM_create_object(int classId) { return OM_create_object(classId); }
