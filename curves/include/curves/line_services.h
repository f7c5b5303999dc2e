// Services of line entities (entity type 3): the start-up mapping of type 3 to
// the line classes, the lines that definitions fill, the writers of a line's end
// points, its optional direction record and its direction, the conversion of
// lines stored in the old record form, and the line made from a rule-language
// instance.
//
// Writers leave a smart line (one with a definition) unchanged without an error,
// since its definition owns its geometry: callers are not told. A tag that is no
// line raises 660008 "%s %u is not of class LINE_c". The `LINE__` writers are
// those of definition updates and write whatever the line's state.
//
// Direction record: a line may keep its unit direction in a record of its own
// (added on request), so that it keeps a direction when its ends meet. Writers of
// end points refresh it with the direction from start to end unless the ends now
// meet.
//
// A point or direction that is not finite is refused with LINE_ERR_LENGTH before
// anything is written or made (a smart line is left alone first).
//
// The writers store and mark the line modified; they do not tell the update. A
// caller that edits a line for a user logs it (UPDATE_log_entity_changed, or
// for update) once the write has succeeded, so that what depends on it follows
// at the next update; creators, conversions and definition updates write through
// the same writers and log nothing.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

inline constexpr int LINE_ERR_LENGTH = 1710022;  // "Invalid Line Length."

namespace Orvo {
namespace WireFrame {
class Line;
}
class KLINK_line;
}  // namespace Orvo

// Maps entity type 3: subtype 101 to LineReference, subtypes 0 and 1 and every
// other subtype to Line; registers the services of lines in the class table.
void LINE_init_module();

// A condemned plain line between the two points (six doubles, start then end) in
// the part and, unless the class id is -1, a new definition of that class as its
// own (its parents unset; nothing is updated).
tag_t LINE__create(tag_t part, int definitionClassId, const double ends[6]);

void LINE_set_end_points(tag_t line, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end);
void LINE__set_end_points(tag_t line, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end);
void LINE_set_start_point(tag_t line, const Orvo::Math::Point3& start);
void LINE_set_end_point(tag_t line, const Orvo::Math::Point3& end);
// Keeps the start and the length and points the line along the direction (made
// unit); a line of zero length stays on its start.
void LINE_set_direction(tag_t line, const Orvo::Math::Vector3& direction);

// The line's unit direction: its direction record when it has one, else the unit
// vector from start to end. A line whose ends meet and that has no record has no
// direction: the zero vector. An occurrence answers its prototype's direction
// carried into the assembly.
Orvo::Math::Vector3 LINE_ask_direction(tag_t line);
// Whether the line (the prototype of an occurrence) keeps a direction record.
bool LINE_has_direction_data(tag_t line);
// Adds the direction record with the unit direction from start to end; a smart
// line, or one that has the record, is left alone.
void LINE_add_direction_data(tag_t line);
// Writes the record's direction as given (not made unit). The line must be a line
// that has the record: 660008 for another object, DOCU_ERR_NO_RECORD for a line
// without one.
void LINE_set_direction_data(tag_t line, const Orvo::Math::Vector3& direction);
// Deletes the direction record; a smart line is left alone.
void LINE_remove_direction_data(tag_t line);

// Converts every line of the work part whose old end-point record holds exactly
// six items (start, then end) into its end-point attributes; the old record goes.
void LINE_convert_v9_to_v10();

// The line of a rule-language link: "Start_Point" and "End_Point" of the link's
// instance, made in the instance's part; the instance's values of the displayable
// entity's attributes are set on it. An instance or rule value of the wrong class
// is refused.
Orvo::WireFrame::Line* LINE_create_line_for_klink(Orvo::KLINK_line* link);
// The line's rule-language attributes ("Start_Point", "End_Point"), appended as
// KLINK_ask_attributes appends them.
void LINE_ask_kbe_attributes(int* count, int** tokens, int** kinds);
