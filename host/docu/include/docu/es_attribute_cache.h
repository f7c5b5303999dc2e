// The attribute cache of entities that stand for another entity (an extracted
// point shows the attributes of its source). The user attributes of an object in
// this host are its user name (OM::UserObjectName). A holder keeps its source and a
// copy of the source's user attributes in a table of the holder's part, saved and
// undone with it, so that they read the same while the source's part is not
// loaded. A source saved as an unloaded stub is followed to its object when the
// stub resolves (docu/stub_links.h), and the copy is read again from it.
//
// The same table keeps where an entity's attributes are displayed: the view, the
// system display status and a location of whole points (two for an axis's ends,
// four for a plane's corners), which the entity's update moves with it.
#pragma once

#include <string>

#include "bedrock/om.h"

// Caches the attributes of `source` on `holder`: the holder carries them from now
// on (a later call replaces the source). A source that is not loaded keeps the
// copy the holder has of it, or gives none. Null tags, a holder equal to its
// source, or a holder that lies in no part cache nothing. 0 on success, 1 when
// nothing was cached. Nothing is written when the cache already holds the same.
int ES_cache_entity_attributes(tag_t source, tag_t holder);
// The entity whose attributes `holder` carries; 0 when it carries none.
tag_t ES_ask_cached_attribute_source(tag_t holder);
// The user name the holder carries from its source; "" when none.
std::string ES_ask_cached_user_name(tag_t holder);
// The holder carries no attributes of any source any more.
void ES_remove_cached_attributes(tag_t holder);

// The most doubles an attribute display location holds (four points).
#define ES_ATT_DISPLAY_LOCATION_ROOM 12

// Gives `entity` an attribute display in `view` at `location` (`count` doubles,
// whole points, at most ES_ATT_DISPLAY_LOCATION_ROOM) with the system display
// status; an existing display of the entity is replaced. 0 on success; 1, with
// nothing written, for a null entity, an entity in no part, or a location that is
// empty, of broken points, too long or not finite.
int ES_add_attribute_display(tag_t entity, tag_t view, int count, const double* location, int system_status);
// The count of doubles of the entity's attribute display location, written to
// `location` (room for ES_ATT_DISPLAY_LOCATION_ROOM) with the system display
// status when these are given; 0, with nothing written, when it has no display.
int ES_read_att_display_location(tag_t entity, double location[ES_ATT_DISPLAY_LOCATION_ROOM], int* system_status);
// The view of the entity's attribute display; 0 when it has none.
tag_t ES_read_att_display_view(tag_t entity);
// Moves the entity's attribute display to `location` (6 doubles for two points,
// 12 for four; any whole points up to the room). 0 when moved; 1, with nothing
// written, when the entity has no attribute display or the location is refused as
// by ES_add_attribute_display.
int ES_edit_att_display_location(tag_t entity, int count, const double* location);
