// Display objects: what a tool draws beside the model (groups and polylines),
// kept by owner until deleted. This host draws nothing: the objects are records
// that tests read back, with the number of times the display was made current.
#pragma once

#include "bedrock/om_class.h"

// A polyline's vertex record: `count` positions of three doubles. The creator
// owns it; the display object keeps a pointer to it.
struct DISP_OBJ_vertices_s {
    int count;
    double* points;
};

inline constexpr int DISP_OBJ_KIND_GROUP = 1;
inline constexpr int DISP_OBJ_KIND_POLYLINE = 7;
// The attribute mask of a polyline's vertex record (DISP_OBJ_ask_object_attr).
inline constexpr unsigned DISP_OBJ_ATTR_VERTICES = 0x40000;

// A new display owner (ids from 1).
int DISP_OBJ_allocate_owner();
// The colour of handles.
int DISP_OBJ_ask_handle_color();

// A display object of the kind in the part, for the owner and the owner's value,
// with its colour, attribute flag word, vertex record (polylines; null for a
// group) and parent object (0 for none, else a group). Its id (from 1); 0 for an
// unknown kind, a polyline without vertices or a parent that is no live group.
int DISP_OBJ_create_object(tag_t part, int kind, int owner, int value, int color, unsigned flags,
                           const DISP_OBJ_vertices_s* vertices, int parent);
// Deletes the object; a group's children go with it. An unknown id is ignored.
void DISP_OBJ_delete_object(int object);
// Reads an attribute of the object: with DISP_OBJ_ATTR_VERTICES, its vertex
// record (null for a group). 0, or 1 for an unknown object or mask.
int DISP_OBJ_ask_object_attr(int object, unsigned mask, const DISP_OBJ_vertices_s** vertices);
// Makes what was drawn current on the display.
void DISP_OBJ_make_display_current();

// What tests read back.
struct DISP_OBJ_record_s {
    tag_t part;
    int kind, owner, value, color;
    unsigned flags;
    int parent;
};
bool DISP_OBJ_ask_object(int object, DISP_OBJ_record_s* record);
int DISP_OBJ_ask_object_count();
int DISP_OBJ_ask_display_made_current_count();

// Deletes the animation object of a loop's surface (its id; 0 is none). This
// host keeps none: the call is recorded for tests.
void ANIM_OBJ_delete(int animation);
int ANIM_OBJ_ask_deleted_count();
