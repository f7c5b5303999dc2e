// View-dependent geometry of drawings: entities that belong to one drawing view
// only. This host has no drawings, so no entity is view dependent.
#pragma once

#include "bedrock/om_class.h"

// Takes the entity out of the view-dependent geometry of its view (`option` 0:
// the entity alone). An entity of no view, which every entity here is, stays as
// it is.
void ES_VDG_remove(tag_t entity, int option);
