// The host's own automation files: the base classes and interfaces that the
// library's automation classes derive from or name, and the files "BasePart",
// "Session" and "type" that the library's files depend on.
#include "scriptor/types.h"

namespace {

using namespace Orvo::SCRIPTOR;

// ---- The host's types -------------------------------------------------------------

struct HostClass {
    const char* name;
    const char* superclass;
};

// The classes of this host's documents that automation names; the host's other
// applications (features, assemblies, annotations, analysis, routing, sketches,
// sections) are not part of this host.
constexpr HostClass kClasses[] = {
    {"Object", ""},
    {"TaggedObject", "Object"},
    {"TaggedObjectCollection", "Object"},
    {"DisplayableObject", "TaggedObject"},
    {"QVObject", "TaggedObject"},
    {"Expression", "TaggedObject"},
    {"Face", "DisplayableObject"},
};
constexpr HostClass kInterfaces[] = {
    {"IQVObject", ""}, {"IBaseCurve", "IQVObject"}, {"IProfile", "IQVObject"}, {"IOrientation", ""},
    {"ILocation", ""}, {"IReferenceAxis", ""},      {"ISurface", "IQVObject"}, {"IParameterizedSurface", "ISurface"},
};

bool g_hostDone = false;
void InitialiseHost() {
    if (g_hostDone) return;
    g_hostDone = true;
    for (const HostClass& c : kInterfaces) SCRIPTOR_create_interface(c.name, c.superclass);
    for (const HostClass& c : kClasses) SCRIPTOR_create_class(c.name, c.superclass);
    SCRIPTOR_add_interface(SCRIPTOR_lookup_or_create_class("QVObject"), "IQVObject");
}
void TerminateHost() { g_hostDone = false; }

bool g_basePartDone = false;
void InitialiseBasePart() {
    if (g_basePartDone) return;
    g_basePartDone = true;
    FileInitializer::Initialize("HostTypes");
    SCRIPTOR_create_class("BasePart", "TaggedObject");
}
void TerminateBasePart() {
    SCRIPTOR_destroy_class("BasePart", "TaggedObject");
    g_basePartDone = false;
}

bool g_sessionDone = false;
void InitialiseSession() {
    if (g_sessionDone) return;
    g_sessionDone = true;
    FileInitializer::Initialize("HostTypes");
    SCRIPTOR_create_class("Session", "Object");
}
void TerminateSession() {
    SCRIPTOR_destroy_class("Session", "Object");
    g_sessionDone = false;
}

bool g_typeDone = false;
void InitialiseType() {
    if (g_typeDone) return;
    g_typeDone = true;
    SCRIPTOR_type_enum_s* sense = SCRIPTOR_lookup_or_create_enum("Sense", 4);
    SCRIPTOR_add_enum_member(sense, "Forward", 0);
    SCRIPTOR_add_enum_member(sense, "Reverse", 1);
    SCRIPTOR_type_enum_s* axis = SCRIPTOR_lookup_or_create_enum("XYZAxis", 4);
    SCRIPTOR_add_enum_member(axis, "X", 0);
    SCRIPTOR_add_enum_member(axis, "Y", 1);
    SCRIPTOR_add_enum_member(axis, "Z", 2);
}
void TerminateType() { g_typeDone = false; }

FileInitializer g_hostFile("HostTypes", InitialiseHost, TerminateHost);
FileInitializer g_basePartFile("BasePart", InitialiseBasePart, TerminateBasePart);
FileInitializer g_sessionFile("Session", InitialiseSession, TerminateSession);
FileInitializer g_typeFile("type", InitialiseType, TerminateType);

}  // namespace
