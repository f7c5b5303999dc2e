// Transfer of entities between parts.
#include "docu/xfer.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_copy.h"
#include "bedrock/om_undo.h"
#include "docu_internal.h"

using namespace Orvo;

// Copies entities into the root object group of the destination part, all or none. Arguments are
// checked first; then, under one undo mark, the sources are prepared and copied while a map from
// source tag to copy tag fills. Only the complete map serves to redirect parents and fix up the
// copies. An exception rolls everything back and is passed on. XFER_prepare_dependent adds a
// further object to a transfer's dependents and prepares it too.
void XFER_transfer_entities(int count, const tag_t* entities, tag_t destination, tag_t* copies) {
    XFER_transfer_entities_with_data(count, entities, destination, copies, nullptr);
}

void XFER_transfer_entities_with_data(int count, const tag_t* entities, tag_t destination, tag_t* copies,
                                      OM_xfer_app_data_s* application) {
    Docu::EnsureErrorTexts();
    if (count < 0 || !Memory::SizeCanBeMeant(static_cast<std::size_t>(count), sizeof(tag_t)))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Cannot transfer %d entities", count);
    // A count of zero passes with null arrays.
    if (count > 0 && (!entities || !copies))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No entities or no room for their copies");
    const OM_rog_t group = OM_ask_root_object_group(Docu::Part(destination));
    std::vector<RM_entity*> sources;
    std::unordered_set<tag_t> named;
    for (int i = 0; i < count; ++i) {
        sources.push_back(Docu::Entity(entities[i]));
        // With tags 7, 9, 7 the third raises: the map pairs a source with one copy, and a repeat
        // would make two. No mark is set yet, so nothing needs rolling back.
        if (!named.insert(entities[i]).second)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Entity %u is named twice", entities[i]);
    }

    OM_tag_map map;
    OM_xfer_data_s transfer{destination, &map};
    transfer.application = application;
    const OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        for (RM_entity* source : sources) source->prepare_for_xfer(nullptr, &transfer);
        std::vector<RM_entity*> made;
        for (RM_entity* source : sources) {
            auto* copy = static_cast<RM_entity*>(OM_copy_object(source));
            OM_add_to_root_object_group(group, copy);
            map.Insert(source->ask_tag(), copy->ask_tag());
            made.push_back(copy);
        }
        // Copies that read transferred entities read their copies.
        for (RM_entity* copy : made)
            if (SO_parms* parms = SO_ask_parms_p(copy)) parms->replace_parents(&map);
        // A loop of its own, since fixing up the first copy may need the map entry of the last.
        // `made` and `sources` run in parallel, so index i pairs a copy with its source.
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i]->fixup_xfered_object(sources[i], &transfer);
            // A smart object's definition is fixed up against the source's: it may
            // drop itself (from its copy) when what it stands for did not come along.
            SO_parms* copiedParms = SO_ask_parms_p(made[i]);
            if (SO_parms* sourceParms = SO_ask_parms_p(sources[i]); copiedParms && sourceParms)
                copiedParms->fixup_xfered_object(sourceParms, &transfer);
            if (Docu::ClassKinds::Is(made[i], Docu::ClassKinds::kSmart))
                static_cast<SO*>(made[i])->init_xfered_object(sources[i], &transfer);
        }
        Docu::NoteGraphChanged();
        OM_discard_undo_mark(mark);
        // Written last, so a transfer that fails in an earlier step leaves the caller's array
        // untouched.
        for (std::size_t i = 0; i < made.size(); ++i) copies[i] = made[i]->ask_tag();
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
}

void XFER_prepare_dependent(tag_t object, OM_xfer_data_s* transfer) {
    Docu::EnsureErrorTexts();
    if (!transfer) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No transfer to prepare %u for", object);
    auto* dependent = OM::TagIfOfClass<OM::MethodicObject>(object);
    if (!dependent) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u is no live object", object);
    std::vector<tag_t>& named = transfer->dependents;
    if (std::find(named.begin(), named.end(), object) != named.end()) return;
    // Listed before it is prepared: if preparing A names B and preparing B names A again, the
    // search above finds A and ends the recursion.
    named.push_back(object);
    dependent->prepare_for_xfer(nullptr, transfer);
}
