// Parts made from foreign data, and what lets other parts refer to their objects.
//
// A transient part is built from a foreign dataset whenever it is brought into the
// session (PART_build_transient_part): its objects get new tags at every build, so
// a reference from another part cannot keep the tag. It keeps instead a reference
// id (bedrock/om_refcache.h) that names the dataset and the object's identity
// checksums, and sometimes its user name; this file serves what such ids are made
// and resolved with: the dataset id of a part, the checksum base, the index of a
// part's objects by checksum and the iteration of a part's objects by user name.
// Transient parts and their dataset ids are session state: they are not saved.
#pragma once

#include <cstdint>
#include <string>

#include "bedrock/om.h"

struct TAG_file_s;

namespace Orvo {
class PART_part;
}

// Flags of a transient part.
inline constexpr unsigned PART_TRANSIENT_STABLE_NAMES = 1;     // user names survive a rebuild
inline constexpr unsigned PART_TRANSIENT_KEEP_UNRESOLVED = 2;  // unresolved references stay (tombstone)

// Fills a new transient part with the objects of its foreign dataset.
using PART_transient_builder_t = void (*)(tag_t part, void* data);

// Builds a transient part: a new part of the file name and units (as
// PART_create_part) marked transient with the dataset id and flags, filled by the
// builder. Building the same dataset again after the part was closed gives a new
// part whose objects have new tags. Raises DOCU_ERR_BAD_ARGUMENT, making nothing,
// for an empty dataset id or a null builder; an exception of the builder closes
// the part and travels on.
tag_t PART_build_transient_part(const char* fileName, int units, const char* datasetId, unsigned flags,
                                PART_transient_builder_t builder, void* data);
// Whether the object belongs to a live transient part (false for null).
bool PART_ask_transient_object(const Orvo::OM::Object* object);
// Whether the part was transient when it came into the session (parts of this
// host never change that state, so: whether it is transient). False for null.
bool PART_ask_initially_transient_p(const Orvo::PART_part* part);
bool PART_ask_initially_transient(tag_t part);

namespace Orvo::Part {

// The foreign dataset of a part.
struct ForeignData {
    // The dataset id of the part (given when it was built), "" for a part that is
    // not transient or not live.
    static std::string EstablishDatasetId(tag_t part);
    // Whether the part's dataset id is `datasetId` (false for an empty id).
    static bool CompareDatasetIds(tag_t part, const std::string& datasetId);
};

// Whether the transient part keeps its objects' user names from build to build.
bool QkContainsStableNames(tag_t part);
// Whether references into the part that stay unresolved resolve to the tombstone
// object (rather than to nothing).
bool GetUnresolvedQkRefsFlag(tag_t part);

// The identity checksum of an object: a text that depends only on its geometry.
// Mode 0 identifies the bounded geometry, mode 1 its unbounded carrier. Families
// derive a class per kind of object and compute the text in ComputeChecksum.
class QkReferenceChecksum {
public:
    enum Mode { kExact = 0, kCarrier = 1 };
    // The text of a checksum that could not be made.
    static constexpr const char* kInvalidChecksum = "InvalidChecksum";

    explicit QkReferenceChecksum(const OM::Object* object) : m_object(object) {}
    virtual ~QkReferenceChecksum() = default;
    QkReferenceChecksum(const QkReferenceChecksum&) = delete;
    QkReferenceChecksum& operator=(const QkReferenceChecksum&) = delete;

    // The checksum text, or kInvalidChecksum when computing it raised (the error
    // is written to the host log above checking level 0).
    std::string GetChecksum(int mode, std::uint16_t streamVersion) const;

protected:
    virtual std::string ComputeChecksum(int mode, std::uint16_t streamVersion) const = 0;
    const OM::Object* Object() const { return m_object; }

private:
    const OM::Object* m_object;
};

// The checksum of an object of a class, as the family of the class computes it.
using QkChecksumFn = std::string (*)(const OM::Object* object, int mode, std::uint16_t streamVersion);

// Finds the objects of a part by their checksums.
class QkReferenceManager {
public:
    // Registers the checksum of a class and its subclasses (a later registration of
    // the same class replaces the former). Families register their classes when
    // the library loads.
    static void RegisterChecksumFn(int classId, QkChecksumFn fn);
    // The checksum function that serves the class, null when none does.
    static QkChecksumFn FindChecksumFn(int classId);

    // The reference manager of a live part; raises DOCU_ERR_NO_PART otherwise.
    static QkReferenceManager Of(tag_t part);

    // The object of the part whose checksum of the mode and stream version is
    // `checksum`: the object when one has it; when several have it, an object set
    // (Orvo::OM::Set) of them, which the manager keeps until the next search of the
    // part; null when none has it or the checksum is kInvalidChecksum. The index of
    // the part's checksums (per mode and stream version) is kept between searches
    // while the object manager's change stamp stays (bedrock/om_change_stamp.h) and
    // made again from the part's objects when it moves, so edits, undo and loads
    // never leave it stale.
    OM::Object* DetermineQvObjectFromChecksum(int mode, std::uint16_t streamVersion, const std::string& checksum);

private:
    explicit QkReferenceManager(tag_t part) : m_part(part) {}
    tag_t m_part;
};

// The objects of a part of one entity type that bear a user name, in the part's
// order: for (it.Begin(); !it.Finished(); it.Next()) use(it.Current()).
class UserNameIterator {
public:
    UserNameIterator(tag_t part, int entityType, const char* name);
    void Begin();
    bool Finished() const;
    tag_t Current() const;
    void Next();

private:
    void Settle();
    tag_t m_part;
    int m_entityType;
    std::string m_name;
    tag_t m_current = 0;
};

}  // namespace Orvo::Part
