// Error codes of the part library. Their texts are registered with the host's
// decoder by DOCU_init_errors (called on first use of the part services).
#pragma once

inline constexpr int DOCU_ERR_FIRST = 2500000;

inline constexpr int DOCU_ERR_BAD_TAG = 2500001;             // tag names no live object
inline constexpr int DOCU_ERR_WRONG_CLASS = 2500002;         // object of another class than asked
inline constexpr int DOCU_ERR_NOT_ENTITY = 2500003;          // object is not an entity of a part
inline constexpr int DOCU_ERR_NO_PART = 2500004;             // no part (no work part, unknown part)
inline constexpr int DOCU_ERR_UPDATE_CYCLE = 2500005;        // the dependency graph holds a cycle
inline constexpr int DOCU_ERR_DELETED_OBJECT = 2500006;      // update or edit of a deleted object
inline constexpr int DOCU_ERR_BAD_STATUS = 2500007;          // definition answered an unknown update status
inline constexpr int DOCU_ERR_UPDATE_BUSY = 2500008;         // update started from inside an update
inline constexpr int DOCU_ERR_NO_RECORD = 2500010;           // entity carries no record of that code
inline constexpr int DOCU_ERR_RECORD_RANGE = 2500011;        // item or position outside the record
inline constexpr int DOCU_ERR_RECORD_KIND = 2500012;         // reals asked of an int record and the like
inline constexpr int DOCU_ERR_BAD_ARGUMENT = 2500013;        // null output, negative count and the like
inline constexpr int DOCU_ERR_PART_FILE = 2500014;           // a part cannot be saved or loaded
inline constexpr int DOCU_ERR_KBE_ATTRIBUTE = 2500015;       // no rule-language attribute of that token
inline constexpr int DOCU_ERR_EXP_SYNTAX = 2500020;          // formula does not parse
inline constexpr int DOCU_ERR_EXP_ARITHMETIC = 2500021;      // formula has no finite value
inline constexpr int DOCU_ERR_EXP_UNKNOWN_NAME = 2500022;    // formula names no expression of the part
inline constexpr int DOCU_ERR_EXP_DUPLICATE_NAME = 2500023;  // name already used in the part
inline constexpr int DOCU_ERR_EXP_CYCLE = 2500024;           // formulas refer to each other in a ring
inline constexpr int DOCU_ERR_EXP_BAD_NAME = 2500025;        // name is not a valid variable name
inline constexpr int DOCU_ERR_EXP_NOT_NUMBER = 2500026;      // formula names a string expression
inline constexpr int DOCU_ERR_EXP_INTERPART = 2500027;       // foreign name while interpart expressions are off
inline constexpr int DOCU_ERR_EXP_AMBIGUOUS_PART = 2500028;  // foreign name of several loaded parts
inline constexpr int DOCU_ERR_OCC = 2500030;                 // bad occurrence or instance arguments

// Registers the texts of these codes with the host's error decoder (once; the
// part services call it themselves on first use).
void DOCU_init_errors();
