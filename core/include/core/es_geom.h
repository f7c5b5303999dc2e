// The type-class mapping of legacy geometry: which wrapper class (entity/ES_geom.h)
// stands behind each legacy entity type and subtype that the record manager knows:
// faces of old solids (type 71), transient surfaces (16 to 24, 43, 65, 66) and
// curves on surfaces (7), edges (72), splines (8), solid collections (4), the dummy
// entity (1), bounded-plane loops (47) and the display's section lists (53/71).
#pragma once

// Installs the table once (a second call does nothing): each (type, subtype) pair
// in order, and for the transient surfaces and edges the class of any other subtype
// of the type after the type's pairs.
void ES__geom_init();
