// The data-management integration: whether it is active, and what it makes of a
// part name.
//
// A managed name starts with "@DB/": "@DB/<number>" or
// "@DB/<number>/<revision>" names a part by number and revision (kind 1), and
// "@DB/<number>/<revision>/<dataset>" names one data set of it in full (kind 2).
// Anything else is a file name of the platform (kind 0). The integration is off
// unless a caller (a test) turns it on; while off, names are handed on unchanged.
#pragma once

// Whether the data-management integration is active (off by default).
bool RTENV_ask_zwmanager_active();
void ZWMGR_set_active(bool active);

// Whether the text is a managed name ("@DB/..."); false for null.
bool ZWMGR_is_managed_file_name_string(const char* name);

// The kind of a name (0 platform file, 1 part number and revision, 2 full
// data-set name) and, when `full` is given, its full name (host
// memory, the caller frees it with SM_free): "@DB/<number>/<revision>" for kind 1
// (the revision empty when none was given), the name without empty fields for kind 2
// ("@DB/1/A//x/" is "@DB/1/A/x"), the name itself otherwise.
// Null gives kind 0 and an empty full name.
int ZWMGR_get_full_file_spec(const char* name, char** full);

// The part number and revision of a managed name (host memory, the
// caller's); false, with both empty, for anything else.
bool ZWMGR_decode_file_string_for_part_number_and_rev_name(const char* name, char** number, char** revision);

// The command-line form of a part file name (host memory, the caller's): with the
// integration active a managed name becomes "@DB/<number>/<revision>";
// any other name, or any name while inactive, is copied unchanged.
char* ZWMGR_convert_name_to_cli(const char* name);
