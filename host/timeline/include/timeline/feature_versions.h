// Feature versions: the version new features are made with in this session (the
// current version), and the algorithm version each feature record keeps. Bits of
// a version switch behaviours on for the features that carry them.
#pragma once

#include "bedrock/om.h"

// Version bit: the two linear constraints of a constraint-defined datum plane
// carry their roles (first and second) in its solver record.
inline constexpr int FREC_VERSION_TWO_LINEAR_ROLES = 0x8000;
// The current version of a session that has not set one: every behaviour of this
// host switched on.
inline constexpr int FREC_DEFAULT_CURRENT_VERSION = FREC_VERSION_TWO_LINEAR_ROLES;

// The current feature version, and its setter (for the session).
int FREC_ask_current_version();
void FREC_set_current_version(int version);

// The algorithm version of a feature record (0 for a record that has none set,
// or a tag that names no live record), and its setter (logged for undo, saved
// with the record). Setting it on anything but a live record raises
// TIMELINE_ERR_not_a_feature.
int FREC_ask_algorithm_version(tag_t record);
void FREC_set_algorithm_version(tag_t record, int version);

// The feature that a smart object defines: the live record among whose outputs
// it is (as MODL_ask_feature_of_rm_entity finds it); 0 when none. The flag asks
// for suppressed features too; this host keeps no other kind apart, so it
// changes nothing.
tag_t FREC_find_child_frec_of_so(tag_t so, int flag);
