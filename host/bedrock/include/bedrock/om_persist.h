// Part files: a root object group saved with its schemas, class numbers and
// attribute numbers, and loaded back into a new group with new tags.
#pragma once

#include <cstddef>

#include "bedrock/om.h"

// Saves every object of the group (its top objects and their owned sub-objects)
// to a file. The file is written and synchronised beside the target under a
// temporary name of its own (made exclusively, never written through a link) and
// renamed over it, then the directory is synchronised: a failed save leaves the
// previous file as it was, of two saves of one file the last rename wins, and a
// save that returns is on disk. A path that is a symbolic link saves to the
// link's target; a replaced file keeps its mode (and its owner where the process
// may set it).
// Transient classes and transient attributes are not saved; a reference to an
// object outside the group is saved by its class and loads as an unloaded stub.
void OM_save_root_object_group(OM_rog_t group, const char* path);

// Loads a file into a new group of the given name (null: the name stored in the
// file) and returns it. Only a regular file is read (a directory, device or pipe
// is refused as unreadable). Stored classes are found by name, former name or a moved
// class declaration; attributes are matched by number and checked against name
// and type. An attribute that held top objects without owning them, in a file of
// an older version of its declaring class's schema, loads into the reference tag
// attribute of the same number and shape that took its place (each held object
// becomes its tag). A truncated or corrupted file, a newer schema version, an
// unknown class or a mismatched attribute raises with a clear message, and
// nothing of the file stays loaded.
OM_rog_t OM_load_root_object_group(const char* path, const char* groupName);

// The same from memory (the fuzz target uses it).
OM_rog_t OM_load_root_object_group_from_memory(const void* data, std::size_t size, const char* groupName);
