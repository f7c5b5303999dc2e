// File names of parts as the user sees them, the host's default directory, leaf
// names, tolerant look-up of a loaded part by name, and partial loading.
#pragma once

#include "bedrock/om.h"

// A part file name for display (host memory, the caller frees it with SM_free):
// mode 1 its leaf (the name after the last "/" or "\"), mode 2 the leaf without
// its ".prt" extension. A managed name ("@DB/<number>/<revision>...")
// shows as "<number>/<revision>". Null for a null or empty name, or another mode.
char* PART_name_for_display(int mode, const char* fileName);

// The host's default directory for part files (a session setting; "/" until set).
const char* PART_get_default();
void PART_set_default(const char* directory);

// The leaf of a file name (its name after the last "/" or "\" without the ".prt"
// extension) into `leaf` of `size` bytes: 0, or DOCU_ERR_BAD_ARGUMENT (and an
// empty leaf) for a null or empty name, an empty leaf or one that does not fit.
int PART_get_leaf(const char* fileName, char* leaf, int size);

// The root object group of the loaded part whose file name has this leaf; 0 when
// none (parts' groups are named by their whole file names here).
OM_rog_t PART_ask_group_of_leaf(const char* leaf);

// The loaded part of a file name, tolerant of the directory: the part of exactly
// that name, else the first loaded part whose leaf is the name's leaf; 0 when none.
// `flags` is accepted without effect.
tag_t PART_ask_part_of_filename_tol(const char* fileName, int flags);

// ---- Partial loading ------------------------------------------------------------------
// Parts are loaded whole here. A caller (a test) may mark a loaded part partially
// loaded: PART_ask_load_state then answers PART_PARTIALLY_LOADED and its timeline
// data count as not loaded until the part is loaded fully.
void PART_set_partially_loaded(tag_t part, bool partial);
// Loads the parts fully: 0, or DOCU_ERR_NO_PART when one of them is no loaded part
// or a caller marked it as failing to load fully (PART_set_fails_full_load).
int PART_ensure_parts_fully_loaded(int count, const tag_t* parts);
void PART_set_fails_full_load(tag_t part, bool fails);
