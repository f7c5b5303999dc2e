// Library curves as kernel B-curves (see the header), made for one caller or
// shared through a store keyed by the B-curve form they are made from.
#include "calculus/kernel_bcurve.h"

#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "kernel_curves.h"
#include "numera/tol.h"
#include "tvkernel/tvkernel.h"

int EVC_bcurve_to_kernel(const BCURVE_DATA* curve, double scale, int* tag) {
    return calculus::BCurveToKernel(curve, scale, tag);
}

int EVC_make_kernel_bcurve(CALC_CURVE_struct_s* curve, int* tag) {
    if (!tag) return RDEBUG_REFUSE(1, __func__, "no output");
    *tag = 0;
    int status = 0;
    BCURVE_DATA* record = em0960(curve, 1, &status);
    if (!record) return RDEBUG_REFUSE(1, __func__, "no B-curve form (status %d)", status);
    const int made = EVC_bcurve_to_kernel(record, pxsfac.part_to_kernel, tag);  // says why it refuses
    ev0952(record);
    return made == 0 ? 0 : 1;
}

namespace {

// What a kernel B-curve is made from: the factor, order and pole count, then
// the knots and the homogeneous poles, as one list of doubles compared bit for
// bit (a curve whose form changed in any digit is another curve).
std::vector<double> FormKey(const BCURVE_DATA* record, double scale) {
    const std::size_t n = static_cast<std::size_t>(record->pole_count);
    const std::size_t knots = n + static_cast<std::size_t>(record->order);
    std::vector<double> key;
    key.reserve(3 + knots + 4 * n);
    key.push_back(scale);
    key.push_back(record->order);
    key.push_back(record->pole_count);
    key.insert(key.end(), record->knots, record->knots + knots);
    key.insert(key.end(), record->poles, record->poles + 4 * n);
    return key;
}

// FNV-1a over the key's bytes.
std::size_t HashOf(const std::vector<double>& key) {
    std::size_t h = 14695981039346656037ull;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(key.data());
    for (std::size_t i = 0; i < key.size() * sizeof(double); ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

bool SameKey(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The store's bounds: enough curves for the working set of an update or a
// batch of queries (thousands of small curves), and a bound on the doubles the
// keys hold (16 MB) so that a few large curves can not make it grow without end.
constexpr std::size_t kStoredCurves = 4096;
constexpr std::size_t kStoredDoubles = std::size_t(1) << 21;

struct Stored {
    std::vector<double> key;
    std::size_t hash;
    int tag;
};

// The shared curves, most recently used first, found through their hashes.
struct Store {
    std::list<Stored> curves;
    std::unordered_multimap<std::size_t, std::list<Stored>::iterator> index;
    std::size_t doubles = 0;

    void Drop(std::list<Stored>::iterator it) {
        auto [first, last] = index.equal_range(it->hash);
        for (auto i = first; i != last; ++i)
            if (i->second == it) {
                index.erase(i);
                break;
            }
        doubles -= it->key.size();
        TK_LOGICAL_t alive = 0;
        if (TK_ENTITY_is(it->tag, &alive) == TK_ERROR_no_errors && alive) TK_ENTITY_delete(1, &it->tag);
        curves.erase(it);
    }
    std::list<Stored>::iterator Find(const std::vector<double>& key, std::size_t hash) {
        auto [first, last] = index.equal_range(hash);
        for (auto i = first; i != last; ++i)
            if (SameKey(i->second->key, key)) return i->second;
        return curves.end();
    }
};

Store& TheStore() {
    static Store store;
    return store;
}

}  // namespace

int EVC_share_kernel_bcurve(CALC_CURVE_struct_s* curve, int* tag) {
    if (!tag) return RDEBUG_REFUSE(1, __func__, "no output");
    *tag = 0;
    int status = 0;
    BCURVE_DATA* record = em0960(curve, 1, &status);
    if (!record) return RDEBUG_REFUSE(1, __func__, "no B-curve form (status %d)", status);
    const double scale = pxsfac.part_to_kernel;
    std::vector<double> key = FormKey(record, scale);
    const std::size_t hash = HashOf(key);
    Store& store = TheStore();
    auto found = store.Find(key, hash);
    if (found != store.curves.end()) {
        TK_LOGICAL_t alive = 0;
        if (TK_ENTITY_is(found->tag, &alive) == TK_ERROR_no_errors && alive) {
            store.curves.splice(store.curves.begin(), store.curves, found);
            ev0952(record);
            *tag = found->tag;
            return 0;
        }
        store.Drop(found);  // deleted by someone else: made again below
    }
    int made = 0;
    const int refused = EVC_bcurve_to_kernel(record, scale, &made);  // says why it refuses
    ev0952(record);
    if (refused) return 1;
    store.doubles += key.size();
    store.curves.push_front(Stored{std::move(key), hash, made});
    store.index.emplace(hash, store.curves.begin());
    // Drop the least recently used beyond the bounds, never the curve just made.
    while (store.curves.size() > 1 && (store.curves.size() > kStoredCurves || store.doubles > kStoredDoubles))
        store.Drop(std::prev(store.curves.end()));
    *tag = made;
    return 0;
}

void EVC_release_kernel_bcurves() {
    Store& store = TheStore();
    while (!store.curves.empty()) store.Drop(store.curves.begin());
}
