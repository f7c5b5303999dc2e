// What objects that refer to other parts hear of their references changing
// between an object and its unloaded stub (docu/stub_links.h): before a stub
// resolves, each reference to it is told with the stub (the reference names the
// loaded object afterwards, and the referrer's OnReferenceResolved follows); after
// a part closes, each reference turned into a stub is told with the stub. The
// libraries whose objects care add their hooks when they load; the hooks are
// called with the referring top object, the referring (sub-)object and attribute.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"

using PART_stub_reference_hook_fn_t = void (*)(Orvo::OM::Object* top, Orvo::OM::Object* referrer,
                                               const Orvo::OM::AttributeId& attribute, Orvo::OM::Object* stub);

// Adds the two hooks (either may be null); a pair added before is not added again.
void PART_add_stub_reference_hooks(PART_stub_reference_hook_fn_t preResolved, PART_stub_reference_hook_fn_t unresolved);

// Whether the unloaded stub carries a link id by which it finds its object again
// once that object's part is opened (false for a stub of a part of no file, and
// for anything but a stub).
bool PART_stub_has_link_id(tag_t stub);
