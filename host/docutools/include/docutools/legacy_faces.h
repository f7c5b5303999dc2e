// Document tools of the older face interface: the legacy face behind a kernel
// face entity, the body that copied faces join, the offset data of an offset
// face, the face data carried from one face to another through a buffer, and
// the notice of an entry that has not been tested. Every argument of a numbered
// entry comes by pointer.
//
// The stand-in keeps its associations as links of the record manager, so they
// are undone, saved and loaded with the part: a kernel face entity's legacy face,
// a body's copy body. Offset data is a one-real record of the face.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

// The legacy face (entity type 71) that stands for a kernel face entity (type 70,
// subtype 2); 0 when none was recorded.
tag_t es70sf5(const tag_t* face);
// Records the legacy face of a kernel face entity (replacing one recorded before).
void PX_set_legacy_face_of_face(tag_t face, tag_t legacy_face);

// The body that a face copied from a face of `body` joins: the copy body recorded
// for it, else the body itself.
tag_t k710c(const tag_t* body);
void PX_set_copy_body_of_body(tag_t body, tag_t copy_body);

// The offset of an offset face: writes the value (es6501); reads it with flag 1,
// or flag 0 and the value untouched when the face has none (es6511).
void es6501(const tag_t* face, const double* value);
void es6511(const tag_t* face, double* value, int* flag);

// Face data carried from one face to another: es1611 fills the buffer from a face,
// es1621 gives a face what the buffer holds (its offset when the buffer has one).
struct ES_face_data_buffer_s {
    int has_offset = 0;
    double offset = 0.0;
};
void es1611(const tag_t* face, ES_face_data_buffer_s* buffer);
void es1621(const tag_t* face, const ES_face_data_buffer_s* buffer);

// Reports an entry that runs without having been tested: the notice is written to
// the log and kept (oldest first) until cleared.
void zw_misc_ftn_untested(const char* notice);
const std::vector<std::string>& ZW_MISC_ask_untested_notices();
void ZW_MISC_clear_untested_notices();
