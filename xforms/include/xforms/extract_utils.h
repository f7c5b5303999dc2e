// Links made for extracted objects: the frame through which an object is linked
// into the work context, and the object the link is stored with.
#pragma once

#include "bedrock/om.h"
#include "core/extract_source.h"
#include "docu/so.h"

// The link frame to `source` for an extracted object that is to refer to it (a
// replacement of its source): an assembly-context frame from the work occurrence
// to the source's positioning occurrence when the source lies outside the work
// context (or `force`), else 0. *linked receives the object to store as the
// source: the source's prototype. The last argument is the caller's mode and
// changes nothing here.
tag_t EXTRACT_UTILS_UI_EXTRACT_create_xform(tag_t source, SO_update_option_t option, tag_t* linked, bool force,
                                            int mode);

// EXTRACT_UTILS_CreateXformForRiplLinkCopy, the frame of a pasted link's copy, is
// declared in core/extract_source.h (the curves call it) and defined here.
