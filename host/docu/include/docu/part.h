// Parts: the documents that own entities, smart objects and expressions. A part
// is one root object group of the object manager with a PART_part object as its
// root; saving and loading go through the object manager's part files. The
// session context names the work part, the root part and the work occurrence.
#pragma once

#include <vector>

#include "bedrock/om.h"

struct CALLBACK_reason_s;
struct TAG_file_s;

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class PART_part : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId unitsAttId;
    static OM::AttributeId releaseAttId;
    static OM::AttributeId nameAttId;
    static OM::AttributeId workLayerAttId;
    static OM::AttributeId occPartAttId;
    static OM::AttributeId wcsOriginAttId;
    static OM::AttributeId wcsMatrixAttId;

    int m_units;
    int m_release;
    char* m_name;
    int m_workLayer;
    tag_t m_occPart;
    double m_wcsOrigin[3];  // the work coordinate system: its origin
    tag_t m_wcsMatrix;      // and its orientation-matrix entity (0: not made yet)

    // The entity of the part whose journal identifier (RM_entity::GetSid) is
    // `sid`; null when none is.
    OM::MethodicObject* GetObjectOfSid(const UString& sid) override;

protected:
    friend struct Docu::ClassAccess;
    PART_part(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~PART_part() override = default;
};

}  // namespace Orvo

extern int PART_partClassId;

// Units codes of a part.
inline constexpr int PART_UNITS_INCHES = 1;
inline constexpr int PART_UNITS_MM = 2;
// Release number written into new parts.
inline constexpr int PART_CURRENT_RELEASE = 18;

// Load states of a part.
enum PART_load_state_t { PART_NOT_LOADED = 0, PART_PARTIALLY_LOADED = 1, PART_FULLY_LOADED = 2 };

// Creates an empty part. The name is the part's file name (a new file is written
// only by PART_save); units PART_UNITS_INCHES or PART_UNITS_MM. When there is no
// work part yet the new part becomes the work and root part. Raises when the name
// is taken or the units are unknown.
tag_t PART_create_part(const char* fileName, int units, tag_t* part);

tag_t PART_ask_part_of_object(tag_t object);
tag_t PART_ask_part_of_object_p(const Orvo::OM::Object* object);
int PART_ask_units(tag_t part);
int PART_ask_units_of_object(tag_t object);
int PART_ask_release_number(tag_t part);
// The part's file name (owned by the part), "" for none.
const char* PART_ask_filename_of_part(tag_t part);
const char* PART_ask_filename_of_tag(tag_t object);
// The loaded part of a file name, 0 when none.
tag_t PART_ask_part_of_filename(const char* fileName);
// The part of a tag file (the root object group a reference resolver is given),
// 0 when the group holds no part.
tag_t PART_ask_part_of_tag_file(const TAG_file_s* file);
// Kernel scale factors of the object's part: [0] kernel lengths (metres) to part
// lengths, [1] part lengths to kernel lengths.
void PART_ask_tv_scale_factors(tag_t object, double factors[2]);

PART_load_state_t PART_ask_load_state(tag_t part);
bool PART_is_part_loaded(tag_t part);
bool PART_is_part_fully_loaded(tag_t part);
bool PART_partially_loaded(tag_t part);
// The same for a part object; raises DOCU_ERR_NO_PART for null.
bool PART_partially_loaded_p(const Orvo::PART_part* part);

// Parts are loaded whole: their timeline data are there exactly when they are
// fully loaded. A part is being loaded while PART_open reads it.
bool PART_is_timeline_data_loaded(tag_t part);
// Makes sure the occurrence data of a part are loaded. A live part has them
// all (parts are loaded whole); a tag that is no live part raises
// DOCU_ERR_NO_PART.
void PART_ensure_occ_data_loaded(tag_t part);
bool PART_is_being_loaded(tag_t part);
// Whether every conversion a loaded part needs is done. Parts of this host are stored
// in the current form and need none: true for a live part, false for any other tag.
bool PART_is_all_conversion_done(tag_t part);

// The record-manager and component-manager parts of a part (the part itself here).
tag_t PART_ask_rm_part_of_part(tag_t part);
tag_t PART_ask_cm_part_of_part(tag_t part);
// The part's occurrence part (set by the assembly services), 0 when none.
tag_t PART_ask_occ_part_of_part(tag_t part);
void PART_set_occ_part_of_part(tag_t part, tag_t occPart);

// Writes the part to its file name, or to `fileName` when given (which then
// becomes its file name). A failed save leaves the previous file intact.
void PART_save(tag_t part, const char* fileName);
// Told (call data: the part's tag_t) by PART_save before it writes the part, so
// that a library keeping session state of the part's objects (the kernel bodies of
// its solid entities) can put it into the part. A function that raises stops the
// save: nothing is written and the previous file stays.
extern const CALLBACK_reason_s PART_save_reason;
// Loads a part file and returns the part. A file already loaded returns its part.
// Out-of-date smart objects of the loaded part are logged for update. A bad file
// raises and leaves nothing loaded.
tag_t PART_open(const char* fileName);
// The parts of the session, in the order they were created or opened.
std::vector<tag_t> PART_ask_loaded_parts();
// Closes a part: it and everything in it leave the session.
void PART_close(tag_t part);

// ---- Work coordinate system ------------------------------------------------------
// Every part has its own work coordinate system: an origin and an orientation-matrix
// entity of the part (ES_MATRIX_TYPE of es.h), the identity at the absolute origin
// until set; both are saved with the part and follow undo. The mathematics library's
// WCS_* calls read and write the work part's through queries the library installs.

// The part's work-coordinate-system matrix entity. A part that has none yet (made
// before a class was mapped to matrix entities, or whose matrix was deleted) is given
// an identity matrix now; 0 when no class is mapped to matrix entities yet.
tag_t PART_ask_wcs_matrix(tag_t part);
// The same without making one: 0 when the part has none.
tag_t PART_ask_wcs_matrix_if_any(tag_t part);
void PART_ask_wcs_origin(tag_t part, double origin[3]);
// Makes `matrix` (a matrix entity of the part) and `origin` (finite) the part's work
// coordinate system; raises DOCU_ERR_BAD_ARGUMENT, changing nothing, otherwise. The
// former matrix is logged for deletion when nothing else refers to it.
void PART_set_wcs(tag_t part, const double origin[3], tag_t matrix);

// A part's transient modification mark (for the session only, never saved): set
// while the part is changed in a way that needs no saving.
void PART_set_transient_mod(tag_t part);
void PART_clear_transient_mod(tag_t part);
bool PART_ask_transient_mod(tag_t part);
// Marks the part transiently modified for the life of the object; the mark goes
// again at its end unless it was set before.
class PART_transient_mod_scope {
public:
    explicit PART_transient_mod_scope(tag_t part) : m_part(part), m_wasMarked(PART_ask_transient_mod(part)) {
        PART_set_transient_mod(part);
    }
    ~PART_transient_mod_scope() {
        if (!m_wasMarked) PART_clear_transient_mod(m_part);
    }
    PART_transient_mod_scope(const PART_transient_mod_scope&) = delete;
    PART_transient_mod_scope& operator=(const PART_transient_mod_scope&) = delete;

private:
    tag_t m_part;
    bool m_wasMarked;
};

// ---- Context ----------------------------------------------------------------------

tag_t CONTEXT_ask_work_part();
// The work part's object, null when there is none.
Orvo::PART_part* CONTEXT_ask_work_part_p();
tag_t CONTEXT_ask_root_part();
tag_t CONTEXT_ask_work_occ();
void CONTEXT_set_work_part(tag_t part);
void CONTEXT_set_root_part_quiet(tag_t part);
void CONTEXT_set_work_occ(tag_t partOccurrence);
