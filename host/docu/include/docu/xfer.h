// Transfer of entities between parts: a copy of each entity, with its owned
// sub-objects (a smart object's definition), made an entity of another part. The
// entities' classes take part through the object manager's transfer hooks
// (prepare_for_xfer on the source before anything is copied, fixup_xfered_object
// on the copy afterwards, and init_xfered_object on a smart object's copy).
#pragma once

#include <vector>

#include "bedrock/om.h"

// What the hooks of a transfer are told: the part the copies go to, the map
// from each transferred entity to its copy (complete once every entity is copied)
// and the objects the entities' prepare hooks named as dependents of the
// transfer (XFER_prepare_dependent), each once, in the order they were named.
struct OM_xfer_app_data_s;
struct OM_xfer_data_s {
    tag_t destination;
    const OM_tag_map* copies;
    std::vector<tag_t> dependents{};
    // What the application that asked for the transfer tells the hooks (null for
    // none); its kind is told by its run-time type.
    OM_xfer_app_data_s* application = nullptr;
};

// Base of the data an application hands to the hooks of its transfers.
struct OM_xfer_app_data_s {
    virtual ~OM_xfer_app_data_s() = default;
};

// Transfers the `count` entities (live entities of loaded parts, each named once)
// into the part `destination`, writing the copies' tags to `copies` in the same
// order. A copy holds the entity's values (its type, subtype, status, layer and
// attributes as they are); where the copies refer to transferred entities they
// refer to their copies instead (a smart object's definition through its
// replace_parents), references to other entities are kept, so that a copy whose
// parents stay behind reads them across parts. The originals are left as they
// are. Refuses a negative count, a missing output, a tag that is no live entity,
// an entity named twice and a destination that is no loaded part
// (DOCU_ERR_BAD_ARGUMENT, DOCU_ERR_NOT_ENTITY, DOCU_ERR_NO_PART), and an exception
// of a hook undoes the whole transfer: nothing is left behind.
void XFER_transfer_entities(int count, const tag_t* entities, tag_t destination, tag_t* copies);
// The same, with the application's data for the hooks (may be null).
void XFER_transfer_entities_with_data(int count, const tag_t* entities, tag_t destination, tag_t* copies,
                                      OM_xfer_app_data_s* application);

// Names `object` (a live object) a dependent of the transfer under way: it is
// recorded in transfer->dependents, and its own prepare_for_xfer runs the first
// time it is named (a second naming changes nothing). Refuses a missing transfer
// (DOCU_ERR_BAD_ARGUMENT) and a tag that names no live object (DOCU_ERR_BAD_TAG).
void XFER_prepare_dependent(tag_t object, OM_xfer_data_s* transfer);
