// Inserting route points into a fixed-length spline and splitting one in two.
#include "legacy/fixed_length_editing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bodydata/undo.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "legacy/fixed_length_spline.h"
#include "piping/route_queries.h"

using Orvo::BCURVE_fixed_length_parms;

namespace {

// Edits the route of an existing fixed-length spline, either adding route points to it or cutting
// it in two at a point. Both edits read the definition into a list of entries, place the new point
// among them by its curve parameter, write the list back as a record and let an update rebuild the
// geometry. The changes run under an undo mark, so an edit that fails part-way is rolled back.
constexpr double kTol = BCURVE_FIXED_LENGTH_PARAMETER_TOLERANCE;
constexpr int kMaxSplitDegree = 3;

// Null covers a null tag, an object that is no SO and parms of another class, so callers need only
// this one test.
BCURVE_fixed_length_parms* FixedLength(tag_t curve) {
    if (curve == NULL_TAG || !SO_is_so(curve)) return nullptr;
    return dynamic_cast<BCURVE_fixed_length_parms*>(SO_ask_parms(curve));
}

// The curve parameter nearest the point's position.
double ParameterOf(tag_t curve, tag_t point) {
    double p[3] = {0, 0, 0}, nearest[3], t = 0.0;
    ES_ask_coordinates_of_point(point, p);
    const unsigned int c = curve;
    em36(&c, p, nearest, &t);
    return t;
}

struct Entry {
    tag_t point, dir, fwd, back;
    double t;
};

// The parameters are measured on the curve as it stands, so this has to run before the definition
// is changed and the curve updated.
std::vector<Entry> ReadEntries(const BCURVE_fixed_length_data_s& d, tag_t curve) {
    std::vector<Entry> entries;
    for (int i = 0; i < d.num_points; ++i)
        entries.push_back(
            {d.points[i], d.ext_dirs[i], d.fwd_ext_mags[i], d.back_ext_mags[i], ParameterOf(curve, d.points[i])});
    return entries;
}

// Record of the entries, over the given arrays (sized by the caller).
void Fill(const std::vector<Entry>& entries, std::vector<tag_t> arrays[4], BCURVE_fixed_length_data_s* d) {
    for (auto* a = arrays; a != arrays + 4; ++a) a->clear();
    for (const Entry& e : entries) {
        arrays[0].push_back(e.point);
        arrays[1].push_back(e.dir);
        arrays[2].push_back(e.fwd);
        arrays[3].push_back(e.back);
    }
    d->num_points = static_cast<int>(entries.size());
    // The record borrows the vectors' storage: it holds only while they live unchanged, and must
    // not go to BCURVE_free_fixed_length_data, which releases arrays with SM_free.
    d->points = arrays[0].data();
    d->ext_dirs = arrays[1].data();
    d->fwd_ext_mags = arrays[2].data();
    d->back_ext_mags = arrays[3].data();
}

// An undo mark that rolls back unless kept.
class EditMark {
public:
    explicit EditMark(const char* name) : m_name(name) {
        m_set = UNDO_ZW_set_mark(UNDO_ZW_visible, name, &m_mark) == UNDO_ZW_ERROR_none;
    }
    bool IsSet() const { return m_set; }
    bool Fail() {
        if (m_set) UNDO_ZW_undo_to_mark(m_mark, m_name);
        Drop();
        return false;
    }
    bool Keep() {
        Drop();
        return true;
    }
    // Covers exits that reach neither Keep nor Fail, such as an exception; both of those clear
    // m_set, so nothing is undone twice.
    ~EditMark() {
        if (m_set) {
            UNDO_ZW_undo_to_mark(m_mark, m_name);
            Drop();
        }
    }

private:
    void Drop() {
        if (m_set) UNDO_ZW_delete_mark(m_mark, m_name);
        m_set = false;
    }
    const char* m_name;
    UNDO_ZW_mark_id_t m_mark = 0;
    bool m_set = false;
};

bool OutOfDate(tag_t curve) { return RM_ask_out_of_date_state(curve); }

}  // namespace

bool BCURVE_fixed_length_add_points(tag_t curve, int count, const tag_t* points, const tag_t* dirs, const tag_t* fwd,
                                    const tag_t* back) {
    BCURVE_fixed_length_parms* parms = FixedLength(curve);
    if (!parms || count <= 0 || !points) {
        RDEBUG_REFUSAL("BCURVE_fixed_length_add_points", "no fixed-length spline, no points or a count of %d", count);
        return false;
    }
    // The mark comes first: a false answer gives the new objects their
    // definitions back.
    EditMark mark("add_points");
    if (!mark.IsSet()) return false;
    // An object that descends from the curve would now also become its parent; dropping its parms
    // first breaks that loop.
    for (int i = 0; i < count; ++i)
        for (tag_t object : {points[i], dirs ? dirs[i] : NULL_TAG})
            if (object != NULL_TAG && ROUTE_is_descendent_of_parent(curve, object)) SO_delete_parms(object);

    BCURVE_fixed_length_data_s data{};
    parms->ask_spline_data(&data);
    std::vector<Entry> entries = ReadEntries(data, curve);
    // The route may run against the curve's parameter, so the first two entries settle which way
    // "onwards" points in the search below.
    const bool increasing = entries.size() >= 2 && entries[1].t > entries[0].t + kTol;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const Entry added{points[i], dirs ? dirs[i] : NULL_TAG, fwd ? fwd[i] : NULL_TAG, back ? back[i] : NULL_TAG,
                          ParameterOf(curve, points[i])};
        for (std::size_t j = 0; j < entries.size(); ++j) {
            // A point already on the route is not added twice. It takes over the entry, extension
            // included, only when it is an SO and the stored point is not.
            if (std::fabs(added.t - entries[j].t) <= kTol) {
                if (!SO_is_so(entries[j].point) && SO_is_so(added.point)) {
                    entries[j] = added;
                    changed = true;
                }
                break;
            }
            // Skips entries the point lies past, then inserts before the first one beyond it: with
            // parameters 0, 0.5 and 1, a point at 0.3 goes in at index 1.
            const bool onwards = increasing ? added.t > entries[j].t + kTol : added.t <= entries[j].t + kTol;
            if (onwards) continue;
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(j), added);
            changed = true;
            break;
        }
    }
    // Failing here also restores the parms deleted above.
    if (!changed) {
        BCURVE_free_fixed_length_data(&data);
        return mark.Fail();
    }
    std::vector<tag_t> arrays[4];
    BCURVE_fixed_length_data_s merged = data;
    Fill(entries, arrays, &merged);
    // Few points cap the degree at one less than their count: three points give 2, two give 1.
    if (merged.num_points - 1 <= 2) merged.degree = merged.num_points - 1;
    merged.length = NULL_TAG;  // the stored length stays as it is
    parms->set_spline_data(&merged);
    BCURVE_free_fixed_length_data(&data);
    UPDATE_log_entity_to_update(curve);
    UPDATE_do_update();
    return OutOfDate(curve) ? mark.Fail() : mark.Keep();
}

bool BCURVE_fixed_length_subdivide_at_pt(tag_t curve, tag_t point, tag_t out[2]) {
    BCURVE_fixed_length_parms* parms = FixedLength(curve);
    if (!parms || !out) return false;
    out[0] = out[1] = NULL_TAG;
    if (point == NULL_TAG) return false;
    BCURVE_fixed_length_data_s data{};
    parms->ask_spline_data(&data);
    const std::vector<Entry> entries = ReadEntries(data, curve);
    const double b = ParameterOf(curve, point);
    const int n = static_cast<int>(entries.size());
    const bool increasing = n > 0 && entries[0].t < b - kTol;
    int k = 0;
    // Finds the first route point past the split. Index 0 cannot match, given how the direction
    // was chosen, so 0 can mean "none". With parameters 0, 0.4, 1 and a split at 0.6, k is 2.
    for (int i = 0; i < n && k == 0; ++i)
        if (increasing ? entries[i].t > b + kTol : entries[i].t < b - kTol) k = i;
    if (k == 0) {
        // Before or beyond every route point: nothing to split.
        BCURVE_free_fixed_length_data(&data);
        RDEBUG_REFUSAL("BCURVE_fixed_length_subdivide_at_pt", "the point splits no span of the route");
        return false;
    }
    const Entry split{point, NULL_TAG, NULL_TAG, NULL_TAG, b};
    std::vector<Entry> first(entries.begin(), entries.begin() + k), second{split};
    first.push_back(split);
    second.insert(second.end(), entries.begin() + k, entries.end());

    EditMark mark("subdivide_spline");
    if (!mark.IsSet()) {
        BCURVE_free_fixed_length_data(&data);
        return false;
    }
    std::vector<tag_t> firstArrays[4], secondArrays[4];
    BCURVE_fixed_length_data_s head = data, tail = data;
    Fill(first, firstArrays, &head);
    // The first part has k + 1 points, so k is the highest degree they allow: k = 2 gives 2, k = 5
    // gives 3.
    head.degree = std::min(kMaxSplitDegree, k);
    head.length_locked = false;
    parms->set_spline_data(&head);
    // Has to follow set_spline_data, which stores the old length again; evaluation measures a new
    // one only when the length is null and unlocked.
    parms->set_length(NULL_TAG);  // measured again for the shorter curve
    UPDATE_log_entity_to_update(curve);

    Fill(second, secondArrays, &tail);
    tail.degree = std::min(kMaxSplitDegree, tail.num_points - 1);
    tail.length_locked = false;
    tail.length = NULL_TAG;
    tag_t created = NULL_TAG;
    // The original is already shortened here, so a failed creation must undo that too.
    try {
        created = BCURVE_create_fixed_length(SO_update_within_modeling, &tail);
    } catch (const Orvo::Error::Severe&) {
        BCURVE_free_fixed_length_data(&data);
        return mark.Fail();
    }
    BCURVE_free_fixed_length_data(&data);
    UPDATE_do_update();
    if (OutOfDate(curve) || OutOfDate(created)) return mark.Fail();
    // Filled only once both curves are up to date; a failed split leaves both tags null.
    out[0] = curve;
    out[1] = created;
    return mark.Keep();
}
