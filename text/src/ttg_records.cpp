// The text records: queries, deletions and blanking of their curves, freeing,
// joining and loops, and the small record services.
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/build_variant.h"
#include "docu/blank.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/wcs.h"
#include "show/display_changes.h"
#include "solidshape/crv_join.h"
#include "text/ttg.h"
#include "ttg_internal.h"

namespace Orvo::Text {

// Every tag counts toward the announced series, including those skipped below because they no
// longer name an entity, so the size is an upper bound on the deletions logged. An empty list
// returns before the series is opened, which keeps begin and end paired.
void DeleteCurves(const std::vector<tag_t>& curves) {
    if (curves.empty()) return;
    DSS_ATTR_begin_series_of_changes(static_cast<int>(curves.size()));
    for (tag_t curve : curves) {
        // A record can outlive its curves, so a tag that no longer names an entity is passed over
        // instead of being logged for deletion.
        if (!RM_is_entity(curve)) continue;
        gt316(curve);
        RM_set_sleep_state(curve, true);
        UPDATE_log_entity_to_delete(curve);
    }
    DSS_ATTR_end_series_of_changes();
}

// Copies the tags into an SM_alloc array that the caller then owns, and returns their number. With
// a null out it only counts, so three curves answer 3 and nothing is allocated. An empty list sets
// *out to null and answers 0, so the returned count alone tells whether there is an array to read.
int HandOut(const std::vector<tag_t>& curves, tag_t** out) {
    if (out == nullptr) return static_cast<int>(curves.size());
    *out = nullptr;
    if (curves.empty()) return 0;
    *out = static_cast<tag_t*>(SM_alloc(curves.size() * sizeof(tag_t)));
    std::memcpy(*out, curves.data(), curves.size() * sizeof(tag_t));
    return static_cast<int>(curves.size());
}

}  // namespace Orvo::Text

namespace {

using Orvo::Text::DeleteCurves;
using Orvo::Text::HandOut;

// A null record, a null array and a count of zero all mean "no text", so callers need one test
// before they index characters.
bool HasCharacters(const TTG_client_data_t* client) {
    return client != nullptr && client->characters != nullptr && client->num_characters > 0;
}

// Calls visit(segment) for every segment of every character.
template <class Visit>
void ForEachSegment(const TTG_client_data_t* client, Visit visit) {
    // Although the record is const, the visitor receives a mutable segment, because segments are
    // reached through pointers. The delete functions rely on this to clear fields while they walk.
    // Null arrays and null segments are skipped, so a visitor can use its reference without
    // testing it.
    if (!HasCharacters(client)) return;
    for (int c = 0; c < client->num_characters; ++c) {
        const TTG_character_t& character = client->characters[c];
        if (character.segments == nullptr) continue;
        for (int s = 0; s < character.num_segments; ++s)
            if (character.segments[s] != nullptr) visit(*character.segments[s]);
    }
}

// The output list is the segment's own master field, not an array of its own.
bool OutputsAliasMaster(const TTG_segment_t& segment) { return segment.output_curves == &segment.master_curve; }

// The output list holds nothing but the master curve: by alias, or by value in
// an array of its own (as a record read back from stored data has it).
bool OutputIsOnlyMaster(const TTG_segment_t& segment) {
    // The count and the pointer are tested before element 0 is read. The comparison is by value,
    // so the answer is only meaningful while master_curve still holds its tag: ask before setting
    // it to NULL_TAG.
    return segment.master_curve != NULL_TAG && segment.num_output_curves == 1 && segment.output_curves != nullptr &&
           segment.output_curves[0] == segment.master_curve;
}

void ClearOutputs(TTG_segment_t& segment) {
    // An aliased list points into the segment itself and is not an allocated block, so it must not
    // reach SM_free. The alias test compares addresses, so it still works after master_curve has
    // been set to NULL_TAG.
    if (!OutputsAliasMaster(segment)) SM_free(segment.output_curves);
    segment.output_curves = nullptr;
    segment.num_output_curves = 0;
}

// The position in this table is the script index callers see: entry 1 is "Western" and entry 18 is
// "Thai". Inserting a name in the middle renumbers those after it, and a list shorter than
// TTG_SCRIPT_COUNT would leave null entries for SM_string_copy to receive.
const char* const kScriptNames[TTG_SCRIPT_COUNT] = {
    "Other",  "Western", "Baltic",   "Chinese Big 5", "Central European", "GB2312",  "Greek",      "Hangul",
    "Mac",    "OEM/DOS", "Cyrillic", "Shift JIS",     "Symbol",           "Turkish", "Vietnamese", "Johab",
    "Arabic", "Hebrew",  "Thai"};

// The version of the text algorithm that this library writes; the older build
// wrote the first version.
constexpr int kLatestAlgorithmVersion = 2;
constexpr int kOlderBuildAlgorithmVersion = 1;

}  // namespace

// Segments without a master are left out, so the position of a tag in the result need not match
// the position of its segment.
int TTG_ask_master_curves(const TTG_client_data_t* client, tag_t** curves) {
    std::vector<tag_t> masters;
    ForEachSegment(client, [&](const TTG_segment_t& segment) {
        if (segment.master_curve != NULL_TAG) masters.push_back(segment.master_curve);
    });
    return HandOut(masters, curves);
}

int TTG_ask_output_curves(const TTG_client_data_t* client, tag_t** curves) {
    std::vector<tag_t> outputs;
    ForEachSegment(client, [&](const TTG_segment_t& segment) {
        for (int i = 0; segment.output_curves != nullptr && i < segment.num_output_curves; ++i)
            outputs.push_back(segment.output_curves[i]);
    });
    // When no segment lists an output curve, the masters stand in for them. The fallback covers
    // the whole record: if a single segment has outputs, segments without any contribute nothing.
    if (outputs.empty()) return TTG_ask_master_curves(client, curves);
    return HandOut(outputs, curves);
}

// Joined curves belong to a character and not to a segment, so this walks the characters directly
// instead of using ForEachSegment.
int TTG_ask_joined_curves(const TTG_client_data_t* client, tag_t** curves) {
    std::vector<tag_t> joined;
    if (HasCharacters(client))
        for (int c = 0; c < client->num_characters; ++c) {
            const TTG_character_t& character = client->characters[c];
            for (int i = 0; character.joined_curves != nullptr && i < character.num_joined_curves; ++i)
                joined.push_back(character.joined_curves[i]);
        }
    return HandOut(joined, curves);
}

// Tags are gathered and the fields cleared first, and the curves are deleted in one series
// afterwards, so the record no longer names a curve by the time its deletion is logged. Output
// lists that hold other curves are left alone.
void TTG_delete_master_curves(TTG_client_data_t* client) {
    std::vector<tag_t> masters;
    ForEachSegment(client, [&](TTG_segment_t& segment) {
        if (segment.master_curve == NULL_TAG) return;
        masters.push_back(segment.master_curve);
        // A list that holds only the master would name a deleted curve.
        if (OutputIsOnlyMaster(segment)) ClearOutputs(segment);
        segment.master_curve = NULL_TAG;
    });
    DeleteCurves(masters);
}

// Where the only output is the master itself, the master goes too and its field is cleared, since
// it would otherwise name a deleted curve. Where the outputs are separate curves, they are deleted
// and the master stays.
void TTG_delete_output_curves(TTG_client_data_t* client) {
    std::vector<tag_t> doomed;
    ForEachSegment(client, [&](TTG_segment_t& segment) {
        if (OutputIsOnlyMaster(segment)) {
            doomed.push_back(segment.master_curve);
            segment.master_curve = NULL_TAG;
        } else {
            for (int i = 0; segment.output_curves != nullptr && i < segment.num_output_curves; ++i)
                doomed.push_back(segment.output_curves[i]);
        }
        // Clearing comes after the tags have been copied to doomed, because it frees the array
        // they were read from.
        ClearOutputs(segment);
    });
    DeleteCurves(doomed);
}

// Deletes the curves and frees the array that listed them, leaving the character with a null list
// and a count of 0, so a second call finds nothing to delete.
void TTG_delete_character_joined_curves(TTG_character_t* character) {
    if (character == nullptr) return;
    std::vector<tag_t> joined;
    for (int i = 0; character->joined_curves != nullptr && i < character->num_joined_curves; ++i)
        joined.push_back(character->joined_curves[i]);
    DeleteCurves(joined);
    SM_free(character->joined_curves);
    character->joined_curves = nullptr;
    character->num_joined_curves = 0;
}

// Works on the masters only; output and joined curves keep their status. Null tags are dropped,
// and a record without masters returns before the context is asked for.
void TTG_blank_curves(const TTG_client_data_t* client, bool blank) {
    std::vector<tag_t> masters;
    ForEachSegment(client, [&](const TTG_segment_t& segment) {
        if (segment.master_curve != NULL_TAG) masters.push_back(segment.master_curve);
    });
    if (masters.empty()) return;
    const bool inContext = CONTEXT_ask_in_context();
    const tag_t workOccurrence = inContext ? CONTEXT_ask_work_occ() : NULL_TAG;
    // A curve whose status cannot be written does not stop the others; the first
    // refusal is reported once those that took it are shown as they now are.
    std::vector<tag_t> written;
    int failure = 0;
    tag_t failed = NULL_TAG;
    for (tag_t curve : masters) {
        // In a context the status is written to the curve's occurrence under the work occurrence.
        // A curve without an occurrence there is written directly. The loop variable is a copy, so
        // from here on written and failed hold the tag that was really used.
        if (inContext && workOccurrence != NULL_TAG) {
            const tag_t occurrence = OCC_find_occurrence(workOccurrence, curve);
            if (occurrence != NULL_TAG) curve = occurrence;
        }
        if (const int status = ES_write_blank_status(curve, blank); status != 0) {
            if (failure == 0) {
                failure = status;
                failed = curve;
            }
            continue;
        }
        written.push_back(curve);
    }
    // Only the curves whose status was written are regenerated, and this happens before the raise
    // so that the display matches the part even when some curve was refused.
    if (!written.empty()) DSS_REGEN_regen_objs_in_views(static_cast<int>(written.size()), written.data());
    if (failure != 0)
        ERROR_raise(__FILE__, __LINE__, failure, "The blank status of curve %u cannot be written.", failed);
}

// Forgets the characters without freeing them. A record that still owns its arrays has to go
// through TTG_free_segments first, or they are lost.
void TTG_reset_client(TTG_client_data_t* client) {
    if (client == nullptr) return;
    client->num_characters = 0;
    client->characters = nullptr;
    client->font_height = 0.0;
    client->string_length = 0.0;
}

// Frees the memory of the record from the inside out, since each array is reached through the one
// that holds it. The curves themselves stay in the part; delete them beforehand if they should go,
// because their tags are gone afterwards. Font height and string length are not touched.
void TTG_free_segments(TTG_client_data_t* client) {
    if (client == nullptr) return;
    if (client->characters != nullptr) {
        for (int c = 0; c < client->num_characters; ++c) {
            TTG_character_t& character = client->characters[c];
            for (int s = 0; character.segments != nullptr && s < character.num_segments; ++s) {
                TTG_segment_t* segment = character.segments[s];
                if (segment == nullptr) continue;
                SM_free(segment->data);
                // The alias test reads the segment, so it has to run before the segment itself is
                // freed.
                if (!OutputsAliasMaster(*segment)) SM_free(segment->output_curves);
                SM_free(segment);
            }
            SM_free(character.segments);
            SM_free(character.joined_curves);
        }
        SM_free(client->characters);
    }
    client->characters = nullptr;
    client->num_characters = 0;
}

// Count must be the length of the array. Each entry's script list and name are freed before the
// entry, and the array of pointers last.
void TTG_free_system_fonts(int count, TTG_choose_font_t** fonts) {
    if (fonts == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (fonts[i] == nullptr) continue;
        SM_free(fonts[i]->scripts);
        SM_free(fonts[i]->font_name);
        SM_free(fonts[i]);
    }
    SM_free(fonts);
}

// Each name is a fresh copy, so the caller may change it and releases the set with
// TTG_free_MS_script_names.
void TTG_get_MS_script_names(char* names[TTG_SCRIPT_COUNT]) {
    for (int i = 0; i < TTG_SCRIPT_COUNT; ++i) names[i] = SM_string_copy(kScriptNames[i]);
}

void TTG_free_MS_script_names(char* names[TTG_SCRIPT_COUNT]) {
    for (int i = 0; i < TTG_SCRIPT_COUNT; ++i) {
        SM_free(names[i]);
        // Resetting the entry leaves no dangling name; the array of pointers itself remains the
        // caller's.
        names[i] = nullptr;
    }
}

// Joins within one character at a time, so curves of neighbouring characters are never merged.
// Only listed output curves take part; unlike TTG_ask_output_curves, there is no fallback to the
// masters.
void TTG_join_curves(TTG_client_data_t* client, const double tolerances[2]) {
    if (!HasCharacters(client)) return;
    for (int c = 0; c < client->num_characters; ++c) {
        TTG_character_t& character = client->characters[c];
        if (character.num_segments <= 0 || character.segments == nullptr) continue;
        std::vector<tag_t> outputs;
        for (int s = 0; s < character.num_segments; ++s) {
            const TTG_segment_t* segment = character.segments[s];
            for (int i = 0; segment != nullptr && segment->output_curves != nullptr && i < segment->num_output_curves;
                 ++i)
                if (segment->output_curves[i] != NULL_TAG) outputs.push_back(segment->output_curves[i]);
        }
        // A join replaces the curves of an earlier one, which would otherwise
        // stay in the part with no record holding them.
        TTG_delete_character_joined_curves(&character);
        // The earlier join has already been removed here, so a character without outputs ends with
        // no joined curves.
        if (outputs.empty()) continue;
        int count = 0;
        tag_t* joined = nullptr;
        const int status = CRV_JOIN_auto_v17_join_cvs(static_cast<int>(outputs.size()), outputs.data(), 2, tolerances,
                                                      &count, &joined);
        // On failure this character has already lost its earlier joined curves and holds an empty
        // list, while the characters before it keep their new ones.
        if (status != 0)
            ERROR_raise(__FILE__, __LINE__, TTG_ERR_JOIN_FAILED, "Joining the curves of character %d failed (%d).", c,
                        status);
        // The character takes over the returned array, which TTG_free_segments or the next join
        // releases.
        character.num_joined_curves = count;
        character.joined_curves = joined;
    }
}

// Returns the number of loops. The curves come as one flat list and loop_sizes tells how to cut
// it, so a loop begins after the sum of the sizes before it. Five one-curve segments with contour
// starts at the first and the fourth give sizes 3 and 2. Both arrays are the caller's to free.
int TTG_find_loops(const TTG_character_t* character, int** loop_sizes, tag_t** curves) {
    *loop_sizes = nullptr;
    *curves = nullptr;
    if (character == nullptr) return 0;
    std::vector<int> sizes;
    std::vector<tag_t> loopCurves;
    if (character->num_joined_curves > 0 && character->joined_curves != nullptr) {
        for (int i = 0; i < character->num_joined_curves; ++i) {
            // Each joined curve counts as a loop of its own, so three joined curves give sizes 1,
            // 1, 1.
            sizes.push_back(1);
            loopCurves.push_back(character->joined_curves[i]);
        }
    } else {
        for (int s = 0; character->segments != nullptr && s < character->num_segments; ++s) {
            const TTG_segment_t* segment = character->segments[s];
            if (segment == nullptr) continue;
            // A segment of type 1 opens a loop; so does the first one when its
            // type says otherwise, which leaves no loop to add to.
            const bool opens = segment->data != nullptr && segment->data->point_types[0] == TTG_POINT_CONTOUR_START;
            if (opens || sizes.empty()) sizes.push_back(0);
            for (int i = 0; segment->output_curves != nullptr && i < segment->num_output_curves; ++i)
                loopCurves.push_back(segment->output_curves[i]);
            sizes.back() += segment->num_output_curves;
        }
    }
    if (!sizes.empty()) {
        *loop_sizes = static_cast<int*>(SM_alloc(sizes.size() * sizeof(int)));
        std::memcpy(*loop_sizes, sizes.data(), sizes.size() * sizeof(int));
    }
    // The count from HandOut is the number of curves and is dropped on purpose, since the function
    // answers the number of loops.
    HandOut(loopCurves, curves);
    return static_cast<int>(sizes.size());
}

// Succeeds only when exactly one rule of the section yields an evaluator, which then passes to the
// caller. Rules that yield none are not counted, so two rules with one evaluator between them are
// accepted.
void TTG_create_curve_from_section(tag_t section, CALC_CURVE_struct_s** curve) {
    *curve = nullptr;
    Orvo::SC_section* record = Orvo::OM::TagToPointer<Orvo::SC_section>(section);
    std::vector<CALC_CURVE_struct_s*> evaluators;
    for (int rule = 0; rule < SC_section_ask_rule_count(record); ++rule) {
        CALC_CURVE_struct_s* evaluator = evcrvu(SC_section_ask_rule_curve(record, rule));
        if (evaluator != nullptr) evaluators.push_back(evaluator);
    }
    if (evaluators.size() == 1) {
        *curve = evaluators.front();
        return;
    }
    // The evaluators are released before either error is raised, as nothing else holds them.
    for (CALC_CURVE_struct_s* evaluator : evaluators) evcrvf(evaluator);
    if (evaluators.empty()) ERROR_raise(__FILE__, __LINE__, TTG_ERR_SECTION_NO_CURVE, "The section has no curve.");
    ERROR_raise(__FILE__, __LINE__, TTG_ERR_SECTION_CURVES, "The section has more than one curve.");
}

// Converts both ways without clamping. On a range from 2 to 6, the fraction 0.25 becomes parameter
// 3, and with normalise set parameter 3 becomes 0.25. Values outside the range give results
// outside it too.
double TTG_get_adjusted_parameter(const CALC_CURVE_struct_s* curve, double value, bool normalise) {
    double range[2];
    evcrvp(curve, range);
    const double span = range[1] - range[0];
    if (!normalise) return range[0] + value * span;
    // A range without length has one parameter, whose normalised value is 0.
    if (std::fabs(span) <= Orvo::Numera::kTinyLength) return 0.0;
    return (value - range[0]) / span;
}

void TTG_init_update_data(TTG_update_data_t* data) {
    *data = TTG_update_data_t{};
    // The default size drives both dimensions: a size of 5 gives a height of 5 and a length of 10.
    const double size = ACOM_ask_real(Orvo::Numera::Acom::kDefaultSizeReal);
    data->num_faces = 0;
    data->faces = nullptr;
    data->base_curve = nullptr;
    data->anchor_type = 4;
    data->anchor_parameter = 0.5;
    double origin[3];
    WCS_ask_origin(origin);
    data->origin = {origin[0], origin[1], origin[2]};
    WCS_ask_matrix(&data->orientation);
    data->length = 2.0 * size;
    data->height = size;
    data->shear_angle = 0.0;
    data->offset = 0.0;
    data->allow_length_change = 1;
    // The tolerances are copied at this moment, so a later change to srfc1 does not reach data
    // already initialised.
    data->distance_tolerance = srfc1.distance_tolerance;
    data->angle_tolerance = srfc1.angular_tolerance;
    data->algorithm_version = TTG_get_latest_algorithm_version();
}

// Answers 1 in the older build and 2 otherwise; TTG_init_update_data stamps new data with it.
int TTG_get_latest_algorithm_version() {
    return FIGUR_is_older_build() ? kOlderBuildAlgorithmVersion : kLatestAlgorithmVersion;
}

void TTG_ask_untransformed_points(const TTG_segment_t* segment, Orvo::Math::Point3* start, Orvo::Math::Point3* mid1,
                                  Orvo::Math::Point3* mid2, Orvo::Math::Point3* end) {
    *start = *mid1 = *mid2 = *end = Orvo::Math::Point3{};
    // The four outputs were reset above, so a segment without data answers default points and not
    // stale ones.
    if (segment == nullptr || segment->data == nullptr) return;
    *start = segment->data->start;
    *mid1 = segment->data->mid1;
    *mid2 = segment->data->mid2;
    *end = segment->data->end;
}

void TTG_set_untransformed_points(TTG_segment_t* segment, const Orvo::Math::Point3* start,
                                  const Orvo::Math::Point3* mid1, const Orvo::Math::Point3* mid2,
                                  const Orvo::Math::Point3* end) {
    if (segment == nullptr) return;
    // The data block is made on first use and cleared before the points go in, so the point types
    // start from their defaults.
    if (segment->data == nullptr) {
        segment->data = static_cast<TTG_segment_data_t*>(SM_alloc_persistent(sizeof(TTG_segment_data_t)));
        *segment->data = TTG_segment_data_t{};
    }
    segment->data->start = *start;
    segment->data->mid1 = *mid1;
    segment->data->mid2 = *mid2;
    segment->data->end = *end;
}

// Without data the types array is left as it was, unlike the points query, so the caller should
// fill it beforehand.
void TTG_ask_untransformed_point_types(const TTG_segment_t* segment, int types[4]) {
    if (segment == nullptr || segment->data == nullptr) return;
    for (int i = 0; i < 4; ++i) types[i] = segment->data->point_types[i];
}

void TTG_set_untransformed_point_types(TTG_segment_t* segment, const int types[4]) {
    // No data block is made here, so types set before TTG_set_untransformed_points has run on a
    // new segment are dropped.
    if (segment == nullptr || segment->data == nullptr) return;
    for (int i = 0; i < 4; ++i) segment->data->point_types[i] = types[i];
}
