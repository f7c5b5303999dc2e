// Reference caches of objects of transient parts (docu/qk_reference.h), generic over
// the cached class. A class whose objects other parts refer to (curves; points,
// datum axes and datum planes) describes itself once (QkCacheClass) and builds its
// reference ids, default signatures, states and state comparisons, and resolves its
// ids, with the steps below; what differs between classes (the integers of the id
// element, which candidate a search may answer) is given by the class.
//
// The elements, all under the stream version kQkStreamVersion:
//   id element (under the class's resolver name): integers [kQkCacheSchema, the
//     class's own integers..., kQkStreamVersion, name flag]; strings [dataset id,
//     checksum of each mode the class stores]; user names [the name] only with
//     the name flag.
//   state element (under kQkGeomStateName): integers [kQkStreamVersion]; strings
//     [the mode-0 checksum].
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_refcache.h"

namespace Orvo::Core {

inline constexpr const char* kQkGeomStateName = "Foreign QK Wireframe Geom";
inline constexpr int kQkCacheSchema = 1;
inline constexpr std::uint16_t kQkStreamVersion = 4;

inline constexpr int kQkErrCondemned = 630080;          // reported: a condemned object gets no cache
inline constexpr int kQkErrNoDatasetId = 641118;        // reported: the part has no dataset id
inline constexpr int kQkErrUnsupportedSchema = 580162;  // raised: an element of another cache schema
inline constexpr int kQkErrNoIdentity = 580163;         // raised: no checksum and no name

// The checksum of an object in a mode, "InvalidChecksum" when it cannot be made.
using QkChecksumOf = std::string (*)(const OM::Object* object, int mode, std::uint16_t streamVersion);

struct QkCacheClass {
    const char* resolverName;  // the id element's signature ("Foreign QK Curve")
    std::vector<int> modes;    // the checksum modes stored and searched, in order
    QkChecksumOf checksum;
    // Whether an object a checksum or name search found may answer the element
    // (of the right class or entity type, and agreeing with the class's integers).
    bool (*accepts)(const OM::Object* candidate, const std::vector<int>& integers);
    // The entity type the name search walks for an element's integers.
    int (*nameSearchType)(const std::vector<int>& integers);
    // The number of integers the class puts between the schema and the version.
    int ownIntegerCount;
    // Whether an object a checksum search found may answer, when that test is
    // weaker than `accepts` (a datum axis found by its geometry needs no index);
    // null: `accepts` decides on both paths.
    bool (*acceptsByChecksum)(const OM::Object* candidate) = nullptr;
    // Whether resolution asserts, above checking level 0, that an id element
    // holds what the class writes: at least one integer ("intVector.size() >= 1"),
    // then, once the schema is known, three ("intVector.size() >= 3") and two
    // strings ("stringVector.size() >= 2"). At level 0 an element short of them
    // resolves as any other: no schema raises 580162, a short one finds nothing.
    bool assertsElementSizes = false;
};

// What CompareQkRefState does with an exception while the current element is made:
// raise it again once the element is deleted, or note it and go on.
enum class QkCompareFailure { kRaise, kNoteAndContinue };

// AskDefaultRefStateSignature: null unless the object is in a transient part and
// caches are on; a condemned object is reported (630080) and gets null.
OM::ReferenceStateSignature* AskDefaultQkRefStateSignature(const OM::Object* object);
// CreateRefId: null on the guard above or a part without dataset id (reported,
// 641118); raises 580163 when no checksum identifies the object and no name is
// stored. An exception while the element is built deletes the id and travels on,
// noted as caught here (a host exception keeps its code and text; another
// becomes the host's).
OM::ReferenceId* CreateQkRefId(const QkCacheClass& cls, const OM::Object* object, const std::vector<int>& ownIntegers);
OM::ReferenceState* CreateQkRefState(const QkCacheClass& cls, const OM::Object* object,
                                     const OM::ReferenceStateSignature* signature);
// 3 while every stored geometry element matches the object's current one, else 1.
OM::ReferenceChangeData::Type CompareQkRefState(const QkCacheClass& cls, const OM::Object* object,
                                                const OM::ReferenceState* stored,
                                                const OM::ReferenceStateSignature* signature,
                                                QkCompareFailure onFailure);
// Raises a caught exception that is not the host's as the host's (an internal error
// with its text, or out of memory), noting the catcher's location.
[[noreturn]] void RaiseAsHostError(const std::exception& foreign, const char* file, int line);

// ResolveRefId of the class: the object, the tombstone object, or null.
OM::Object* ResolveQkRefId(const QkCacheClass& cls, TAG_file_s* file, OM::ReferenceId* id, const char* key);

// The journal identifier of an object of a transient part: the text of its
// reference id, which finds it again in another session, as a copy the caller
// frees (SM_free); null when the object has no id (nothing to be found by), so
// that the caller names it its own way.
char* QkSidOfReferenceId(OM::Object* object);

}  // namespace Orvo::Core
