// Shared by the sources of part files (bedrock/om_persist.h): the format's
// constants and checksum, what is saved, and the plan, writing and loading that
// the save and load entries call.
//   om_persist.cpp        the files: the save beside the target, its atomic
//                         replacement, the reading of a file, and the entries
//   om_persist_write.cpp  the writing of a group in the layout of the format
//   om_persist_read.cpp   the loading of a part file into a new group
//
// Part files. Layout (little-endian): magic "FIGOMPRT", format version, group
// name; the schemas (name, version); the classes (name, schema, class number and
// their saved attributes: declaring class, number, name, type, shape, flags); the
// stubs (class names of objects outside the group that are referred to); the
// object table (class, top flag); every object's values; the root object; and an
// FNV-1a 64 checksum of everything before it. Tags are stored as file indices and
// get new tags on load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "om_internal.h"

namespace Orvo::OM::PartFile {

inline constexpr char kMagic[8] = {'F', 'I', 'G', 'O', 'M', 'P', 'R', 'T'};
inline constexpr std::uint32_t kFormatVersion = OM_MAJOR_VERSION;
inline constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;
inline constexpr std::uint32_t kStubBit = 0x80000000u;
inline constexpr std::uint32_t kNullString = 0xFFFFFFFFu;

inline std::uint64_t Fnv(std::uint64_t h, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// Whether an attribute, and a class's objects, are written to part files.
inline bool Saved(const AttrDesc& d) { return !d.Transient() && !d.optHolder; }
inline bool SavedClass(int classId) { return !(Cls(classId).flags & kClassTransient); }

// What a save writes: the group's objects in file order, their file indices and
// classes, the schemas, and the stubs of objects outside the group referred to.
struct SavePlan {
    std::vector<Object*> objects;
    std::vector<std::uint32_t> indexOfTag;  // tag -> file index + 1
    std::vector<int> fileClassOf;           // class id -> file class index + 1
    std::vector<int> classes;               // file class index -> class id
    std::vector<std::string> schemas;
    std::vector<std::uint32_t> schemaVersions;
    std::vector<std::uint32_t> schemaOfClass;
    std::unordered_map<tag_t, std::uint32_t> stubOfTag;
    std::vector<std::string> stubClasses;
};

// The plan of saving the group (its top objects and the sub-objects they own,
// each depth first).
SavePlan PlanSave(OM_rog_t group);
// Writes the planned group to the file, its checksum last; raises on a write
// that fails.
void Write(std::FILE* file, OM_rog_t group, SavePlan& plan);
// Loads the part file held in memory into a new group (named `groupName`, or as
// in the file); raises on a file that is corrupt, truncated or of an unknown
// format or schema.
OM_rog_t Load(const unsigned char* data, std::size_t size, const char* groupName);

}  // namespace Orvo::OM::PartFile
