// The transform queries that the interpart services ask about the transforms of
// linked objects (assembly-context transforms and their contexts). The transform
// family is built above the core: it registers these queries for its classes of
// transforms and contexts in the class table (CLASS_services_s::transform_queries,
// core/class_services.h) when it starts up, and the services ask the queries of
// the class of each tag. A tag of any other class (or every tag before then) is
// no transform: not an assembly-context transform, no context, nothing dumb,
// inactive, suppressed or alternate, and no update delta.
#pragma once

#include "bedrock/om.h"

struct IP_transform_queries_s {
    bool (*is_assy_context_xform)(tag_t xform);
    tag_t (*ask_assy_context_of_xform)(tag_t xform);
    bool (*is_assy_context_dumb)(tag_t context);
    bool (*references_alternate_instance)(tag_t xform, bool* active, tag_t* alternateSet);
    bool (*references_suppressed_instance)(tag_t xform);
    bool (*has_update_delta)(tag_t xform);
    bool (*is_xform_dumb)(tag_t xform);
    bool (*is_xform_inactive)(tag_t xform, int* reason);
    // Root object group of the source part of the transform's assembly context.
    OM_rog_t (*assy_context_ask_to_part)(tag_t xform);
    // The context's source instance (GetSourceInstance), and whether any instance of
    // its path is unloaded (IsPathUnloaded).
    tag_t (*ask_source_instance)(tag_t context);
    bool (*is_path_unloaded)(tag_t context);
    // The configuration whose positions a context uses (ask_used_config), 0 when none.
    tag_t (*ask_used_config)(tag_t context);
    // The root object groups along a context's instance paths (GetRootObjectGroupsOfPath),
    // in host memory for the caller; the count.
    int (*ask_path_groups)(tag_t context, OM_rog_t** groups);
    // The instances of a context's up path (`which` 0) or down path (1), in host memory
    // for the caller; the count. A deleted instance is a 0 entry.
    int (*ask_path_instances)(tag_t context, int which, tag_t** instances);
    // Whether the transform is a smart object defined by XFORM_pilo_parms.
    bool (*is_pilo_xform)(tag_t xform);
};

// The transform queries of the tag's class in the class table; those of no
// transform (every query null) for any other tag.
const IP_transform_queries_s& IP_ask_transform_queries(tag_t tag);
