// Expressions: named values of a part, each given by a formula that may refer to
// other expressions of the same part by name, and, while interpart expressions
// are on, to expressions of other loaded parts by foreign name ("bracket"::length:
// the part's name in double quotes, two colons, the expression's name). Editing an
// expression recomputes the expressions that depend on it, in its part and in
// others, and logs every changed one, so that smart objects reading them update
// at the next update. A formula keeps what it names as references, which part
// files keep across save and load.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class EXP_expression : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId nameAttId;
    static OM::AttributeId formulaAttId;
    static OM::AttributeId valueAttId;
    static OM::AttributeId unitTypeAttId;
    static OM::AttributeId dimensionalityAttId;
    static OM::AttributeId systemAttId;
    static OM::AttributeId constantAttId;
    static OM::AttributeId refsAttId;

    char* m_name;
    char* m_formula;
    double m_value;
    int m_unitType;
    int m_dimensionality;
    bool m_system;
    bool m_constant;
    OM::VarArray m_refs;

    // An expression of another part that this one names came to be loaded: the
    // expression asks to be recomputed (EXP_refresh_exp).
    void OnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                             const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult* result) override;

protected:
    friend struct Docu::ClassAccess;
    EXP_expression(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~EXP_expression() override = default;
};

}  // namespace Orvo

extern int EXP_expressionClassId;

// Dimensionality of an expression's value.
enum EXP_dimensionality_t {
    EXP_dimensionless = 0,
    EXP_length = 1,
    EXP_area = 2,
    EXP_volume = 3,
    EXP_mass = 4,
    EXP_angle = 5,
    EXP_force = 6
};

// Creates an expression from "name=formula" (spaces allowed around both). Raises
// for a bad or taken name, a formula that does not parse, names no expression of
// the part, would make a ring or has no finite value; nothing is created then.
tag_t EXP_create_exp_tag(tag_t part, const char* text);
// Creates an expression with a new system name (see EXP_create_system_name).
tag_t EXP_create_system_exp_tag(tag_t part, const char* formula);
Orvo::EXP_expression* EXP_create_system_exp(tag_t part, const char* formula);
tag_t EXP_create_sys_exp_with_units(tag_t part, const char* formula, int unitType);
// Creates a constant from "name=formula", checked as EXP_create_exp_tag checks it:
// a fixed number of the part that formulas may read but that no smart object is
// driven by. The mark is saved with the expression.
tag_t EXP_create_constant_exp_tag(tag_t part, const char* text);
// Whether the expression is a constant (made by EXP_create_constant_exp_tag).
bool EXP_is_constant(tag_t exp);
// A name not used in the part: "p" followed by a number, above those in use and
// above every name proposed before in the session (a second call proposes another).
std::string EXP_create_system_name(tag_t part);

// Gives the expression a new formula and recomputes its dependants; every
// expression whose value changed is logged as changed. Returns 0, or the error
// code of a refused edit (the part then stays as it was; the text is noted).
int EXP_edit_exp_tag(tag_t exp, const char* formula);
// The same without logging anything for update.
int EXP_edit_exp_no_update(tag_t exp, const char* formula);
// The forms that name the part the edit is made in: it must be the expression's
// part, else the edit is refused with DOCU_ERR_BAD_ARGUMENT.
int EXP_edit_exp_tag(tag_t part, tag_t exp, const char* formula);
int EXP_edit_exp_no_update(tag_t part, tag_t exp, const char* formula);
// Renames an expression; formulas of the part that use the old name follow.
void EXP_sys_rename_exp(tag_t exp, const char* newName);
// Deletes an expression; refused (raises) while other expressions refer to it or
// smart objects read it.
void EXP_delete_exp_tag(tag_t exp);

// Whether formulas may name expressions of other parts: 1 enabled, 0 not (the
// start value). A session setting. While off, a formula given to a creation or an
// edit that uses a foreign name is refused (DOCU_ERR_EXP_INTERPART); formulas that
// name other parts already keep following them.
int EXP_ask_ipe_status();
void EXP_set_ipe_status(int enabled);

// ---- Expressions of other parts -------------------------------------------------------
// A foreign name resolves in the loaded part of that name; it names expressions of
// other parts only (those of the formula's own part go by their plain names). When
// several loaded parts (other than the formula's) have the name, a formula that uses
// it is refused (DOCU_ERR_EXP_AMBIGUOUS_PART). While the other part is not loaded,
// the reference waits as a stub and the expression keeps its value; once the part
// is loaded again the expression is recomputed (EXP_refresh_exp).
//
// An expression that cannot follow its formula, whatever the values it reads (a
// foreign name gone stale while its part was closed, a formula a damaged file gave
// it, a ring that part files brought together), keeps its value: an edit of what it
// reads passes it by (the edit is not refused), says why on the host log and logs
// it, so that what reads it updates and asks EXP_ask_formula_error.

namespace Orvo::ExpKq {
// The name by which formulas of other parts name this part: its file name's leaf
// without the ".prt" extension; empty for a part of no file name.
std::string AskNameOfPart(tag_t part);
}  // namespace Orvo::ExpKq
// The foreign name of the expression `lhs` of the part named `partName`. Raises
// DOCU_ERR_BAD_ARGUMENT for a null or empty part name, one holding a double quote
// or a line end, and a left-hand side that is no valid expression name.
std::string EXP_generate_foreign_name(const char* partName, const char* lhs);
// Recomputes the expression from its formula, and its dependants after it; logs
// every changed one. Returns 0, or the error code when a value cannot be computed
// (nothing changes then; the text is noted). Run for an expression whose foreign
// reference resolved as a part was loaded.
int EXP_refresh_exp(tag_t exp);
// 0 when the expression can follow its formula (or waits for a part to be loaded);
// otherwise the code of what keeps it from following, with its text in `text`
// when given: a formula that does not parse (DOCU_ERR_EXP_SYNTAX), a name that
// finds no expression (DOCU_ERR_EXP_UNKNOWN_NAME) or several loaded parts
// (DOCU_ERR_EXP_AMBIGUOUS_PART), a ring of expressions (DOCU_ERR_EXP_CYCLE).
int EXP_ask_formula_error(tag_t exp, std::string* text);

// Whether the expression's value is a number. A formula that is one quoted text
// ("steel") makes a string expression instead: its number value is 0, and a
// formula that names it is refused (DOCU_ERR_EXP_NOT_NUMBER).
bool EXP__is_number_type(tag_t exp);
double EXP_ask_value_of_exp_tag(tag_t exp);
double EXP_ask_value_of_exp(const Orvo::EXP_expression* exp);
const char* EXP_ask_name_of_exp_tag(tag_t exp);
const char* EXP_ask_formula_of_exp_tag(tag_t exp);
tag_t EXP_ask_part_of_exp_tag(tag_t exp);
tag_t EXP_ask_exp_tag_of_var(tag_t part, const char* name);  // 0 when none
Orvo::EXP_expression* EXP_ask_exp_of_var(tag_t part, const char* name);
// The expressions whose formulas refer to this one.
std::vector<tag_t> EXP_ask_dependants(tag_t exp);

int EXP_ask_unit_type(tag_t exp);  // -1 for none
void EXP__set_unit_type(tag_t exp, int unitType);
int EXP_ask_dimensionality(tag_t exp);
void EXP_set_dimensionality(tag_t exp, int dimensionality);

// Text of a value as a formula: the shortest that gives the same double back.
std::string EXP_format_value(double value);
// True, with the value, when the text is a formula without names.
bool EXP_ask_value_of_exp_str(const char* text, double* value);
// The names a formula uses (raises when it does not parse).
std::vector<std::string> EXP_ask_vars_of_exp_str(tag_t part, const char* text);

// ---- The measurement rule set -------------------------------------------------------
// The names of the measurement scalars of a part, by which the rule language and
// expressions find them. Kept for the session (not saved) and undone with the part.
// `object` is the part or any object of it.

// Enters the scalar under the name (an empty or null name enters nothing). The
// scalar's former entry goes, and a scalar entered before under the same name
// leaves the set.
void EXP__insert_into_measurement_kq_set(tag_t object, tag_t scalar, const char* name);
// Takes the scalar out of the set (nothing when it is not in it, or when the
// object is in no part any more).
void EXP__delete_from_measurement_kq_set(tag_t object, tag_t scalar);
// The scalar entered under the name, 0 when none.
tag_t EXP__lookup_in_measurement_kq_set(tag_t object, const char* name);
int EXP__ask_measurement_kq_set_size(tag_t object);
