// The topology factory: where sibling libraries plug in the handlers that make
// edge, face and body query objects (core/geometry_interfaces.h) for the tags of
// an entity type and subtype, and where callers ask whether a tag is an edge, a
// face or a body and obtain its object, without linking against the sibling.
//
// Each kind has a table of three handlers, filled in registration order and
// never emptied: there is no unregistration, so a sibling that unloads must not
// leave its handlers behind. A fourth registration of a kind is reported as a
// failed assertion (at every checking level) and dropped; registration answers
// nothing. A second registration of a pair already registered takes an entry
// and is never found: lookups return the first entry whose type and subtype both
// match. The library registers no handler of its own: without a sibling no tag
// counts as topology and every getter yields an empty shared pointer.
#pragma once

#include <cstdint>

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/geometry_interfaces.h"
#include "core/geometry_memory.h"
#include "numera/types.h"

namespace Orvo::Geometry {

class Factory {
public:
    // Passed to the handlers unchanged; its values are the handlers' own.
    enum QueryMode : std::int32_t { kDefaultQueryMode = 0 };

    // A handler returns a new object that the factory's caller owns through a
    // shared pointer, or null. The transform may be null.
    using EdgeHandler = IEdge* (*)(tag_t tag, MTX4_s* const transform, QueryMode mode);
    using FaceHandler = IFace* (*)(tag_t tag, MTX4_s* const transform, QueryMode mode);
    using BodyHandler = IBody* (*)(tag_t tag, MTX4_s* const transform, QueryMode mode);

    static void RegisterEdgeFactoryHandler(int type, int subtype, EdgeHandler handler);
    static void RegisterFaceFactoryHandler(int type, int subtype, FaceHandler handler);
    static void RegisterBodyFactoryHandler(int type, int subtype, BodyHandler handler);

    // Whether a handler of the kind is registered for the tag's entity type and
    // subtype. A tag that is not loaded (a failed assertion above checking level
    // 0), or that is neither an occurrence nor a record-manager entity, never
    // counts; an entity occurrence counts as its prototype's type and subtype.
    static bool IsEdge(tag_t tag);
    static bool IsFace(tag_t tag);
    static bool IsBody(tag_t tag);
    // IsBody, else IsFace, else IsEdge.
    static bool IsTopology(tag_t tag);

    static bool IsEdge(int type, int subtype);
    static bool IsFace(int type, int subtype);
    static bool IsBody(int type, int subtype);
    static bool IsEdgeOrFace(int type, int subtype);
    static bool IsTopology(int type, int subtype);

    // The object the tag's handler makes; a shared pointer to no object (that
    // still owns a count record) when no handler applies or the handler answers
    // null. The one-argument forms call the handler with no transform and mode 0.
    static Memory::SharedPtr<IEdge> GetEdge(tag_t tag);
    static Memory::SharedPtr<IFace> GetFace(tag_t tag);
    static Memory::SharedPtr<IEdge> GetEdge(tag_t tag, MTX4_s* const transform, QueryMode mode);
    static Memory::SharedPtr<IFace> GetFace(tag_t tag, MTX4_s* const transform, QueryMode mode);
    static Memory::SharedPtr<IBody> GetBody(tag_t tag, MTX4_s* const transform, QueryMode mode);
    // The body, else the face, else the edge of the tag, as its ITopology part
    // sharing the object's count record, so that the object is deleted whole.
    static Memory::SharedPtr<ITopology> GetTopology(tag_t tag, MTX4_s* const transform, QueryMode mode);

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS

private:
    Factory() = default;
    virtual ~Factory() = default;
};

}  // namespace Orvo::Geometry
