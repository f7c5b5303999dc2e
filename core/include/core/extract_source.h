// What extracted objects (points and curves) answer about their source
// reference, one implementation for both. Declared in the base for the curves,
// which do not see the transforms; defined with the transforms
// (xforms/src/xform_extract.cpp), whose frames decide the rule.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "docu/stub_links.h"

// Extracted objects: the rule by which their source, saved as an unloaded stub, may resolve: the
// object manager's default rule when the link's frame is a smart assembly-context
// frame (the context places the very part), else the revision-independent rule
// of the stub's part.
PART_stub_resolve_rule_t XFORM_ask_extract_stubref_resolve_rule(tag_t xform, tag_t stub);
// The owner carries its source's attributes again (ES_cache_entity_attributes)
// when its source reference resolved to an object that changed or could not be
// compared (change type 1 or 2), or when the source's user attributes changed
// (changed flag 0x40000). `isSource` says whether the reference is the source.
void XFORM_extract_source_resolved(tag_t owner, bool isSource, const Orvo::OM::ReferenceChangeData& change);
void XFORM_extract_source_notified(tag_t owner, bool isSource, Orvo::OM::MethodicObject* changed,
                                   Orvo::OM::ChangedFlags flags);
