// The host faces and edges around a face or an edge, as lists the blend steps walk.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "text/virtual_curve_debug.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::WireFrame {

// A map from host or kernel tags to what was learnt about them, only ever added
// to while it lives: open addressing with linear probing in one array, so that
// a lookup reads a slot or two where a node-based map divides, walks a bucket
// and reaches a node allocated on its own, and an entry costs no allocation.
// It answers the calls the standard map answers here (find, end, try_emplace,
// emplace, []), but an insertion may move the entries: an entry found is used
// before the next insertion into the same map.
template <class Key, class Value>
class TagMap {
public:
    struct Entry {
        Key first{};
        Value second{};
        bool used = false;
    };
    using iterator = Entry*;
    using const_iterator = const Entry*;

    iterator end() { return nullptr; }
    const_iterator end() const { return nullptr; }
    iterator find(Key key) { return const_cast<iterator>(std::as_const(*this).find(key)); }
    const_iterator find(Key key) const {
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & (m_slots.size() - 1)) {
            const Entry& e = m_slots[i];
            if (!e.used) return nullptr;
            if (e.first == key) return &e;
        }
    }
    std::pair<iterator, bool> try_emplace(Key key, Value value) {
        if (iterator known = find(key)) return {known, false};
        // At most half full: probes stay short.
        if (2 * (m_size + 1) > m_slots.size()) Grow();
        Entry* e = &m_slots[Home(key)];
        while (e->used) e = &m_slots[(e - m_slots.data() + 1) & (m_slots.size() - 1)];
        *e = Entry{key, std::move(value), true};
        ++m_size;
        return {e, true};
    }
    std::pair<iterator, bool> emplace(Key key, Value value) { return try_emplace(key, std::move(value)); }
    Value& operator[](Key key) { return try_emplace(key, Value{}).first->second; }
    std::size_t size() const { return m_size; }
    // Forgets every entry. The slots stay for the next use unless there are
    // more than `keptSlots` of them: emptying costs a pass over the slots, and
    // a map that once grew large should not make every later use pay for it.
    void Clear(std::size_t keptSlots) {
        if (m_slots.size() > keptSlots) {
            *this = TagMap();
            return;
        }
        if (m_size == 0) return;
        for (Entry& e : m_slots)
            if (e.used) e = Entry{};
        m_size = 0;
    }

private:
    static constexpr std::size_t kFirstSlots = 16;
    // Fibonacci hashing: tags counting up spread over the whole table.
    std::size_t Home(Key key) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }
    void Grow() {
        std::vector<Entry> old(m_slots.empty() ? kFirstSlots : 2 * m_slots.size());
        old.swap(m_slots);
        m_shift = 64 - std::countr_zero(m_slots.size());
        m_size = 0;
        for (Entry& e : old)
            if (e.used) try_emplace(e.first, std::move(e.second));
    }
    std::vector<Entry> m_slots;
    std::size_t m_size = 0;
    int m_shift = 64;
};

// What the kernel answers about the topology of one body: the edges of its
// faces and of their inner loops, the faces and vertices of its edges, which faces are blends, what each
// blend stands on and whether it closes on itself, in kernel tags, each asked
// once and then looked up. It is kept across evaluations and updates while the
// body stands as it was: every change of a body's topology or of its blend
// records makes or drops faces (a kernel tag names one entity for good, and a
// face that keeps its tag keeps its edges), so an index whose list of the
// body's faces differs from the body's is dropped before anything is read
// through it.
struct BodyTopologyIndex {
    int body = 0;
    std::vector<int> faces;
    TagMap<int, std::vector<int>> faceEdges, faceInnerLoopEdges, edgeFaces, blendUnders;
    TagMap<int, std::array<int, 2>> edgeVertices;
    TagMap<int, bool> isBlend, periodicBlend;
};

// What the steps of one evaluation learn about the model around a blend, kept
// while the evaluation runs: the classification walks ask the same faces for
// their edges, the same edges for their faces and the same faces whether they
// are blends many times over, and the model does not change under them. The
// topology comes from the index of each body met (checked against the body once
// per evaluation), what depends on geometry (the blend's mid-point) from this
// evaluation alone. The first memo made on a thread is the active one until it
// goes; memos made while one is active leave it in place. Without an active
// memo every question goes to the host.
class TopologyMemo {
    // What an evaluation learns, in maps of the thread that the active memo
    // empties when it goes but whose slots stay: an evaluation then allocates
    // nothing for them once the thread has made one or two. Only the active
    // memo reads or writes them.
    struct Learnt {
        TagMap<tag_t, std::array<double, 3>> midPoints;
        TagMap<tag_t, int> kernelTags;
        TagMap<int, tag_t> hostTags;
        TagMap<tag_t, int> surfaces;
        TagMap<int, int> bodies;
        std::vector<std::shared_ptr<BodyTopologyIndex>> checked;

        void Clear() {
            // Slots kept between evaluations: an evaluation of a blend among a
            // few hundred faces and edges.
            constexpr std::size_t kKeptSlots = 1024;
            midPoints.Clear(kKeptSlots);
            kernelTags.Clear(kKeptSlots);
            hostTags.Clear(kKeptSlots);
            surfaces.Clear(kKeptSlots);
            bodies.Clear(kKeptSlots);
            checked.clear();
        }
    };
    static Learnt& LearntOfThread() {
        static thread_local Learnt learnt;
        return learnt;
    }

public:
    TopologyMemo()
        : midPoints(LearntOfThread().midPoints), kernelTags(LearntOfThread().kernelTags),
          hostTags(LearntOfThread().hostTags), surfaces(LearntOfThread().surfaces), m_owner(s_active == nullptr),
          m_bodies(LearntOfThread().bodies), m_checked(LearntOfThread().checked) {
        if (m_owner) s_active = this;
    }
    ~TopologyMemo() {
        if (!m_owner) return;
        s_active = nullptr;
        LearntOfThread().Clear();
    }
    TopologyMemo(const TopologyMemo&) = delete;
    TopologyMemo& operator=(const TopologyMemo&) = delete;

    static TopologyMemo* Active() { return s_active; }

    // The index read last (checked in this evaluation); null before any.
    const BodyTopologyIndex* Last() const { return m_last; }

    // The index of the kernel body of the face, edge or vertex (checked against
    // the body at the first ask of this evaluation); null when it has none.
    BodyTopologyIndex* IndexOf(int kernelTopology) {
        if (kernelTopology == 0) return nullptr;
        // The body of each entity is asked once per evaluation.
        const auto [known, added] = m_bodies.try_emplace(kernelTopology, 0);
        if (added && TK_TOPOL_ask_body(kernelTopology, &known->second) != TK_ERROR_no_errors) known->second = 0;
        const int body = known->second;
        if (body == 0) return nullptr;
        if (m_last && m_last->body == body) return m_last;
        for (const std::shared_ptr<BodyTopologyIndex>& checked : m_checked)
            if (checked->body == body) return m_last = checked.get();
        return m_last = Checked(body);
    }

    // Mid-points of blend faces (kernel units) found in this evaluation.
    TagMap<tag_t, std::array<double, 3>>& midPoints;
    // The links between host faces and edges and their kernel entities met in
    // this evaluation (0 for none), which hold while it runs: each is looked
    // up in the host's tables once.
    TagMap<tag_t, int>& kernelTags;
    TagMap<int, tag_t>& hostTags;
    // The kernel surfaces of host faces met in this evaluation (0 for none).
    TagMap<tag_t, int>& surfaces;

private:
    // The indexes kept across evaluations are bounded by the faces of their
    // bodies, not by a number of bodies: a part of many small bodies (a plate
    // of bolted blocks, a multi-body casting) has its blends updated body after
    // body, and a bound that such a part passes makes every body's index go
    // before it is asked again. Each index holds only what was asked of its
    // body; the bound holds the bodies of some 10^5 faces (about ten thousand
    // blocks) and the oldest index goes first beyond it.
    static constexpr std::size_t kKeptFaces = std::size_t{1} << 17;

    struct KeptIndexes {
        // The kept indexes, oldest first, and where each body's stands.
        std::list<std::shared_ptr<BodyTopologyIndex>> order;
        std::unordered_map<int, std::list<std::shared_ptr<BodyTopologyIndex>>::iterator> byBody;
        std::size_t faces = 0;

        void Drop(std::list<std::shared_ptr<BodyTopologyIndex>>::iterator at) {
            faces -= (*at)->faces.size();
            byBody.erase((*at)->body);
            order.erase(at);
        }
    };

    // An evaluation holds on to the indexes it checked, also when they leave.
    static KeptIndexes& Kept() {
        static thread_local KeptIndexes kept;
        return kept;
    }

    // The kept index of the body when its faces are still those it was made
    // for, else a new one (in its place).
    BodyTopologyIndex* Checked(int body) {
        int n = 0;
        int* listed = nullptr;
        if (TK_BODY_ask_faces(body, &n, &listed) != TK_ERROR_no_errors) n = 0;
        KeptIndexes& kept = Kept();
        std::shared_ptr<BodyTopologyIndex> index;
        if (const auto known = kept.byBody.find(body); known != kept.byBody.end()) {
            if (std::equal((*known->second)->faces.begin(), (*known->second)->faces.end(), listed, listed + n))
                index = *known->second;
            else
                kept.Drop(known->second);
        }
        if (!index) {
            // Indexes of bodies gone since (a part closed, a body deleted)
            // leave from the oldest on, two for every index made: the kept
            // indexes follow the bodies the session holds, not the bodies it
            // ever held (kernel tags are never reused).
            for (int i = 0; i < 2 && !kept.order.empty(); ++i) {
                TK_LOGICAL_t alive = 0;
                const int oldest = kept.order.front()->body;
                if (TK_ENTITY_is(oldest, &alive) == TK_ERROR_no_errors && alive) break;
                kept.Drop(kept.order.begin());
            }
            while (!kept.order.empty() && kept.faces + static_cast<std::size_t>(n) > kKeptFaces)
                kept.Drop(kept.order.begin());
            index = std::make_shared<BodyTopologyIndex>();
            index->body = body;
            index->faces.assign(listed, listed + n);
            kept.byBody[body] = kept.order.insert(kept.order.end(), index);
            kept.faces += index->faces.size();
        }
        TK_MEMORY_free(listed);
        m_checked.push_back(index);
        return index.get();
    }

    bool m_owner;
    TagMap<int, int>& m_bodies;
    BodyTopologyIndex* m_last = nullptr;
    std::vector<std::shared_ptr<BodyTopologyIndex>>& m_checked;
    static inline thread_local TopologyMemo* s_active = nullptr;
};

// The answer kept in the index of the kernel entity's body under the entity, or
// the one `ask` gives (kept when a memo is active and the entity has a body).
template <class Value, class Ask>
Value Remembered(TagMap<int, Value> BodyTopologyIndex::*map, int kernelTopology, Ask ask) {
    TopologyMemo* memo = TopologyMemo::Active();
    // An entity kept in the index read last is of that index's body, which was
    // checked in this evaluation: a face stays among the faces of its body, and
    // an edge with the faces that keep it, while the body's faces stay the
    // same. Its body need not be asked.
    if (const BodyTopologyIndex* last = memo ? memo->Last() : nullptr) {
        const auto& kept = last->*map;
        const auto found = kept.find(kernelTopology);
        if (found != kept.end()) return found->second;
    }
    BodyTopologyIndex* index = memo ? memo->IndexOf(kernelTopology) : nullptr;
    if (!index) return ask();
    auto& kept = index->*map;
    const auto found = kept.find(kernelTopology);
    if (found != kept.end()) return found->second;
    // Asked before it is entered: the ask may add to the same map.
    Value asked = ask();
    return kept.emplace(kernelTopology, std::move(asked)).first->second;
}

// The live kernel entity of a host tag (0 for none), looked up once per
// evaluation while a memo is active.
inline int KernelTagOf(tag_t host) {
    TopologyMemo* memo = TopologyMemo::Active();
    if (!memo || host == NULL_TAG) return host ? ES_solid_ask_tavrid_tag(host) : 0;
    const auto [at, added] = memo->kernelTags.try_emplace(host, 0);
    if (added) at->second = ES_solid_ask_tavrid_tag(host);
    return at->second;
}

// The host tag of a kernel entity (0 for none), looked up once per evaluation
// while a memo is active.
inline tag_t HostTagOf(int kernel) {
    TopologyMemo* memo = TopologyMemo::Active();
    if (!memo) return pxlook(kernel);
    const auto [at, added] = memo->hostTags.try_emplace(kernel, NULL_TAG);
    if (added) at->second = pxlook(kernel);
    return at->second;
}

// The kernel surface of a host face (0 for none), asked once per evaluation
// while a memo is active.
inline int KernelSurfaceOfFace(tag_t face) {
    const auto ask = [face] {
        const int kernelFace = KernelTagOf(face);
        int surface = 0;
        if (kernelFace == 0 || TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors) return 0;
        return surface;
    };
    TopologyMemo* memo = TopologyMemo::Active();
    if (!memo) return ask();
    const auto [at, added] = memo->surfaces.try_emplace(face, 0);
    if (added) at->second = ask();
    return at->second;
}

// The host tags of kernel entities, those without one left out.
inline std::vector<tag_t> HostTagsOf(const std::vector<int>& kernel) {
    std::vector<tag_t> hosts;
    hosts.reserve(kernel.size());
    for (int k : kernel)
        if (const tag_t h = HostTagOf(k)) hosts.push_back(h);
    return hosts;
}

// The kernel topology of a host tag when it is of the class; 0 otherwise.
inline int KernelTopologyOfClass(tag_t tag, TK_CLASS_t wanted) {
    const int kernel = KernelTagOf(tag);
    TK_CLASS_t c = 0;
    return kernel != 0 && TK_ENTITY_ask_class(kernel, &c) == TK_ERROR_no_errors && c == wanted ? kernel : 0;
}

// The kernel list a query gives, as a vector.
inline std::vector<int> KernelList(TK_ERROR_t (*ask)(TK_ENTITY_t, int*, TK_ENTITY_t**), int entity) {
    int n = 0;
    int* list = nullptr;
    std::vector<int> result;
    if (ask(entity, &n, &list) == TK_ERROR_no_errors) result.assign(list, list + n);
    TK_MEMORY_free(list);
    return result;
}

// The kernel edges of a host face, in the face's order.
inline std::vector<int> KernelEdgesOfFace(tag_t face) {
    const int kernelFace = KernelTopologyOfClass(face, TK_CLASS_face);
    if (kernelFace == 0) return {};
    return Remembered(&BodyTopologyIndex::faceEdges, kernelFace,
                      [kernelFace] { return KernelList(TK_FACE_ask_edges, kernelFace); });
}

// The host edges of a face, in the face's order.
inline std::vector<tag_t> HostEdgesOfFace(tag_t face) { return HostTagsOf(KernelEdgesOfFace(face)); }

// The kernel edges a host face shares with a face whose kernel edges are
// given, in the host face's order.
inline std::vector<int> CommonKernelEdges(const std::vector<int>& firstEdges, tag_t second) {
    std::vector<int> common;
    for (int e : KernelEdgesOfFace(second))
        if (std::find(firstEdges.begin(), firstEdges.end(), e) != firstEdges.end()) common.push_back(e);
    return common;
}

// The kernel edges two host faces share, in the second face's order.
inline std::vector<int> CommonKernelEdges(tag_t first, tag_t second) {
    return CommonKernelEdges(KernelEdgesOfFace(first), second);
}

// The host faces that meet at an edge.
inline std::vector<tag_t> HostFacesOfEdge(tag_t edge) {
    const int kernelEdge = KernelTopologyOfClass(edge, TK_CLASS_edge);
    if (kernelEdge == 0) return {};
    return HostTagsOf(Remembered(&BodyTopologyIndex::edgeFaces, kernelEdge,
                                 [kernelEdge] { return KernelList(TK_EDGE_ask_faces, kernelEdge); }));
}

// The kernel vertices of a kernel edge, in the order of its curve; 0 for none.
inline std::array<int, 2> KernelVerticesOfEdge(int kernelEdge) {
    if (kernelEdge == 0) return {0, 0};
    return Remembered(&BodyTopologyIndex::edgeVertices, kernelEdge, [kernelEdge] {
        std::array<int, 2> v{0, 0};
        if (TK_EDGE_ask_vertices(kernelEdge, v.data()) != TK_ERROR_no_errors) return std::array<int, 2>{0, 0};
        return v;
    });
}

// Whether the kernel tag names a live kernel entity.
inline bool IsLiveKernelEntity(int entity) {
    TK_LOGICAL_t alive = 0;
    return entity != 0 && TK_ENTITY_is(entity, &alive) == TK_ERROR_no_errors && alive;
}

// Deletes a kernel entity made for a computation, when it still lives.
inline void DeleteKernelEntity(int entity) {
    if (IsLiveKernelEntity(entity)) TK_ENTITY_delete(1, &entity);
}

// Widens the box by the kernel box of the host face's kernel face; *any tells
// whether the box holds one already (and becomes true when one was added).
inline void AddKernelFaceBox(tag_t face, TK_BOX_s* box, bool* any) {
    const int kernelFace = KernelTagOf(face);
    TK_BOX_s b{};
    if (kernelFace == 0 || TK_TOPOL_find_box(kernelFace, &b) != TK_ERROR_no_errors) return;
    for (int k = 0; k < 3; ++k) {
        box->coord[k] = *any ? std::min(box->coord[k], b.coord[k]) : b.coord[k];
        box->coord[k + 3] = *any ? std::max(box->coord[k + 3], b.coord[k + 3]) : b.coord[k + 3];
    }
    *any = true;
}

// Widens the box by the kernel boxes of the faces, in order. While the
// construction is shown (in the units of the part of `shownIn`), the first
// face's box is shown, then each further face's box and the union after it.
inline void AddKernelFaceBoxes(tag_t shownIn, const std::vector<tag_t>& faces, TK_BOX_s* box, bool* any) {
    const bool shown = IVirtualCurveDebug::IsOn();
    for (tag_t face : faces) {
        const bool first = !*any;
        if (shown) {
            TK_BOX_s own{};
            bool has = false;
            AddKernelFaceBox(face, &own, &has);
            if (has) IVirtualCurveDebug::TempDisplayBox(shownIn, own.coord);
        }
        AddKernelFaceBox(face, box, any);
        if (shown && !first && *any) IVirtualCurveDebug::TempDisplayBox(shownIn, box->coord);
    }
}

}  // namespace Orvo::WireFrame
