// Integer, boolean and list rule values, their registration, and the readers and
// writers of lists (rulelink/klink_lists.h).
#include "rulelink/klink_lists.h"

#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/om_table.h"
#include "rulelink/klink.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;
namespace IM = Orvo::IM;

// Zero until the class is registered; the registrants below receive the addresses of these
// variables.
int IM_IntegerInstanceValueClassId = 0;
int IM_BooleanInstanceValueClassId = 0;
int IM_ListInstanceValueClassId = 0;

namespace Orvo::IM {
// References to the global ids, so the class and the C-style functions share one value once it is
// set.
int& IntegerInstanceValue::ThisClassId = IM_IntegerInstanceValueClassId;
int& BooleanInstanceValue::ThisClassId = IM_BooleanInstanceValueClassId;
int& ListInstanceValue::ThisClassId = IM_ListInstanceValueClassId;
OM::AttributeId IntegerInstanceValue::valueAttId;
OM::AttributeId BooleanInstanceValue::valueAttId;
OM::AttributeId ListInstanceValue::itemsAttId;
OM::AttributeId ListInstanceValue::valuesAttId;

int IntegerInstanceValue::GetValue() const { return OM_ask_int(this, valueAttId); }
void IntegerInstanceValue::SetValue(int value) { OM_set_int(this, valueAttId, value); }
bool BooleanInstanceValue::GetValue() const { return OM_ask_logical(this, valueAttId); }
void BooleanInstanceValue::SetValue(bool value) { OM_set_logical(this, valueAttId, value); }

namespace {
// The number of doubles one item takes in the flat values array. A weighted point takes 4; point
// data takes 7, namely three coordinates, a slope flag and three slope components.
int Width(ListItems items) {
    switch (items) {
    case ListItems::kNumbers: return 1;
    case ListItems::kWeightedPoints: return 4;
    case ListItems::kPointData: return 7;
    }
    // An unknown item type counts as single numbers, which also keeps ItemCount from dividing by
    // zero.
    return 1;
}
}  // namespace

ListItems ListInstanceValue::Items() const { return static_cast<ListItems>(OM_ask_int(this, itemsAttId)); }
// The length is stored in doubles, not items: 14 doubles of point data are 2 items.
int ListInstanceValue::ItemCount() const { return OM_ask_array_length(this, valuesAttId) / Width(Items()); }

}  // namespace Orvo::IM

namespace {

constexpr const char* kSchema = "Orvo::RULELINK";
// Passed to each registrant below together with its length, 2; a name added here needs that count
// raised in all three.
const char* const kSchemaNames[] = {"RULELINK", "Orvo::RULELINK"};
constexpr unsigned kSchemaVersion = 1;

// Each entry ties the class id and attribute id to the member's offset and type, so the type given
// here must follow the declaration of the member.
OM::ClassAttributeStruct g_integerAtts[] = {
    AttributeEntry(&IM_IntegerInstanceValueClassId, &IM::IntegerInstanceValue::valueAttId, "value", 701,
                   OM_FIELD_OFFSET(IM::IntegerInstanceValue, m_value), OM::kTypeInt),
};
OM::ClassAttributeStruct g_booleanAtts[] = {
    AttributeEntry(&IM_BooleanInstanceValueClassId, &IM::BooleanInstanceValue::valueAttId, "value", 801,
                   OM_FIELD_OFFSET(IM::BooleanInstanceValue, m_value), OM::kTypeLogical),
};
// The items attribute says how the doubles of the variable-length values array are grouped;
// neither can be understood without the other.
OM::ClassAttributeStruct g_listAtts[] = {
    AttributeEntry(&IM_ListInstanceValueClassId, &IM::ListInstanceValue::itemsAttId, "items", 901,
                   OM_FIELD_OFFSET(IM::ListInstanceValue, m_items), OM::kTypeInt),
    AttributeEntry(&IM_ListInstanceValueClassId, &IM::ListInstanceValue::valuesAttId, "values", 902,
                   OM_FIELD_OFFSET(IM::ListInstanceValue, m_values), OM::kTypeDouble, OM::kAttVariableArray,
                   OM::kVariableLength),
};

// The 1 before the table is its number of entries and must be changed along with it.
OM::ClassRegistrant g_integer("Orvo::IM::IntegerInstanceValue", 0, nullptr, &IM_IntegerInstanceValueClassId, 700,
                              OM::kClassSubObject, 1, g_integerAtts, "Orvo::IM::InstanceValue", kSchema, 2,
                              kSchemaNames, kSchemaVersion, ClassAccess::Create<IM::IntegerInstanceValue>,
                              ClassAccess::Size<IM::IntegerInstanceValue>, nullptr, nullptr);
OM::ClassRegistrant g_boolean("Orvo::IM::BooleanInstanceValue", 0, nullptr, &IM_BooleanInstanceValueClassId, 800,
                              OM::kClassSubObject, 1, g_booleanAtts, "Orvo::IM::InstanceValue", kSchema, 2,
                              kSchemaNames, kSchemaVersion, ClassAccess::Create<IM::BooleanInstanceValue>,
                              ClassAccess::Size<IM::BooleanInstanceValue>, nullptr, nullptr);
// Registered with two attributes, items and values, matching the entries of g_listAtts.
OM::ClassRegistrant g_list("Orvo::IM::ListInstanceValue", 0, nullptr, &IM_ListInstanceValueClassId, 900,
                           OM::kClassSubObject, 2, g_listAtts, "Orvo::IM::InstanceValue", kSchema, 2, kSchemaNames,
                           kSchemaVersion, ClassAccess::Create<IM::ListInstanceValue>,
                           ClassAccess::Size<IM::ListInstanceValue>, nullptr, nullptr);

// The list of those items, or null for a value that is none.
const IM::ListInstanceValue* ListOf(const IM::InstanceValue* value, IM::ListItems items) {
    // The value must not be null; the readers check that before they call. The class is tested
    // first, because Items may be asked of a list value only.
    if (!OM::IsSubClass(value->GetClassId(), IM_ListInstanceValueClassId)) return nullptr;
    const auto* list = static_cast<const IM::ListInstanceValue*>(value);
    // A list of another item type is refused rather than regrouped, since its doubles would be
    // read with the wrong width.
    return list->Items() == items ? list : nullptr;
}

// A new array of n doubles (null for none).
double* NewReals(int n) {
    // Comes from the SM allocator, so the caller that receives the array releases it with SM_free.
    return n > 0 ? static_cast<double*>(SM_alloc(sizeof(double) * static_cast<std::size_t>(n))) : nullptr;
}

// Writes the list's items, or refuses them leaving it as it was.
int WriteList(IM::InstanceValue* value, IM::ListItems items, const std::vector<double>& numbers) {
    // The cast relies on CheckWrite having confirmed the class.
    auto* list = static_cast<IM::ListInstanceValue*>(value);
    const int n = static_cast<int>(numbers.size());
    // The item type is written with the values, so that ItemCount divides by the right width.
    // Writing weighted points into a list that held numbers changes what the list is.
    OM_set_int(list, IM::ListInstanceValue::itemsAttId, static_cast<int>(items));
    // The array gets its new length before the values are copied in; for an empty list this is all
    // that happens.
    OM_set_array_length(list, IM::ListInstanceValue::valuesAttId, n);
    if (n > 0) OM_set_reals(list, IM::ListInstanceValue::valuesAttId, 0, n, numbers.data());
    return 0;
}

// The checks every writer makes before it reads the arrays.
int CheckWrite(const IM::InstanceValue* list, int count, const void* first, int width) {
    // An empty list may come with a null array; with a positive count the array is required.
    if (!list || count < 0 || (count > 0 && !first)) return KLINK_ERR_bad_argument;
    // The width is the number of doubles per item, so the whole size is judged before a writer
    // builds its vector.
    if (!Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(count), sizeof(double) * width))
        return KLINK_ERR_bad_argument;
    if (!OM::IsSubClass(list->GetClassId(), IM_ListInstanceValueClassId)) return KLINK_ERR_wrong_kind;
    return 0;
}

}  // namespace

IM::IntegerInstanceValue* IM_create_integer_value(int value) {
    auto* v = static_cast<IM::IntegerInstanceValue*>(OM_create_object(IM_IntegerInstanceValueClassId));
    v->SetValue(value);
    return v;
}

IM::BooleanInstanceValue* IM_create_boolean_value(bool value) {
    auto* v = static_cast<IM::BooleanInstanceValue*>(OM_create_object(IM_BooleanInstanceValueClassId));
    v->SetValue(value);
    return v;
}

// Starts as an empty list of numbers, so it can be read at once as such. The writers change the
// item type as needed.
IM::ListInstanceValue* IM_create_list_value() {
    auto* v = static_cast<IM::ListInstanceValue*>(OM_create_object(IM_ListInstanceValueClassId));
    OM_set_int(v, IM::ListInstanceValue::itemsAttId, static_cast<int>(IM::ListItems::kNumbers));
    return v;
}

// The outputs are cleared before any check, so after an error the caller holds a zero count and no
// array. An empty list succeeds with a null array; otherwise the caller frees the copy.
int KLINK_ask_numbers_of_rule(const IM::InstanceValue* value, int* count, double** numbers) {
    if (count) *count = 0;
    if (numbers) *numbers = nullptr;
    if (!value || !count || !numbers) return KLINK_ERR_bad_argument;
    const IM::ListInstanceValue* list = ListOf(value, IM::ListItems::kNumbers);
    if (!list) return KLINK_ERR_wrong_kind;
    const int n = list->ItemCount();
    *numbers = NewReals(n);
    if (n > 0) OM_ask_reals(list, IM::ListInstanceValue::valuesAttId, 0, n, *numbers);
    *count = n;
    return 0;
}

// The count is in points while the array holds four doubles for each: 2 points come back as 8
// doubles.
int KLINK_ask_weighted_points_of_rule(const IM::InstanceValue* value, int* count, double** points) {
    if (count) *count = 0;
    if (points) *points = nullptr;
    if (!value || !count || !points) return KLINK_ERR_bad_argument;
    const IM::ListInstanceValue* list = ListOf(value, IM::ListItems::kWeightedPoints);
    if (!list) return KLINK_ERR_wrong_kind;
    const int n = list->ItemCount();
    *points = NewReals(4 * n);
    if (n > 0) OM_ask_reals(list, IM::ListInstanceValue::valuesAttId, 0, 4 * n, *points);
    *count = n;
    return 0;
}

// Splits the stored items of seven doubles into three separate arrays, which the caller frees one
// by one. It is the inverse of KLINK_set_point_data_of_list.
int KLINK_ask_point_data_of_rule(const IM::InstanceValue* value, int* count, double** points, double** slopes,
                                 int** hasSlope) {
    if (count) *count = 0;
    if (points) *points = nullptr;
    if (slopes) *slopes = nullptr;
    if (hasSlope) *hasSlope = nullptr;
    if (!value || !count || !points || !slopes || !hasSlope) return KLINK_ERR_bad_argument;
    const IM::ListInstanceValue* list = ListOf(value, IM::ListItems::kPointData);
    if (!list) return KLINK_ERR_wrong_kind;
    const int n = list->ItemCount();
    // An empty list is a success, with the count at zero and the arrays null as set above.
    if (n == 0) return 0;
    std::vector<double> all(static_cast<std::size_t>(7 * n));
    OM_ask_reals(list, IM::ListInstanceValue::valuesAttId, 0, 7 * n, all.data());
    *points = NewReals(3 * n);
    *slopes = NewReals(3 * n);
    *hasSlope = static_cast<int*>(SM_alloc(sizeof(int) * static_cast<std::size_t>(n)));
    for (int i = 0; i < n; ++i) {
        // Within an item, 0 to 2 are the point, 3 is the slope flag and 4 to 6 are the slope. Item
        // 1 therefore starts at double 7, with its flag at 10.
        const double* item = &all[static_cast<std::size_t>(7 * i)];
        std::copy(item, item + 3, *points + 3 * i);
        (*hasSlope)[i] = item[3] != 0.0 ? 1 : 0;
        // Without a slope the components are given as zeros, so the array holds defined values
        // throughout.
        for (int k = 0; k < 3; ++k) (*slopes)[3 * i + k] = (*hasSlope)[i] ? item[4 + k] : 0.0;
    }
    *count = n;
    return 0;
}

// The numbers are copied, so the caller keeps its array. A refused call returns before the list is
// touched.
int KLINK_set_numbers_of_list(IM::InstanceValue* list, int count, const double* numbers) {
    if (const int refused = CheckWrite(list, count, numbers, 1)) return refused;
    return WriteList(list, IM::ListItems::kNumbers, std::vector<double>(numbers, numbers + count));
}

// The count is in points, so the array must hold four times as many doubles.
int KLINK_set_weighted_points_of_list(IM::InstanceValue* list, int count, const double* points) {
    if (const int refused = CheckWrite(list, count, points, 4)) return refused;
    return WriteList(list, IM::ListItems::kWeightedPoints, std::vector<double>(points, points + 4 * count));
}

// Packs the separate arrays into items of seven doubles. The slopes and their flags are optional:
// if either array is null, the points are stored without slopes.
int KLINK_set_point_data_of_list(IM::InstanceValue* list, int count, const double* points, const double* slopes,
                                 const int* hasSlope) {
    if (const int refused = CheckWrite(list, count, points, 7)) return refused;
    std::vector<double> all;
    all.reserve(static_cast<std::size_t>(7 * count));
    for (int i = 0; i < count; ++i) {
        // Any nonzero flag counts as set and is stored as 1.0, so reading back gives 1 whatever
        // was passed.
        const bool has = slopes && hasSlope && hasSlope[i] != 0;
        all.insert(all.end(), points + 3 * i, points + 3 * i + 3);
        all.push_back(has ? 1.0 : 0.0);
        // Zeros fill the place of a missing slope and keep each item seven doubles long: point (1,
        // 2, 3) without a slope is stored as 1, 2, 3, 0, 0, 0, 0.
        for (int k = 0; k < 3; ++k) all.push_back(has ? slopes[3 * i + k] : 0.0);
    }
    return WriteList(list, IM::ListItems::kPointData, all);
}
