// Part files: the writing of a group in the layout of the format
// (om_persist_format.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_persist.h"
#include "om_persist_format.h"

using namespace Orvo::OM;
using namespace Orvo::OM::PartFile;

namespace {

// Collects the bytes of a part file in memory and hands them to the stdio file in blocks of a
// megabyte or more, hashing them on the way. The file is borrowed: nothing here closes it, and
// there is no destructor that flushes, so bytes still in the buffer reach the file only through
// Flush or Finish.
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
    // A null string is written as the marker kNullString with no bytes after it, an empty one as
    // length 0, so the two stay distinct in the file.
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
        // The hash is carried from one flush to the next, so at the end it covers all bytes put,
        // whatever the block borders were.
        m_hash = Fnv(m_hash, m_buf.data(), m_buf.size());
        if (!m_buf.empty() && std::fwrite(m_buf.data(), 1, m_buf.size(), m_file) != m_buf.size()) {
            Raise(kFileIoError, "Writing the part file failed");
        }
        m_buf.clear();
    }
    void Finish() {
        Flush();
        // The hash goes straight to the file and not through Put, because it must not be part of
        // the bytes it covers.
        std::uint64_t h = m_hash;
        if (std::fwrite(&h, 1, sizeof h, m_file) != sizeof h) Raise(kFileIoError, "Writing the part file failed");
    }

private:
    std::FILE* m_file;
    std::vector<unsigned char> m_buf;
    std::uint64_t m_hash = kFnvOffset;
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
        // An object already in the plan is passed over, which also ends any cycle. An object of a
        // class that is not saved is dropped together with the sub-objects below it.
        if (!SavedClass(cid) || p.indexOfTag[OA::Tag(o)]) continue;
        p.objects.push_back(o);
        // The size is taken after the push, so indexes start at 1 and 0 stays free for "not in the
        // plan". The file class numbers below follow the same rule.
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
        // Pushed in reverse because the stack gives back the last entry first: for subs a, b, c
        // the stack ends in c, b, a, so a and everything below it is planned before b.
        stack.insert(stack.end(), subs.rbegin(), subs.rend());  // the first sub-object comes next
    }
}

// Turns a tag into its number in the file: 0 for none, 1 for the tombstone, 1 + plan index for a
// saved object (the first object gets 2), and kStubBit with a table position for an object outside
// the plan. The last case adds to the plan's stub table the first time a tag is met.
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
    // A stub that is itself referred to passes on the class name it stands for, so that saving
    // again does not turn it into a stub of a stub.
    if (OM_is_stub(o)) {
        const char* stored = OM_ask_string(o, StubClassNameAttribute());
        if (stored) cls = stored;
    }
    // Stub entries are counted from 0 and made per tag, not per class: two outside objects of one
    // class take two entries.
    std::uint32_t s = static_cast<std::uint32_t>(p.stubClasses.size());
    p.stubClasses.emplace_back(cls);
    p.stubOfTag.emplace(t, s);
    return kStubBit | s;
}

void WriteCellValues(Writer& w, SavePlan& p, const AttrDesc& d, unsigned char* cell) {
    auto [data, n] = Elements(d, cell);
    // Only variable arrays carry their length here; for the others the count stands in the
    // attribute row of the class table.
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
            // This is the bare plan index, without the shift EncodeTag applies: the first object
            // is 1 here but 2 as a tag. 0 stands for null or dropped.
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

// Completes the plan with stubs and schemas, then writes in a fixed order: heading, schemas,
// classes with their attributes, stub classes, object table, values, root and hash.
void WriteFile(Writer& w, OM_rog_t group, SavePlan& p) {
    Registry& r = R();
    // Stubs are found before anything is written, so that the table precedes the values.
    for (Object* o : p.objects) {
        ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
            if (d.type != kTypeTag || !Saved(d)) return;
            auto [data, n] = Elements(d, cell);
            // Called only for its effect on the stub table; the numbers are thrown away. The calls
            // made while the values are written then find their stubs by tag.
            for (std::uint32_t i = 0; i < n; ++i) EncodeTag(p, reinterpret_cast<tag_t*>(data)[i]);
        });
    }
    for (int cid : p.classes) {
        const ClassDesc& c = Cls(cid);
        // Looks for the schema among those already noted; s ends at the size if it is new. The
        // version kept is that of the first class met with the schema.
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
        // The slot list is kept, as the values further down must follow the same order as the
        // attribute rows written here.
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
        // fileClassOf counts from 1, while the file counts classes from 0.
        w.U32(static_cast<std::uint32_t>(p.fileClassOf[static_cast<std::size_t>(o->GetClassId())] - 1));
        w.U8(OA::Owner(o) ? 0 : 1);
    }
    // Values come after the whole object table, so an index in a value may point to an object that
    // stands later in the file.
    for (Object* o : p.objects) {
        const auto& slots =
            slotsOfFileClass[static_cast<std::size_t>(p.fileClassOf[static_cast<std::size_t>(o->GetClassId())] - 1)];
        // Non-optional values go out first, in slot order, while the optional cells that have
        // storage are counted, since their count must precede them.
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
                // k is the position in the saved slot list, not the registry slot. With one plain
                // and two optional attributes of which only the last has storage, present is 1 and
                // k is 2.
                w.U32(k);
                WriteCellValues(w, p, d, cell);
            }
        }
    }
    tag_t root = r.groups[group].root;
    // A group without a root, or with one outside the plan, gets 0.
    w.U32(root && root < p.indexOfTag.size() ? p.indexOfTag[root] : 0);
    w.Finish();
}

}  // namespace

SavePlan PartFile::PlanSave(OM_rog_t group) {
    Registry& r = R();
    SavePlan p;
    // One entry for each tag known now. Tags made later lie beyond the end, which is why the
    // lookups compare with the size first.
    p.indexOfTag.assign(r.tags.size(), 0);
    p.fileClassOf.assign(r.classes.size(), 0);
    // Walks the group's linked list of top objects; its order decides the order of objects in the
    // file.
    for (tag_t t = r.groups[group].first; t; t = OA::Next(Linked(t))) AddObject(p, Linked(t));
    return p;
}

// The name and root come from the group and the objects from the plan, so both must belong to the
// same group. The plan is changed by the call, and the file stays open.
void PartFile::Write(std::FILE* file, OM_rog_t group, SavePlan& plan) {
    Writer w(file);
    WriteFile(w, group, plan);
}
