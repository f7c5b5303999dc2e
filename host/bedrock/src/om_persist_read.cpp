// Part files: the loading of a part file into a new group (om_persist_format.h).
// The file is checked whole (magic, checksum, format) before anything is made;
// its classes and attributes are matched to this session's by name, schema and
// version, and its tags get new tags.
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_convert.h"
#include "bedrock/om_persist.h"
#include "om_persist_format.h"

using namespace Orvo::OM;
using namespace Orvo::OM::PartFile;

namespace {

// Reads the file's bytes front to back without owning them. Each read first compares what it needs
// with what is left and raises when too little remains, so the pointer cannot pass the end.
class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : m_p(p), m_end(p + n) {}
    void Get(void* out, std::size_t n) {
        if (static_cast<std::size_t>(m_end - m_p) < n) Truncated();
        std::memcpy(out, m_p, n);
        m_p += n;
    }
    std::uint8_t U8() {
        std::uint8_t v;
        Get(&v, 1);
        return v;
    }
    std::uint16_t U16() {
        std::uint16_t v;
        Get(&v, 2);
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v;
        Get(&v, 4);
        return v;
    }
    // A count of items each taking at least `minBytes`: bounded by what is left.
    std::uint32_t Count(std::size_t minBytes) {
        // Bounding the count before the caller sizes anything by it keeps a corrupt one from
        // causing a huge allocation: with 10 bytes left, 3 items of at least 4 bytes need 12 and
        // are refused.
        std::uint32_t n = U32();
        if (std::size_t(n) * minBytes > static_cast<std::size_t>(m_end - m_p)) Truncated();
        return n;
    }
    bool Str(std::string& out) {
        std::uint32_t n = U32();
        // A null string is told from an empty one by its length marker: null returns false with
        // `out` cleared, while a length of 0 returns true. Callers that ignore the result read
        // both as empty.
        if (n == kNullString) {
            out.clear();
            return false;
        }
        if (static_cast<std::size_t>(m_end - m_p) < n) Truncated();
        out.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        return true;
    }
    bool AtEnd() const { return m_p == m_end; }
    [[noreturn]] static void Truncated() {
        Raise(kFileCorruptError, "Part file is truncated or corrupt: data ends early");
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// One attribute as the file describes it, with the registered attribute its values go to.
// `elemSize` is the least an element takes in the file, which may differ from its size in an
// object's cell.
struct FileAttr {
    std::string declClass, name;
    std::uint32_t number;
    std::uint16_t type;
    bool vla, optional;
    std::uint32_t count, flags;
    std::uint32_t elemSize;
    const AttrDesc* target;  // null: value skipped
};

// A class of the file's table. `attrs` keeps the file's order and also the attributes without a
// target, because their values must still be read past and optional values name their attribute by
// its index here.
struct FileClass {
    int classId;
    std::vector<FileAttr> attrs;
};

// `moved` is set when the class is now known under another name or through the table of moved
// classes; MapAttribute then matches its attributes by name alone.
struct ResolvedClass {
    int classId;
    bool moved;
};

// Finds this session's class for a class of the file. The moved table, keyed by schema, a newline
// and the old name, is asked before the plain lookup, so a move takes precedence over a class now
// registered under the old name.
ResolvedClass ResolveClass(const std::string& name, const std::string& schema, std::uint32_t version,
                           bool checkVersion) {
    Registry& r = R();
    auto m = r.moved.find(schema + '\n' + name);
    if (m != r.moved.end()) {
        int id = OM_lookup_class(m->second.newClass.c_str());
        if (!id)
            Raise(kFileUnknownClassError, "Part file holds class %s, moved to %s, which is not registered",
                  name.c_str(), m->second.newClass.c_str());
        // The file's version counts in the old schema, so it is held against the last version
        // known of that schema and not against the new class's own.
        if (checkVersion && version > m->second.oldVersion) {
            Raise(kFileNewerSchemaError,
                  "Part file holds class %s of schema %s version %u, newer than version %u known here", name.c_str(),
                  schema.c_str(), version, m->second.oldVersion);
        }
        return {id, true};
    }
    int id = OM_lookup_class(name.c_str());
    if (!id)
        Raise(kFileUnknownClassError, "Part file holds class %s of schema %s, which is not registered", name.c_str(),
              schema.c_str());
    const ClassDesc& c = Cls(id);
    if (checkVersion && version > c.schemaVersion) {
        Raise(kFileNewerSchemaError,
              "Part file holds class %s of schema %s version %u, newer than version %u known here", name.c_str(),
              schema.c_str(), version, c.schemaVersion);
    }
    // The lookup can answer with a class whose present name differs from the one asked for; that
    // counts as moved too.
    return {id, c.name != name};
}

int LookupDeclaringClass(const std::string& name) {
    int id = OM_lookup_class(name.c_str());
    if (id) return id;
    // The file gives a declaring class by name without its schema, so the moved table is searched
    // by the part of the key after the newline.
    for (const auto& [key, mc] : R().moved) {
        if (key.substr(key.find('\n') + 1) == name) return OM_lookup_class(mc.newClass.c_str());
    }
    return 0;
}

// The version the file gives a schema, 0 when it lists none of that name.
using FileSchemas = std::vector<std::pair<std::string, std::uint32_t>>;
// A schema stored with version 0 cannot be told from one that is not listed, and callers treat
// both as having no stored version.
std::uint32_t FileVersionOf(const FileSchemas& schemas, const std::string& name) {
    for (const auto& [schema, version] : schemas)
        if (schema == name) return version;
    return 0;
}

// The registered converters, by the variable that holds the class id.
std::vector<std::pair<const int*, OM_convert_fn_t>>& Converters() {
    // Made on first use, so that static initialisers of other sources can register converters in
    // any order. The id is kept as a pointer and read when a load converts, so a converter may be
    // registered before its class has an id.
    static std::vector<std::pair<const int*, OM_convert_fn_t>> converters;
    return converters;
}

// The version the file gives a class's schema under any of its names; 0 for none.
std::uint32_t StoredVersionOf(const FileSchemas& schemas, const ClassDesc& c) {
    // The present name is tried first, then the others the class lists, so a file written before a
    // schema was renamed still yields its version.
    if (const std::uint32_t v = FileVersionOf(schemas, c.schema)) return v;
    for (const std::string& name : c.schemaNames)
        if (const std::uint32_t v = FileVersionOf(schemas, name)) return v;
    return 0;
}

// Runs the converters of the loaded objects whose classes' schemas were stored
// older than they are now, superclasses first.
void ConvertOlderObjects(const std::vector<Object*>& objects, const FileSchemas& schemas) {
    if (Converters().empty()) return;
    for (Object* o : objects) {
        const ClassDesc& own = Cls(o->GetClassId());
        // An object may have ancestors from several schemas, each stored at its own version, so
        // the comparison is made for each ancestor and not once for the object.
        for (int classId : own.ancestors) {
            const ClassDesc& c = Cls(classId);
            const std::uint32_t stored = StoredVersionOf(schemas, c);
            // A converter runs once with the stored version and not once per step: with version 2
            // in the file and 4 registered it is called with 2 and must cover the whole distance.
            // A schema the file does not list is skipped.
            if (stored == 0 || stored >= c.schemaVersion) continue;
            for (const auto& [id, convert] : Converters())
                if (*id == classId) convert(o, stored);
        }
    }
}

// Whether a file attribute that held a top object without owning it loads into
// the reference tag attribute of the same shape that took its place: the held
// object becomes its tag. Only files of an older version of the declaring
// class's schema, which the change of the stored form came with, are read so.
bool HeldObjectBecomesReference(const FileAttr& fa, const AttrDesc& d, const FileSchemas& schemas) {
    // An owned sub-object is ruled out because it has no standing of its own that a tag could
    // refer to; it must stay with its owner.
    if (fa.type != kTypeSubObject || (fa.flags & kAttOwnedSubObject) || !d.IsReference()) return false;
    // Lengths are compared for fixed arrays only, since a variable array's length comes with each
    // object's values.
    if (d.vla != fa.vla || (!d.vla && d.count != fa.count) || d.optional != fa.optional) return false;
    const ClassDesc& declaring = Cls(d.classId);
    const std::uint32_t version = FileVersionOf(schemas, declaring.schema);
    return version != 0 && version < declaring.schemaVersion;
}

// Picks the registered attribute that receives a file attribute's values, or leaves the target
// null so that they are read and dropped. What cannot be matched without doubt raises here, before
// Load has made any object.
void MapAttribute(FileAttr& fa, const ResolvedClass& rc, std::uint32_t fileVersion, const std::string& className,
                  const FileSchemas& schemas) {
    Registry& r = R();
    const ClassDesc& c = Cls(rc.classId);
    fa.target = nullptr;
    if (rc.moved) {
        // In a moved class the declaring class and number are not compared. A name without a match
        // leaves the target null without an error, whatever the file's version.
        for (std::uint32_t s : c.allSlots) {
            if (r.attrs[s].name == fa.name && Saved(r.attrs[s])) fa.target = &r.attrs[s];
        }
    } else {
        int decl = LookupDeclaringClass(fa.declClass);
        const AttrDesc* byName = nullptr;
        for (std::uint32_t s : c.allSlots) {
            const AttrDesc& d = r.attrs[s];
            if (d.classId != decl || !Saved(d)) continue;
            // The number decides the match; the attribute of the same name is remembered only to
            // detect disagreement between the two.
            if (d.number == fa.number) fa.target = &d;
            if (d.name == fa.name) byName = &d;
        }
        // A number now used under another name means that the values could land in an unrelated
        // attribute, so the load is refused.
        if (fa.target && fa.target->name != fa.name) {
            Raise(kFileAttributeError, "Part file attribute number %u of class %s is named %s, but registered as %s",
                  fa.number, className.c_str(), fa.name.c_str(), fa.target->name.c_str());
        }
        // The same name under another number is refused as well, instead of silently dropping the
        // values.
        if (!fa.target && byName) {
            Raise(kFileAttributeError,
                  "Part file attribute %s of class %s has number %u, but is registered with number %u", fa.name.c_str(),
                  className.c_str(), fa.number, byName->number);
        }
        // An attribute known by neither number nor name may be dropped only from an older file:
        // version 3 loads into version 4 without it, while a file of version 4 is refused.
        if (!fa.target && fileVersion >= Cls(rc.classId).schemaVersion) {
            Raise(kFileAttributeError, "Part file attribute %s (number %u) of class %s is not registered",
                  fa.name.c_str(), fa.number, className.c_str());
        }
    }
    if (fa.target) {
        const AttrDesc& d = *fa.target;
        // This must come before the comparison of types, which would refuse the pair: the file
        // says sub-object and the registered attribute says tag.
        if (HeldObjectBecomesReference(fa, d, schemas)) return;
        if (d.type != fa.type || d.vla != fa.vla || (!d.vla && d.count != fa.count) || d.optional != fa.optional) {
            Raise(kFileAttributeError, "Part file attribute %s of class %s does not match the registered type or shape",
                  fa.name.c_str(), className.c_str());
        }
    }
}

// The state of one load: the class table, and the objects and stubs by file index. `created` lists
// both for clean-up until the load succeeds; holders of optional values are not in it and are
// reached through their objects.
struct Loader {
    std::vector<FileClass> classes;
    std::vector<Object*> objects;
    std::vector<Object*> stubs;
    std::vector<Object*> created;  // everything made so far, for clean-up

    Object* Make(int classId) {
        Object* o = CreateObjectRaw(classId);
        created.push_back(o);
        // The flag stays on until Load has read and checked everything, and is cleared just before
        // the object's references are registered.
        OA::Flags(o) |= kOmFlagLoading;
        return o;
    }

    // Turns a stored reference into a tag of this session. 0 and 1 are reserved, so objects start
    // at 2: 5 means objects[3], and 0x80000001 means stubs[1]. Load makes all stubs and objects
    // before it reads values, so references to later objects resolve too.
    tag_t DecodeTag(std::uint32_t v) {
        if (v == 0) return NULL_TAG;
        if (v == 1) return OM_ask_tombstone_tag();
        if (v & kStubBit) {
            std::uint32_t s = v & ~kStubBit;
            if (s >= stubs.size()) Raise(kFileCorruptError, "Part file is corrupt: bad stub reference");
            return OA::Tag(stubs[s]);
        }
        // The subtraction cannot wrap, since 0 and 1 have been dealt with above.
        if (v - 2 >= objects.size()) Raise(kFileCorruptError, "Part file is corrupt: bad object reference");
        return OA::Tag(objects[v - 2]);
    }

    // Reads one cell's values; stores them in `cell` when it is not null.
    void ReadValues(Reader& in, const FileAttr& fa, Object* owner, unsigned char* cell) {
        std::uint32_t n = fa.count;
        // The class table gives the length of a fixed array; a variable one stores its own before
        // the elements, bounded by the bytes left.
        if (fa.vla) n = in.Count(fa.elemSize);
        unsigned char* data = nullptr;
        const AttrDesc* d = cell ? fa.target : nullptr;
        if (d) {
            // Releases what the cell already holds outside itself, since the new values overwrite
            // its pointers. The cell must therefore be initialised before this is called.
            FreeCellOutOfLine(*d, cell);
            if (d->vla) {
                auto* v = reinterpret_cast<VarArray*>(cell);
                ResizeVla(*d, v, n);
                // The data pointer is taken only after the resize, which may give the array
                // another block.
                data = static_cast<unsigned char*>(v->data);
            } else {
                data = cell;
            }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            // Steps by the registered element size and not the file's: a string takes at least 4
            // bytes in the file but a pointer in memory. Without a target `e` is null, yet each
            // case still consumes its bytes, which keeps the reader in step.
            unsigned char* e = data ? data + std::size_t(i) * d->elemSize : nullptr;
            switch (fa.type) {
            case kTypeLogical: {
                // Any byte other than 0 becomes true, because a bool copied from a raw byte such
                // as 2 would not hold a valid value.
                bool b = in.U8() != 0;
                if (e) std::memcpy(e, &b, 1);
                break;
            }
            case kTypeShort: {
                short s;
                in.Get(&s, 2);
                if (e) std::memcpy(e, &s, 2);
                break;
            }
            case kTypeInt: {
                int x;
                in.Get(&x, 4);
                if (e) std::memcpy(e, &x, 4);
                break;
            }
            case kTypeDouble: {
                double x;
                in.Get(&x, 8);
                if (e) std::memcpy(e, &x, 8);
                break;
            }
            case kTypeChar: {
                char c;
                in.Get(&c, 1);
                if (e) std::memcpy(e, &c, 1);
                break;
            }
            case kTypeTag: {
                tag_t t = DecodeTag(in.U32());
                if (e) std::memcpy(e, &t, 4);
                break;
            }
            case kTypeString: {
                std::string s;
                bool present = in.Str(s);
                // A null string leaves the element as the release or the resize above left it.
                if (e && present) {
                    char* copy = static_cast<char*>(std::malloc(s.size() + 1));
                    if (!copy) throw Orvo::Error::OutOfMemory(s.size() + 1);
                    std::memcpy(copy, s.data(), s.size());
                    copy[s.size()] = 0;
                    *reinterpret_cast<String*>(e) = copy;
                }
                break;
            }
            case kTypeSubObject: {
                std::uint32_t idx = in.U32();
                Object* sub = nullptr;
                // Object indices are stored plus one, so 0 is a null pointer and 1 means
                // objects[0].
                if (idx) {
                    if (idx > objects.size())
                        Raise(kFileCorruptError, "Part file is corrupt: bad sub-object reference");
                    sub = objects[idx - 1];
                    // A sub-object is owned by the holder; a top object (held by an
                    // attribute that need not own) only referred to.
                    if (d && d->type == kTypeTag) {
                        // Held by an older form of a reference (HeldObjectBecomesReference).
                        if (IsSubObjectClass(sub->GetClassId()))
                            Raise(kFileCorruptError,
                                  "Part file is corrupt: a sub-object held where a reference is kept");
                    } else if (IsSubObjectClass(sub->GetClassId())) {
                        // Catches an object holding itself and one that already has an owner.
                        // Longer rings, where each has just one owner, pass here and are found by
                        // TopObjectOfEach.
                        if (sub == owner || OA::Owner(sub)) {
                            Raise(kFileCorruptError, "Part file is corrupt: bad or twice-owned sub-object");
                        }
                        // The owner is set only when the value is stored. A sub-object held by a
                        // skipped attribute stays without one, by which Load later recognises it
                        // as an orphan.
                        if (e) OA::SetOwner(sub, owner);
                    } else if (fa.flags & kAttOwnedSubObject) {
                        Raise(kFileCorruptError, "Part file is corrupt: a top object held as an owned sub-object");
                    }
                }
                // The attribute now keeps a tag, so the held object's tag is written in place of
                // its pointer.
                if (e && d->type == kTypeTag) {
                    const tag_t t = sub ? OA::Tag(sub) : NULL_TAG;
                    std::memcpy(e, &t, sizeof t);
                } else if (e) {
                    std::memcpy(e, &sub, sizeof sub);
                }
                break;
            }
            default: Raise(kFileCorruptError, "Part file is corrupt: attribute of unknown type %u", fa.type);
            }
        }
    }

    // Releases one loaded object and its optional-value holder.
    static void Drop(Object* o) {
        Registry& r = R();
        const ClassDesc& c = Cls(o->GetClassId());
        // A slot of all ones means that the class has no optional attributes and so no holder.
        if (c.optHolderSlot != 0xFFFFFFFFu) {
            auto** holder = reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                       r.attrs[c.optHolderSlot].offset);
            if (*holder) {
                // The holder has a tag and a place in the live count of its own, so both are taken
                // back for it before the object itself goes.
                r.tags[OA::Tag(*holder)] = nullptr;
                --r.liveObjects;
                DestroyFinal(*holder);
                *holder = nullptr;
            }
        }
        r.tags[OA::Tag(o)] = nullptr;
        --r.liveObjects;
        DestroyFinal(o);
    }

    // Undoes a failed load. Load calls it while logging is still suspended, so that the removal
    // leaves nothing in the undo log.
    void Cleanup() {
        for (Object* o : created) Drop(o);
        created.clear();
    }
};

// The fewest bytes an element takes in the file, used to bound the lengths of variable arrays: a
// string counts as the 4 bytes of its length and a sub-object as its 4-byte index. An unknown type
// is refused here, while the class table is read.
std::uint32_t ElemSizeOfType(std::uint16_t t) {
    switch (t) {
    case kTypeLogical:
    case kTypeChar: return 1;
    case kTypeShort: return 2;
    case kTypeInt:
    case kTypeTag:
    case kTypeSubObject: return 4;
    case kTypeDouble: return 8;
    case kTypeString: return 4;
    default: Raise(kFileCorruptError, "Part file is corrupt: attribute of unknown type %u", t);
    }
}

// The file index of each loaded object's top object, in time linear in the
// number of objects however deep the ownership goes: each object's chain of
// owners is walked only up to the first object whose top is already known. An
// ownership cycle (which would leave objects without a top object) is refused.
// Every object has at most one owner, and owners are loaded objects, whose tags
// run from `base`.
std::vector<std::uint32_t> TopObjectOfEach(const std::vector<Object*>& objects, tag_t base) {
    constexpr std::uint32_t kUnknown = 0xFFFFFFFFu, kOnPath = 0xFFFFFFFEu;
    std::vector<std::uint32_t> topOf(objects.size(), kUnknown);
    std::vector<std::uint32_t> path;
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        std::uint32_t j = i;
        path.clear();
        // With 0 owned by 1, 1 by 2, and 2 unowned, starting at 0 puts 0 and 1 on the path and
        // stops at 2, its own top; all three then have top 2, and the turns for 1 and 2 do not
        // enter this loop.
        while (topOf[j] == kUnknown) {
            Object* owner = OA::Owner(objects[j]);
            if (!owner) {
                topOf[j] = j;
                break;
            }
            // Marking the object before moving on is what ends the walk in a ring: it comes back
            // to a marked object and stops.
            topOf[j] = kOnPath;
            path.push_back(j);
            // The difference of tags is the file index only because the loaded objects' tags are
            // consecutive.
            j = OA::Tag(owner) - base;
        }
        if (topOf[j] == kOnPath) Raise(kFileCorruptError, "Part file is corrupt: sub-objects own each other");
        for (std::uint32_t k : path) topOf[k] = topOf[j];
    }
    return topOf;
}

}  // namespace

// Reads the class table in full before making any object, then makes all objects, fills them,
// checks ownership and top flags, and only then creates the group. Objects join the session's
// references and log last, so a corrupt file leaves none of its objects behind.
OM_rog_t PartFile::Load(const unsigned char* data, std::size_t size, const char* groupName) {
    // The least size is 8 bytes of magic, 4 of format and 8 of checksum, 20 in all; testing it
    // first also keeps `size - 8` below from wrapping.
    if (size < sizeof kMagic + 4 + 8 || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        Raise(kFileCorruptError, "Not a part file, or a truncated or corrupt one");
    }
    std::uint64_t stored;
    std::memcpy(&stored, data + size - 8, 8);
    if (Fnv(kFnvOffset, data, size - 8) != stored)
        Raise(kFileCorruptError, "Part file is truncated or corrupt: checksum mismatch");
    // The reader sees only what lies between the magic and the checksum: 84 bytes of a file of
    // 100. Reaching its end thus means that everything was consumed.
    Reader in(data + sizeof kMagic, size - sizeof kMagic - 8);
    std::uint32_t format = in.U32();
    if (format != kFormatVersion)
        Raise(kFileNewerSchemaError, "Part file format %u is not supported (this session reads %u)", format,
              kFormatVersion);
    std::string fileGroup;
    in.Str(fileGroup);
    // A name given by the caller replaces the file's, even an empty one, which is then refused.
    std::string name = groupName ? groupName : fileGroup;
    if (name.empty()) Raise(kGroupError, "Part file names no root object group");
    if (TAG_ask_group_of_name(name.c_str())) Raise(kGroupError, "Root object group %s already exists", name.c_str());

    // An entry takes at least 8 bytes: 4 for the length of its name and 4 for the version.
    std::uint32_t nSchemas = in.Count(8);
    FileSchemas schemas(nSchemas);
    for (auto& [schema, version] : schemas) {
        in.Str(schema);
        version = in.U32();
    }
    Loader L;
    // At least 16 bytes each: name length, schema index, class number and attribute count.
    std::uint32_t nClasses = in.Count(16);
    for (std::uint32_t i = 0; i < nClasses; ++i) {
        std::string cname;
        in.Str(cname);
        std::uint32_t schema = in.U32();
        if (schema >= nSchemas) Raise(kFileCorruptError, "Part file is corrupt: bad schema index");
        // Read only to move past it; classes are matched by name.
        in.U32();  // class number, as registered when saved
        ResolvedClass rc = ResolveClass(cname, schemas[schema].first, schemas[schema].second, true);
        if (Cls(rc.classId).flags & kClassAbstract)
            Raise(kFileCorruptError, "Part file is corrupt: object of abstract class %s", cname.c_str());
        FileClass fc;
        fc.classId = rc.classId;
        // The fixed part of an attribute is 24 bytes: two string lengths, number, count and flags
        // of 4 each, the type of 2 and two flags of 1.
        std::uint32_t nAttrs = in.Count(24);
        for (std::uint32_t k = 0; k < nAttrs; ++k) {
            FileAttr fa;
            in.Str(fa.declClass);
            fa.number = in.U32();
            in.Str(fa.name);
            fa.type = in.U16();
            fa.vla = in.U8() != 0;
            fa.optional = in.U8() != 0;
            fa.count = in.U32();
            fa.flags = in.U32();
            fa.elemSize = ElemSizeOfType(fa.type);
            // A fixed length is not checked against the bytes left, so it gets a limit of its own,
            // 1048576 elements; 0 is refused too.
            if (!fa.vla && (fa.count == 0 || fa.count > 1u << 20))
                Raise(kFileCorruptError, "Part file is corrupt: bad array size");
            MapAttribute(fa, rc, schemas[schema].second, cname, schemas);
            fc.attrs.push_back(std::move(fa));
        }
        L.classes.push_back(std::move(fc));
    }
    std::uint32_t nStubs = in.Count(4);
    std::vector<std::string> stubClasses(nStubs);
    for (auto& s : stubClasses) in.Str(s);
    // Each object has at least a class index of 4 bytes and a top flag of 1.
    std::uint32_t nObjects = in.Count(5);
    std::vector<std::uint32_t> classOf(nObjects);
    std::vector<bool> top(nObjects);
    for (std::uint32_t i = 0; i < nObjects; ++i) {
        classOf[i] = in.U32();
        top[i] = in.U8() != 0;
        if (classOf[i] >= nClasses) Raise(kFileCorruptError, "Part file is corrupt: bad class index");
    }

    Registry& r = R();
    bool savedSuspend = r.suspendLogging;
    // Making and filling objects is not logged step by step; on success they are logged as created
    // further down. The former setting is put back on both ways out.
    r.suspendLogging = true;
    OM_rog_t group = 0;
    try {
        for (const std::string& s : stubClasses) {
            Object* stub = L.Make(StubClassId);
            const AttrDesc& d = r.attrs[StubClassNameAttribute().slot];
            char* copy = static_cast<char*>(std::malloc(s.size() + 1));
            if (!copy) throw Orvo::Error::OutOfMemory(s.size() + 1);
            std::memcpy(copy, s.c_str(), s.size() + 1);
            *reinterpret_cast<String*>(reinterpret_cast<unsigned char*>(stub) + d.offset) = copy;
            L.stubs.push_back(stub);
        }
        // All objects exist before any values are read, so references may point forward. Nothing
        // else may be made in between, because their tags must be consecutive.
        for (std::uint32_t i = 0; i < nObjects; ++i) L.objects.push_back(L.Make(L.classes[classOf[i]].classId));
        for (std::uint32_t i = 0; i < nObjects; ++i) {
            Object* o = L.objects[i];
            const FileClass& fc = L.classes[classOf[i]];
            for (const FileAttr& fa : fc.attrs) {
                // Optional values follow the others, each preceded by its attribute's index, as an
                // object stores only those it has.
                if (fa.optional) continue;
                unsigned char* cell = fa.target ? reinterpret_cast<unsigned char*>(o) + fa.target->offset : nullptr;
                L.ReadValues(in, fa, o, cell);
            }
            std::uint32_t nOpt = in.Count(4);
            for (std::uint32_t k = 0; k < nOpt; ++k) {
                std::uint32_t at = in.U32();
                if (at >= fc.attrs.size() || !fc.attrs[at].optional)
                    Raise(kFileCorruptError, "Part file is corrupt: bad optional attribute");
                const FileAttr& fa = fc.attrs[at];
                unsigned char* cell = nullptr;
                if (fa.target) {
                    cell = CellStorage(o, *fa.target);
                    if (!cell) {
                        // The list is asked for before the holder is read, since the call creates
                        // it where the object has none yet.
                        OptList* list = OptListOf(o, true);
                        const ClassDesc& c = Cls(o->GetClassId());
                        Object* holder = *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                                     r.attrs[c.optHolderSlot].offset);
                        OA::Flags(holder) |= kOmFlagLoading;
                        auto* buffer = static_cast<unsigned char*>(std::malloc(fa.target->inlineSize));
                        if (!buffer) throw Orvo::Error::OutOfMemory(fa.target->inlineSize);
                        // The fresh block holds arbitrary bytes, and ReadValues first releases
                        // what a cell points to, so it has to be initialised first.
                        InitCell(*fa.target, buffer);
                        list->push_back(OptEntry{fa.target->slot, buffer});
                        cell = buffer;
                    }
                }
                L.ReadValues(in, fa, o, cell);
            }
        }
        std::uint32_t root = in.U32();
        // The root is stored plus one, with 0 for none: of 3 objects, 3 names the last and 4 is
        // refused.
        if (root > nObjects) Raise(kFileCorruptError, "Part file is corrupt: bad root object");
        if (!in.AtEnd()) Raise(kFileCorruptError, "Part file is corrupt: data after the last object");
        for (std::uint32_t i = 0; i < nObjects; ++i) {
            if (top[i] && OA::Owner(L.objects[i]))
                Raise(kFileCorruptError, "Part file is corrupt: a top object has an owner");
            if (top[i] && IsSubClass(L.objects[i]->GetClassId(), SubObjectClassId)) {
                Raise(kFileCorruptError, "Part file is corrupt: a sub-object stored as a top object");
            }
        }
        // the objects were made one after the other: their tags are consecutive
        const tag_t base = nObjects ? OA::Tag(L.objects[0]) : 0;
        const std::vector<std::uint32_t> topOf = TopObjectOfEach(L.objects, base);
        // Objects that no top object owns (a sub-object of an attribute this session no
        // longer has) would belong to no group: they are dropped.
        std::vector<bool> orphan(nObjects, false);
        // An object is kept when its chain of owners ends at one flagged top. If 3 was held by a
        // skipped attribute and owns 4, both have top 3, which is not flagged, and both go.
        for (std::uint32_t i = 0; i < nObjects; ++i) orphan[i] = !top[topOf[i]];
        std::vector<Object*> kept;
        for (Object* o : L.created) {
            tag_t t = OA::Tag(o);
            // `created` also lists the stubs, whose tags lie outside the objects' range; they are
            // kept. Testing `t < base` first keeps the subtraction from wrapping.
            if (t < base || t - base >= nObjects || !orphan[t - base]) {
                kept.push_back(o);
                continue;
            }
            L.Drop(o);
        }
        // The dropped objects must leave the list, or a later failure would have Cleanup release
        // them a second time.
        L.created.swap(kept);
        // Still inside the try block, so that an object refusing its loaded state by raising
        // undoes the load.
        for (Object* o : L.created)
            if (IsSubClass(o->GetClassId(), MethodicObjectClassId)) static_cast<MethodicObject*>(o)->verify_load();
        group = OM_create_root_object_group(name.c_str());
        for (std::uint32_t i = 0; i < nObjects; ++i) {
            // Only top objects are linked to the group; sub-objects belong to it through their
            // owners.
            if (top[i]) GroupLink(group, L.objects[i]);
        }
        // If the root was dropped as an orphan, the group keeps no root from the file.
        if (root && !orphan[root - 1]) r.groups[group].root = OA::Tag(L.objects[root - 1]);
        for (Object* stub : L.stubs) r.groups[group].stubs.push_back(OA::Tag(stub));
    } catch (...) {
        L.Cleanup();
        r.suspendLogging = savedSuspend;
        throw;
    }
    r.suspendLogging = savedSuspend;
    // From here on nothing can fail: the objects join the session.
    if (LoggingActive()) {
        // The group was made while logging was suspended, so its creation is entered by hand,
        // ahead of its objects.
        Log(UndoEntry::kGroupCreated, nullptr, reinterpret_cast<void*>(std::uintptr_t{group}));
    }
    // Holders of optional values are gathered from their objects here, as they too carry the
    // loading flag and have references to register.
    std::vector<Object*> all = L.created;
    for (Object* o : L.created) {
        const ClassDesc& c = Cls(o->GetClassId());
        if (c.optHolderSlot != 0xFFFFFFFFu) {
            Object* holder = *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                         r.attrs[c.optHolderSlot].offset);
            if (holder) all.push_back(holder);
        }
    }
    for (Object* o : all) {
        OA::Flags(o) &= ~kOmFlagLoading;
        RegisterReferences(o);
        LogCreated(o);
    }
    // Converters see complete objects with registered references and run with the former logging
    // setting. They come before the post-load calls, which thus find converted values.
    ConvertOlderObjects(L.created, schemas);
    for (Object* o : L.created) {
        if (IsSubClass(o->GetClassId(), MethodicObjectClassId)) static_cast<MethodicObject*>(o)->cascade_post_load();
    }
    return group;
}

// Registers one converter per class id variable; a second call with the same variable replaces the
// first. The addresses are compared, not the ids they hold, so two variables that are both still 0
// remain separate entries.
void OM_register_conversion(const int* classIdVariable, OM_convert_fn_t convert) {
    if (!classIdVariable || !convert) Raise(kBadValueError, "Conversion without class or converter");
    for (auto& entry : Converters())
        if (entry.first == classIdVariable) {
            entry.second = convert;
            return;
        }
    Converters().emplace_back(classIdVariable, convert);
}
