// Part files. Layout (little-endian): magic "FIGOMPRT", format version, group
// name; the schemas (name, version); the classes (name, schema, class number and
// their saved attributes: declaring class, number, name, type, shape, flags); the
// stubs (class names of objects outside the group that are referred to); the
// object table (class, top flag); every object's values; the root object; and an
// FNV-1a 64 checksum of everything before it. Tags are stored as file indices and
// get new tags on load.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bedrock/error.h"
#include "bedrock/om_persist.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

constexpr char kMagic[8] = {'F', 'I', 'G', 'O', 'M', 'P', 'R', 'T'};
constexpr std::uint32_t kFormatVersion = OM_MAJOR_VERSION;
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::uint32_t kStubBit = 0x80000000u;
constexpr std::uint32_t kNullString = 0xFFFFFFFFu;

std::uint64_t Fnv(std::uint64_t h, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

bool Saved(const AttrDesc& d) { return !d.Transient() && !d.optHolder; }
bool SavedClass(int classId) { return !(Cls(classId).flags & kClassTransient); }

// ---- Writing ------------------------------------------------------------------

class Writer {
public:
    explicit Writer(std::FILE* f) : m_file(f) { m_buf.reserve(1 << 20); }
    void Put(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        m_buf.insert(m_buf.end(), b, b + n);
        if (m_buf.size() >= (1 << 20)) Flush();
    }
    void U8(std::uint8_t v) { Put(&v, 1); }
    void U16(std::uint16_t v) { Put(&v, 2); }
    void U32(std::uint32_t v) { Put(&v, 4); }
    void Str(const char* s) {
        if (!s) {
            U32(kNullString);
            return;
        }
        std::uint32_t n = static_cast<std::uint32_t>(std::strlen(s));
        U32(n);
        Put(s, n);
    }
    void Str(const std::string& s) { Str(s.c_str()); }
    void Flush() {
        m_hash = Fnv(m_hash, m_buf.data(), m_buf.size());
        if (!m_buf.empty() && std::fwrite(m_buf.data(), 1, m_buf.size(), m_file) != m_buf.size()) {
            Raise(kFileIoError, "Writing the part file failed");
        }
        m_buf.clear();
    }
    void Finish() {
        Flush();
        std::uint64_t h = m_hash;
        if (std::fwrite(&h, 1, sizeof h, m_file) != sizeof h) Raise(kFileIoError, "Writing the part file failed");
    }

private:
    std::FILE* m_file;
    std::vector<unsigned char> m_buf;
    std::uint64_t m_hash = kFnvOffset;
};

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

// Adds a top object and the sub-objects it owns, depth first in attribute order
// (an explicit stack: chains of sub-objects may be as long as the part is large).
void AddObject(SavePlan& p, Object* top) {
    std::vector<Object*> stack{top};
    std::vector<Object*> subs;
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        int cid = o->GetClassId();
        if (!SavedClass(cid) || p.indexOfTag[OA::Tag(o)]) continue;
        p.objects.push_back(o);
        p.indexOfTag[OA::Tag(o)] = static_cast<std::uint32_t>(p.objects.size());
        if (!p.fileClassOf[static_cast<std::size_t>(cid)]) {
            p.classes.push_back(cid);
            p.fileClassOf[static_cast<std::size_t>(cid)] = static_cast<int>(p.classes.size());
        }
        subs.clear();
        ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
            if (d.type != kTypeSubObject || !Saved(d)) return;
            auto [data, n] = Elements(d, cell);
            for (std::uint32_t i = 0; i < n; ++i) {
                Object* sub = reinterpret_cast<Object**>(data)[i];
                if (OwnedBy(sub, o)) subs.push_back(sub);
            }
        });
        stack.insert(stack.end(), subs.rbegin(), subs.rend());  // the first sub-object comes next
    }
}

std::uint32_t EncodeTag(SavePlan& p, tag_t t) {
    if (t == NULL_TAG) return 0;
    if (t == OM_ask_tombstone_tag()) return 1;
    if (t < p.indexOfTag.size() && p.indexOfTag[t]) return 1 + p.indexOfTag[t];
    Object* o = TAG_ask_pointer_of_tag(t);
    if (!o) return 1;                            // a deleted object: stored as the tombstone
    if (!SavedClass(o->GetClassId())) return 0;  // transient objects are not kept
    auto it = p.stubOfTag.find(t);
    if (it != p.stubOfTag.end()) return kStubBit | it->second;
    const char* cls = OM_ask_class_name(o->GetClassId());
    if (OM_is_stub(o)) {
        const char* stored = OM_ask_string(o, StubClassNameAttribute());
        if (stored) cls = stored;
    }
    std::uint32_t s = static_cast<std::uint32_t>(p.stubClasses.size());
    p.stubClasses.emplace_back(cls);
    p.stubOfTag.emplace(t, s);
    return kStubBit | s;
}

void WriteCellValues(Writer& w, SavePlan& p, const AttrDesc& d, unsigned char* cell) {
    auto [data, n] = Elements(d, cell);
    if (d.vla) w.U32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        unsigned char* e = data + std::size_t(i) * d.elemSize;
        switch (d.type) {
        case kTypeLogical: w.U8(*reinterpret_cast<Logical*>(e) ? 1 : 0); break;
        case kTypeShort: w.Put(e, 2); break;
        case kTypeInt: w.Put(e, 4); break;
        case kTypeDouble: w.Put(e, 8); break;
        case kTypeChar: w.Put(e, 1); break;
        case kTypeTag: w.U32(EncodeTag(p, *reinterpret_cast<tag_t*>(e))); break;
        case kTypeString: w.Str(*reinterpret_cast<String*>(e)); break;
        case kTypeSubObject: {
            // An owned sub-object is in the plan; an object held without owning
            // it is kept when the group saves it too, else it is dropped.
            Object* sub = *reinterpret_cast<Object**>(e);
            tag_t t = sub ? OA::Tag(sub) : NULL_TAG;
            std::uint32_t idx = sub && SavedClass(sub->GetClassId()) && t < p.indexOfTag.size() ? p.indexOfTag[t] : 0;
            w.U32(idx);
            break;
        }
        default: break;
        }
    }
}

// Saved attributes of a class, in slot order.
std::vector<std::uint32_t> SavedSlots(int classId) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s : Cls(classId).allSlots) {
        if (Saved(R().attrs[s])) out.push_back(s);
    }
    return out;
}

void WriteFile(Writer& w, OM_rog_t group, SavePlan& p) {
    Registry& r = R();
    // Stubs are found before anything is written, so that the table precedes the values.
    for (Object* o : p.objects) {
        ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
            if (d.type != kTypeTag || !Saved(d)) return;
            auto [data, n] = Elements(d, cell);
            for (std::uint32_t i = 0; i < n; ++i) EncodeTag(p, reinterpret_cast<tag_t*>(data)[i]);
        });
    }
    for (int cid : p.classes) {
        const ClassDesc& c = Cls(cid);
        std::uint32_t s = 0;
        while (s < p.schemas.size() && p.schemas[s] != c.schema) ++s;
        if (s == p.schemas.size()) {
            p.schemas.push_back(c.schema);
            p.schemaVersions.push_back(c.schemaVersion);
        }
        p.schemaOfClass.push_back(s);
    }
    w.Put(kMagic, sizeof kMagic);
    w.U32(kFormatVersion);
    w.Str(r.groups[group].name);
    w.U32(static_cast<std::uint32_t>(p.schemas.size()));
    for (std::size_t i = 0; i < p.schemas.size(); ++i) {
        w.Str(p.schemas[i]);
        w.U32(p.schemaVersions[i]);
    }
    std::vector<std::vector<std::uint32_t>> slotsOfFileClass;
    w.U32(static_cast<std::uint32_t>(p.classes.size()));
    for (std::size_t i = 0; i < p.classes.size(); ++i) {
        const ClassDesc& c = Cls(p.classes[i]);
        w.Str(c.name);
        w.U32(p.schemaOfClass[i]);
        w.U32(c.number);
        slotsOfFileClass.push_back(SavedSlots(c.id));
        w.U32(static_cast<std::uint32_t>(slotsOfFileClass.back().size()));
        for (std::uint32_t s : slotsOfFileClass.back()) {
            const AttrDesc& d = r.attrs[s];
            w.Str(Cls(d.classId).name);
            w.U32(d.number);
            w.Str(d.name);
            w.U16(d.type);
            w.U8(d.vla ? 1 : 0);
            w.U8(d.optional ? 1 : 0);
            w.U32(d.count);
            w.U32(d.flags);
        }
    }
    w.U32(static_cast<std::uint32_t>(p.stubClasses.size()));
    for (const std::string& s : p.stubClasses) w.Str(s);
    w.U32(static_cast<std::uint32_t>(p.objects.size()));
    for (Object* o : p.objects) {
        w.U32(static_cast<std::uint32_t>(p.fileClassOf[static_cast<std::size_t>(o->GetClassId())] - 1));
        w.U8(OA::Owner(o) ? 0 : 1);
    }
    for (Object* o : p.objects) {
        const auto& slots =
            slotsOfFileClass[static_cast<std::size_t>(p.fileClassOf[static_cast<std::size_t>(o->GetClassId())] - 1)];
        std::uint32_t present = 0;
        for (std::uint32_t s : slots) {
            const AttrDesc& d = r.attrs[s];
            if (d.optional) {
                if (CellStorage(o, d)) ++present;
                continue;
            }
            WriteCellValues(w, p, d, reinterpret_cast<unsigned char*>(o) + d.offset);
        }
        w.U32(present);
        for (std::uint32_t k = 0; k < slots.size() && present; ++k) {
            const AttrDesc& d = r.attrs[slots[k]];
            if (!d.optional) continue;
            if (unsigned char* cell = CellStorage(o, d)) {
                w.U32(k);
                WriteCellValues(w, p, d, cell);
            }
        }
    }
    tag_t root = r.groups[group].root;
    w.U32(root && root < p.indexOfTag.size() ? p.indexOfTag[root] : 0);
    w.Finish();
}

// ---- Reading ------------------------------------------------------------------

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
        std::uint32_t n = U32();
        if (std::size_t(n) * minBytes > static_cast<std::size_t>(m_end - m_p)) Truncated();
        return n;
    }
    bool Str(std::string& out) {
        std::uint32_t n = U32();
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

struct FileAttr {
    std::string declClass, name;
    std::uint32_t number;
    std::uint16_t type;
    bool vla, optional;
    std::uint32_t count, flags;
    std::uint32_t elemSize;
    const AttrDesc* target;  // null: value skipped
};

struct FileClass {
    int classId;
    std::vector<FileAttr> attrs;
};

struct ResolvedClass {
    int classId;
    bool moved;
};

ResolvedClass ResolveClass(const std::string& name, const std::string& schema, std::uint32_t version,
                           bool checkVersion) {
    Registry& r = R();
    auto m = r.moved.find(schema + '\n' + name);
    if (m != r.moved.end()) {
        int id = OM_lookup_class(m->second.newClass.c_str());
        if (!id)
            Raise(kFileUnknownClassError, "Part file holds class %s, moved to %s, which is not registered",
                  name.c_str(), m->second.newClass.c_str());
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
    return {id, c.name != name};
}

int LookupDeclaringClass(const std::string& name) {
    int id = OM_lookup_class(name.c_str());
    if (id) return id;
    for (const auto& [key, mc] : R().moved) {
        if (key.substr(key.find('\n') + 1) == name) return OM_lookup_class(mc.newClass.c_str());
    }
    return 0;
}

// The version the file gives a schema, 0 when it lists none of that name.
using FileSchemas = std::vector<std::pair<std::string, std::uint32_t>>;
std::uint32_t FileVersionOf(const FileSchemas& schemas, const std::string& name) {
    for (const auto& [schema, version] : schemas)
        if (schema == name) return version;
    return 0;
}

// Whether a file attribute that held a top object without owning it loads into
// the reference tag attribute of the same shape that took its place: the held
// object becomes its tag. Only files of an older version of the declaring
// class's schema, which the change of the stored form came with, are read so.
bool HeldObjectBecomesReference(const FileAttr& fa, const AttrDesc& d, const FileSchemas& schemas) {
    if (fa.type != kTypeSubObject || (fa.flags & kAttOwnedSubObject) || !d.IsReference()) return false;
    if (d.vla != fa.vla || (!d.vla && d.count != fa.count) || d.optional != fa.optional) return false;
    const ClassDesc& declaring = Cls(d.classId);
    const std::uint32_t version = FileVersionOf(schemas, declaring.schema);
    return version != 0 && version < declaring.schemaVersion;
}

void MapAttribute(FileAttr& fa, const ResolvedClass& rc, std::uint32_t fileVersion, const std::string& className,
                  const FileSchemas& schemas) {
    Registry& r = R();
    const ClassDesc& c = Cls(rc.classId);
    fa.target = nullptr;
    if (rc.moved) {
        for (std::uint32_t s : c.allSlots) {
            if (r.attrs[s].name == fa.name && Saved(r.attrs[s])) fa.target = &r.attrs[s];
        }
    } else {
        int decl = LookupDeclaringClass(fa.declClass);
        const AttrDesc* byName = nullptr;
        for (std::uint32_t s : c.allSlots) {
            const AttrDesc& d = r.attrs[s];
            if (d.classId != decl || !Saved(d)) continue;
            if (d.number == fa.number) fa.target = &d;
            if (d.name == fa.name) byName = &d;
        }
        if (fa.target && fa.target->name != fa.name) {
            Raise(kFileAttributeError, "Part file attribute number %u of class %s is named %s, but registered as %s",
                  fa.number, className.c_str(), fa.name.c_str(), fa.target->name.c_str());
        }
        if (!fa.target && byName) {
            Raise(kFileAttributeError,
                  "Part file attribute %s of class %s has number %u, but is registered with number %u", fa.name.c_str(),
                  className.c_str(), fa.number, byName->number);
        }
        if (!fa.target && fileVersion >= Cls(rc.classId).schemaVersion) {
            Raise(kFileAttributeError, "Part file attribute %s (number %u) of class %s is not registered",
                  fa.name.c_str(), fa.number, className.c_str());
        }
    }
    if (fa.target) {
        const AttrDesc& d = *fa.target;
        if (HeldObjectBecomesReference(fa, d, schemas)) return;
        if (d.type != fa.type || d.vla != fa.vla || (!d.vla && d.count != fa.count) || d.optional != fa.optional) {
            Raise(kFileAttributeError, "Part file attribute %s of class %s does not match the registered type or shape",
                  fa.name.c_str(), className.c_str());
        }
    }
}

struct Loader {
    std::vector<FileClass> classes;
    std::vector<Object*> objects;
    std::vector<Object*> stubs;
    std::vector<Object*> created;  // everything made so far, for clean-up

    Object* Make(int classId) {
        Object* o = CreateObjectRaw(classId);
        created.push_back(o);
        OA::Flags(o) |= kOmFlagLoading;
        return o;
    }

    tag_t DecodeTag(std::uint32_t v) {
        if (v == 0) return NULL_TAG;
        if (v == 1) return OM_ask_tombstone_tag();
        if (v & kStubBit) {
            std::uint32_t s = v & ~kStubBit;
            if (s >= stubs.size()) Raise(kFileCorruptError, "Part file is corrupt: bad stub reference");
            return OA::Tag(stubs[s]);
        }
        if (v - 2 >= objects.size()) Raise(kFileCorruptError, "Part file is corrupt: bad object reference");
        return OA::Tag(objects[v - 2]);
    }

    // Reads one cell's values; stores them in `cell` when it is not null.
    void ReadValues(Reader& in, const FileAttr& fa, Object* owner, unsigned char* cell) {
        std::uint32_t n = fa.count;
        if (fa.vla) n = in.Count(fa.elemSize);
        unsigned char* data = nullptr;
        const AttrDesc* d = cell ? fa.target : nullptr;
        if (d) {
            FreeCellOutOfLine(*d, cell);
            if (d->vla) {
                auto* v = reinterpret_cast<VarArray*>(cell);
                ResizeVla(*d, v, n);
                data = static_cast<unsigned char*>(v->data);
            } else {
                data = cell;
            }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            unsigned char* e = data ? data + std::size_t(i) * d->elemSize : nullptr;
            switch (fa.type) {
            case kTypeLogical: {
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
                        if (sub == owner || OA::Owner(sub)) {
                            Raise(kFileCorruptError, "Part file is corrupt: bad or twice-owned sub-object");
                        }
                        if (e) OA::SetOwner(sub, owner);
                    } else if (fa.flags & kAttOwnedSubObject) {
                        Raise(kFileCorruptError, "Part file is corrupt: a top object held as an owned sub-object");
                    }
                }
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
        if (c.optHolderSlot != 0xFFFFFFFFu) {
            auto** holder = reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                       r.attrs[c.optHolderSlot].offset);
            if (*holder) {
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

    void Cleanup() {
        for (Object* o : created) Drop(o);
        created.clear();
    }
};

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
std::vector<std::uint32_t> TopObjects(const std::vector<Object*>& objects, tag_t base) {
    constexpr std::uint32_t kUnknown = 0xFFFFFFFFu, kOnPath = 0xFFFFFFFEu;
    std::vector<std::uint32_t> topOf(objects.size(), kUnknown);
    std::vector<std::uint32_t> path;
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        std::uint32_t j = i;
        path.clear();
        while (topOf[j] == kUnknown) {
            Object* owner = OA::Owner(objects[j]);
            if (!owner) {
                topOf[j] = j;
                break;
            }
            topOf[j] = kOnPath;
            path.push_back(j);
            j = OA::Tag(owner) - base;
        }
        if (topOf[j] == kOnPath) Raise(kFileCorruptError, "Part file is corrupt: sub-objects own each other");
        for (std::uint32_t k : path) topOf[k] = topOf[j];
    }
    return topOf;
}

OM_rog_t Load(const unsigned char* data, std::size_t size, const char* groupName) {
    if (size < sizeof kMagic + 4 + 8 || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        Raise(kFileCorruptError, "Not a part file, or a truncated or corrupt one");
    }
    std::uint64_t stored;
    std::memcpy(&stored, data + size - 8, 8);
    if (Fnv(kFnvOffset, data, size - 8) != stored)
        Raise(kFileCorruptError, "Part file is truncated or corrupt: checksum mismatch");
    Reader in(data + sizeof kMagic, size - sizeof kMagic - 8);
    std::uint32_t format = in.U32();
    if (format != kFormatVersion)
        Raise(kFileNewerSchemaError, "Part file format %u is not supported (this session reads %u)", format,
              kFormatVersion);
    std::string fileGroup;
    in.Str(fileGroup);
    std::string name = groupName ? groupName : fileGroup;
    if (name.empty()) Raise(kGroupError, "Part file names no root object group");
    if (TAG_ask_group_of_name(name.c_str())) Raise(kGroupError, "Root object group %s already exists", name.c_str());

    std::uint32_t nSchemas = in.Count(8);
    FileSchemas schemas(nSchemas);
    for (auto& [schema, version] : schemas) {
        in.Str(schema);
        version = in.U32();
    }
    Loader L;
    std::uint32_t nClasses = in.Count(16);
    for (std::uint32_t i = 0; i < nClasses; ++i) {
        std::string cname;
        in.Str(cname);
        std::uint32_t schema = in.U32();
        if (schema >= nSchemas) Raise(kFileCorruptError, "Part file is corrupt: bad schema index");
        in.U32();  // class number, as registered when saved
        ResolvedClass rc = ResolveClass(cname, schemas[schema].first, schemas[schema].second, true);
        if (Cls(rc.classId).flags & kClassAbstract)
            Raise(kFileCorruptError, "Part file is corrupt: object of abstract class %s", cname.c_str());
        FileClass fc;
        fc.classId = rc.classId;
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
        for (std::uint32_t i = 0; i < nObjects; ++i) L.objects.push_back(L.Make(L.classes[classOf[i]].classId));
        for (std::uint32_t i = 0; i < nObjects; ++i) {
            Object* o = L.objects[i];
            const FileClass& fc = L.classes[classOf[i]];
            for (const FileAttr& fa : fc.attrs) {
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
                        OptList* list = OptListOf(o, true);
                        const ClassDesc& c = Cls(o->GetClassId());
                        Object* holder = *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                                     r.attrs[c.optHolderSlot].offset);
                        OA::Flags(holder) |= kOmFlagLoading;
                        auto* buffer = static_cast<unsigned char*>(std::malloc(fa.target->inlineSize));
                        if (!buffer) throw Orvo::Error::OutOfMemory(fa.target->inlineSize);
                        InitCell(*fa.target, buffer);
                        list->push_back(OptEntry{fa.target->slot, buffer});
                        cell = buffer;
                    }
                }
                L.ReadValues(in, fa, o, cell);
            }
        }
        std::uint32_t root = in.U32();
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
        const std::vector<std::uint32_t> topOf = TopObjects(L.objects, base);
        // Objects that no top object owns (a sub-object of an attribute this session no
        // longer has) would belong to no group: they are dropped.
        std::vector<bool> orphan(nObjects, false);
        for (std::uint32_t i = 0; i < nObjects; ++i) orphan[i] = !top[topOf[i]];
        std::vector<Object*> kept;
        for (Object* o : L.created) {
            tag_t t = OA::Tag(o);
            if (t < base || t - base >= nObjects || !orphan[t - base]) {
                kept.push_back(o);
                continue;
            }
            L.Drop(o);
        }
        L.created.swap(kept);
        for (Object* o : L.created)
            if (IsSubClass(o->GetClassId(), MethodicObjectClassId)) static_cast<MethodicObject*>(o)->verify_load();
        group = OM_create_root_object_group(name.c_str());
        for (std::uint32_t i = 0; i < nObjects; ++i) {
            if (top[i]) GroupLink(group, L.objects[i]);
        }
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
        Log(UndoEntry::kGroupCreated, nullptr, reinterpret_cast<void*>(std::uintptr_t{group}));
    }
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
    for (Object* o : L.created) {
        if (IsSubClass(o->GetClassId(), MethodicObjectClassId)) static_cast<MethodicObject*>(o)->cascade_post_load();
    }
    return group;
}

// ---- Files --------------------------------------------------------------------

// The file a save replaces: the path itself, or the file its chain of symbolic
// links ends at, so that saving through a link updates the link's target.
std::string SaveTarget(const char* path) {
    std::string p = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        if (hops == 40) Raise(kFileIoError, "Cannot write part file %s: too many levels of symbolic links", path);
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            Raise(kFileIoError, "Cannot follow the link %s", p.c_str());
        link.resize(static_cast<std::size_t>(n));
        std::size_t slash = p.rfind('/');
        p = (link[0] == '/' || slash == std::string::npos) ? link : p.substr(0, slash + 1) + link;
    }
}

std::string DirectoryOf(const std::string& file) {
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// A save's temporary file, locked (flock) by the save from its creation until it
// is renamed over the target or removed: a lock nobody holds marks a temporary
// whose writer is gone, since the system drops a process's locks when it ends.
struct TempFile {
    std::string name;
    int fd;  // holds the lock; writing goes through a duplicate
};

// The start of the names of a target's temporaries, ".<name>.", the name cut so
// that the whole temporary name fits wherever the target's name fits.
constexpr std::size_t kTempSuffix = 1 + 1 + 16 + 4;  // '.', base, '.', 16 hex digits, ".tmp"
std::string TempPrefix(const std::string& target, const std::string& dir) {
    std::size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    if (base.size() + kTempSuffix > static_cast<std::size_t>(nameMax)) {
        base.resize(static_cast<std::size_t>(nameMax) > kTempSuffix ? static_cast<std::size_t>(nameMax) - kTempSuffix
                                                                    : 0);
    }
    return "." + base + ".";
}

std::string InDirectory(const std::string& dir, const std::string& name) {
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file open as `fd` is still the one named `name`.
bool StillNamed(int fd, const std::string& name) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(open, named);
}

// A temporary file of a name no other save uses, created exclusively in the
// target's directory (so that the rename stays within one file system), with
// the mode and owner of the file it will replace, and locked. Its name is the
// target's name, cut to leave room, with a random suffix.
TempFile CreateTempBeside(const std::string& target, const char* path) {
    const std::string dir = DirectoryOf(target);
    const std::string prefix = TempPrefix(target, dir);
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        Raise(kFileIoError, "Cannot write part file %s: it is not a regular file", path);
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // the process id keeps a forked copy of this generator from repeating the parent's names
        const std::uint64_t draw = random() ^ (std::uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull);
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(draw));
        std::string name = InDirectory(dir, prefix + suffix + ".tmp");
        // A new file keeps to the process's umask; a replacement is made private
        // first and then given the mode of the file it replaces.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // Another save clearing away stale temporaries may have taken the file
        // between its creation and the lock; it removes it, and this save takes
        // another name.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        if (replacing) {
            // the owner is kept where the process may keep it; the mode always
            if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
            if (::fchmod(fd, old.st_mode & 07777) != 0) {
                ::unlink(name.c_str());
                ::close(fd);
                Raise(kFileIoError, "Cannot write part file %s (the mode of the file cannot be kept)", path);
            }
        }
        return TempFile{name, fd};
    }
    Raise(kFileIoError, "Cannot write part file %s (no temporary file can be created in %s)", path, dir.c_str());
}

// Removes the temporary (its lock goes with it).
void DiscardTemp(const TempFile& tmp) {
    ::unlink(tmp.name.c_str());
    ::close(tmp.fd);
}

// Removes the temporaries of the target that saves killed part way left behind:
// those of its name whose lock can be taken (their writer is gone). A temporary a
// live save holds is locked and stays; one renamed meanwhile is no longer named
// as it was and stays too. Nothing here fails the save.
void RemoveStaleTemps(const std::string& target, const TempFile& own) {
    const std::string dir = DirectoryOf(target);
    const std::string prefix = TempPrefix(target, dir);
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTempSuffix - 2 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string hex = name.substr(prefix.size(), 16);
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        const std::string full = InDirectory(dir, name);
        if (full == own.name) continue;
        int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, full))
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

void SyncDirectory(const std::string& dir, const char* path) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);  // EINVAL: a file system that cannot sync directories
    if (fd >= 0) ::close(fd);
    if (!ok) Raise(kFileIoError, "Part file %s was written, but its directory could not be synchronised", path);
}

// The bytes of a part file. Only regular files are read, and no more than the
// size they had when opened: a directory, a device or a pipe is not a part file.
std::vector<unsigned char> ReadPartFile(const char* path) {
    // non-blocking, so that opening a pipe with no writer does not wait
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Raise(kFileIoError, "Cannot open part file %s", path);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Raise(kFileIoError, "Cannot read part file %s: it is not a regular file", path);
    }
    std::vector<unsigned char> data;
    try {
        data.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::exception&) {
        ::close(fd);
        throw Orvo::Error::OutOfMemory(static_cast<std::size_t>(st.st_size));
    }
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            Raise(kFileIoError, "Cannot read part file %s", path);
        }
        if (n == 0) break;  // the file shrank meanwhile: the checksum judges what is left
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

}  // namespace

void OM_save_root_object_group(OM_rog_t group, const char* path) {
    Registry& r = R();
    if (group == 0 || group >= r.groups.size() || !r.groups[group].alive)
        Raise(kGroupError, "No root object group %u", group);
    if (!path || !*path) Raise(kFileIoError, "No file name given for saving group %s", r.groups[group].name.c_str());
    SavePlan p;
    p.indexOfTag.assign(r.tags.size(), 0);
    p.fileClassOf.assign(r.classes.size(), 0);
    for (tag_t t = r.groups[group].first; t; t = OA::Next(Linked(t))) AddObject(p, Linked(t));

    const std::string target = SaveTarget(path);
    TempFile tmp = CreateTempBeside(target, path);
    RemoveStaleTemps(target, tmp);
    const int writeFd = ::fcntl(tmp.fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* f = writeFd >= 0 ? ::fdopen(writeFd, "wb") : nullptr;
    if (!f) {
        if (writeFd >= 0) ::close(writeFd);
        DiscardTemp(tmp);
        Raise(kFileIoError, "Cannot write part file %s", path);
    }
    try {
        std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
        Writer w(f);
        WriteFile(w, group, p);
        if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) Raise(kFileIoError, "Writing part file %s failed", path);
    } catch (...) {
        std::fclose(f);
        DiscardTemp(tmp);
        throw;
    }
    if (std::fclose(f) != 0) {
        DiscardTemp(tmp);
        Raise(kFileIoError, "Writing part file %s failed", path);
    }
    // The rename replaces the file in one step: a reader sees the old file or the new
    // one, and of two savers the one renaming last wins. The temporary stays locked
    // until it is renamed, so that no other save takes it for a stale one.
    if (std::rename(tmp.name.c_str(), target.c_str()) != 0) {
        DiscardTemp(tmp);
        Raise(kFileIoError, "Cannot replace part file %s", path);
    }
    ::close(tmp.fd);
    // The new name is durable only once the directory is.
    SyncDirectory(DirectoryOf(target), path);
}

OM_rog_t OM_load_root_object_group_from_memory(const void* data, std::size_t size, const char* groupName) {
    if (!data) Raise(kFileCorruptError, "Not a part file, or a truncated or corrupt one");
    return Load(static_cast<const unsigned char*>(data), size, groupName);
}

OM_rog_t OM_load_root_object_group(const char* path, const char* groupName) {
    if (!path) Raise(kFileIoError, "No part file name given");
    std::vector<unsigned char> data = ReadPartFile(path);
    return Load(data.data(), data.size(), groupName);
}
