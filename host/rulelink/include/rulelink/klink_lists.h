// Rule values beyond single numbers, points and vectors: integers, booleans and
// lists (of numbers, of weighted points, or of points each with an optional slope
// vector), with the readers and writers that the rule-language links of splines
// use to turn them into arrays and back.
#pragma once

#include "rulelink/im.h"

namespace Orvo::IM {

// Value kinds of these values and of the attribute-table rows that carry them.
inline constexpr int kKindList = 0;
inline constexpr int kKindBoolean = 1;
inline constexpr int kKindInteger = 2;

class IntegerInstanceValue : public InstanceValue {
public:
    static int& ThisClassId;
    static OM::AttributeId valueAttId;
    int Kind() const override { return kKindInteger; }
    int GetValue() const;
    void SetValue(int value);
    int m_value;

protected:
    friend struct Docu::ClassAccess;
    IntegerInstanceValue(int classId, void* omData) : InstanceValue(classId, omData) {}
};

class BooleanInstanceValue : public InstanceValue {
public:
    static int& ThisClassId;
    static OM::AttributeId valueAttId;
    int Kind() const override { return kKindBoolean; }
    bool GetValue() const;
    void SetValue(bool value);
    bool m_value;

protected:
    friend struct Docu::ClassAccess;
    BooleanInstanceValue(int classId, void* omData) : InstanceValue(classId, omData) {}
};

// What the items of a list are, and how many numbers each takes.
enum class ListItems : int {
    kNumbers = 0,         // one number each
    kWeightedPoints = 1,  // x, y, z, w
    kPointData = 2,       // x, y, z, then 1 with a slope vector (0 without), then the slope x, y, z
};

class ListInstanceValue : public InstanceValue {
public:
    static int& ThisClassId;
    static OM::AttributeId itemsAttId;
    static OM::AttributeId valuesAttId;
    int Kind() const override { return kKindList; }
    ListItems Items() const;
    int ItemCount() const;
    int m_items;
    OM::VarArray m_values;

protected:
    friend struct Docu::ClassAccess;
    ListInstanceValue(int classId, void* omData) : InstanceValue(classId, omData) {}
};

}  // namespace Orvo::IM

extern int IM_IntegerInstanceValueClassId;
extern int IM_BooleanInstanceValueClassId;
extern int IM_ListInstanceValueClassId;

// New free-standing values, owned by the caller (OM_delete_object). A new list
// is an empty list of numbers.
Orvo::IM::IntegerInstanceValue* IM_create_integer_value(int value);
Orvo::IM::BooleanInstanceValue* IM_create_boolean_value(bool value);
Orvo::IM::ListInstanceValue* IM_create_list_value();

// Readers of a list value (as KLINK_ask_value_of_rule hands it out): the count and
// new arrays (SM_alloc, the caller frees them with SM_free; null for an empty
// list). 0, KLINK_ERR_bad_argument for a null value or output, KLINK_ERR_wrong_kind
// for a value that is no list of such items; the outputs are then 0 and null.
//   numbers: count numbers;
//   weighted points: 4 * count numbers (x, y, z, w);
//   point data: 3 * count point coordinates, 3 * count slope coordinates (zero
//   where a point has none) and count flags (1 where a point has a slope vector).
int KLINK_ask_numbers_of_rule(const Orvo::IM::InstanceValue* value, int* count, double** numbers);
int KLINK_ask_weighted_points_of_rule(const Orvo::IM::InstanceValue* value, int* count, double** points);
int KLINK_ask_point_data_of_rule(const Orvo::IM::InstanceValue* value, int* count, double** points, double** slopes,
                                 int** hasSlope);

// Writers of a list value: the list becomes one of those items, the arrays as the
// readers give them (slopes and flags may be null: no point has a slope). 0,
// KLINK_ERR_bad_argument for a null list, a negative count, a count too large to
// be meant, or a null array with items; KLINK_ERR_wrong_kind for a value that is
// no list. A refused call leaves the list as it was.
int KLINK_set_numbers_of_list(Orvo::IM::InstanceValue* list, int count, const double* numbers);
int KLINK_set_weighted_points_of_list(Orvo::IM::InstanceValue* list, int count, const double* points);
int KLINK_set_point_data_of_list(Orvo::IM::InstanceValue* list, int count, const double* points, const double* slopes,
                                 const int* hasSlope);
