// The automatic join of curve entities into chains, each chain one B-curve.
#include "solidshape/crv_join.h"

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "numera/vector.h"

namespace {

// The only join this host offers: every chain becomes one B-curve.
constexpr int kAutoJoinOption = 2;

// One input curve: its B-curve record, which FreePieces must release, and the points at the two
// ends of its parameter range.
struct Piece {
    BCURVE_DATA* curve = nullptr;
    Orvo::Math::Point3 start{}, end{};
};

// A place in a chain: an index into the pieces, and whether the chain runs through that piece from
// its end to its start.
struct ChainLink {
    int piece;
    bool reversed;
};

// Piece has no destructor and copies of it share one record, so the records are released here,
// once, and the vector is emptied.
void FreePieces(std::vector<Piece>& pieces) {
    for (Piece& piece : pieces) ev0952(piece.curve);
    pieces.clear();
}

// The B-curve record and the end points of each curve; false when a tag is no curve.
bool ReadPieces(int count, const tag_t* curves, std::vector<Piece>& pieces) {
    for (int i = 0; i < count; ++i) {
        CALC_CURVE_struct_s* evaluator = evcrvu(curves[i]);
        // On a failure the pieces already read stay in the vector; the caller has to free them.
        if (evaluator == nullptr) return false;
        EVC_scoped_curve owned(evaluator);
        Piece piece;
        int status = 0;
        piece.curve = em0960(evaluator, 1, &status);
        if (piece.curve == nullptr) return false;
        double range[2], at[3];
        evcrvp(evaluator, range);
        evcrve(evaluator, 0, range[0], at);
        piece.start = {at[0], at[1], at[2]};
        evcrve(evaluator, 0, range[1], at);
        piece.end = {at[0], at[1], at[2]};
        pieces.push_back(piece);
    }
    return true;
}

// The open end of a link at the back or front of a chain. A reversed link at the back gives true
// != true, which is false, so its open end is the piece's start.
Orvo::Math::Point3 FreeEnd(const std::vector<Piece>& pieces, const ChainLink& link, bool atChainEnd) {
    const Piece& piece = pieces[link.piece];
    // The chain's end is the piece's end unless the piece runs reversed.
    return (atChainEnd != link.reversed) ? piece.end : piece.start;
}

// Grows chains from the first unused piece, at its end and then at its start.
std::vector<std::vector<ChainLink>> Chains(const std::vector<Piece>& pieces, double tolerance) {
    std::vector<bool> used(pieces.size(), false);
    std::vector<std::vector<ChainLink>> chains;
    // Distances are compared squared and inclusively, so a tolerance of 0 still joins ends that
    // coincide exactly.
    const double tolerance2 = tolerance * tolerance;
    for (std::size_t first = 0; first < pieces.size(); ++first) {
        if (used[first]) continue;
        used[first] = true;
        // The first piece is never reversed, so its direction sets the direction of the whole
        // chain.
        std::vector<ChainLink> chain{{static_cast<int>(first), false}};
        // With pieces 0 to 1, 2 to 1 and -1 to 0 on a line, the end pass appends the second
        // reversed and reaches 2; the start pass then puts the third in front, and the chain runs
        // from -1 to 2.
        for (bool atEnd : {true, false}) {
            for (bool grew = true; grew;) {
                grew = false;
                const Orvo::Math::Point3 free = FreeEnd(pieces, atEnd ? chain.back() : chain.front(), atEnd);
                // A closed chain grows no further.
                const Orvo::Math::Point3 head = FreeEnd(pieces, chain.front(), false);
                const Orvo::Math::Point3 tail = FreeEnd(pieces, chain.back(), true);
                if (chain.size() > 1 && Orvo::Math::Distance2(head.data(), tail.data()) <= tolerance2) break;
                // The lowest unused index that touches is taken, then the scan starts again from
                // the new free end. Where several pieces meet in one point, the input order
                // therefore decides which one continues the chain.
                for (std::size_t i = 0; i < pieces.size() && !grew; ++i) {
                    if (used[i]) continue;
                    // The end of a piece that meets the chain when it runs forward: its start when
                    // growing at the back, its end when growing at the front. A match on the other
                    // end means the piece has to be reversed.
                    const Orvo::Math::Point3& touching = atEnd ? pieces[i].start : pieces[i].end;
                    const Orvo::Math::Point3& other = atEnd ? pieces[i].end : pieces[i].start;
                    bool reversed;
                    if (Orvo::Math::Distance2(free.data(), touching.data()) <= tolerance2)
                        reversed = false;
                    else if (Orvo::Math::Distance2(free.data(), other.data()) <= tolerance2)
                        reversed = true;
                    else
                        continue;
                    used[i] = true;
                    grew = true;
                    const ChainLink link{static_cast<int>(i), reversed};
                    if (atEnd)
                        chain.push_back(link);
                    else
                        chain.insert(chain.begin(), link);
                }
            }
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Takes back the curves of earlier chains when a later chain fails.
void DeleteCurves(const std::vector<tag_t>& made) {
    for (tag_t curve : made) {
        RM_set_sleep_state(curve, true);
        UPDATE_log_entity_to_delete(curve);
    }
}

}  // namespace

// All or nothing: either every chain yields one curve entity, or the ones already made are
// withdrawn and the outputs stay 0 and null. A curve that touches no other is a chain of one and
// still yields a new entity.
int CRV_JOIN_auto_v17_join_cvs(int count, const tag_t* curves, int option, const double tolerances[2], int* num_joined,
                               tag_t** joined) {
    if (num_joined != nullptr) *num_joined = 0;
    if (joined != nullptr) *joined = nullptr;
    if (count <= 0 || curves == nullptr || tolerances == nullptr || num_joined == nullptr || joined == nullptr ||
        option != kAutoJoinOption || !std::isfinite(tolerances[0]) || tolerances[0] < 0.0)
        return CRV_JOIN_ERR_BAD_INPUT;

    std::vector<Piece> pieces;
    if (!ReadPieces(count, curves, pieces)) {
        FreePieces(pieces);
        return CRV_JOIN_ERR_NO_CURVE;
    }
    std::vector<tag_t> made;
    int status = 0;
    for (const std::vector<ChainLink>& chain : Chains(pieces, tolerances[0])) {
        std::vector<BCURVE_DATA*> records;
        for (const ChainLink& link : chain) {
            // Each link works on a copy, so reversing it leaves the record held by the piece as it
            // was read.
            BCURVE_DATA* record = BCEV_copy_bcurve_data(pieces[link.piece].curve);
            if (record != nullptr && link.reversed) em0919(record);
            records.push_back(record);
        }
        int joinStatus = 0;
        BCURVE_DATA* whole = nullptr;
        bool complete = true;
        // A failed copy sits in the list as null. The join is then skipped, whole stays null, and
        // the chain ends as a join error after its other copies are freed.
        for (BCURVE_DATA* record : records) complete = complete && record != nullptr;
        if (complete)
            whole = BSRF_join_bcs(static_cast<int>(records.size()), records.data(), 0, 0, tolerances[0], 0.0, nullptr,
                                  0, &joinStatus);
        for (BCURVE_DATA* record : records) ev0952(record);
        if (whole == nullptr) {
            status = CRV_JOIN_ERR_JOIN;
            break;
        }
        tag_t entity = NULL_TAG;
        const int made_status = k0990c(whole, &entity);
        // The joined record is freed whether or not the entity was created, so it goes before the
        // status test.
        ev0952(whole);
        if (made_status != 0 || entity == NULL_TAG) {
            status = CRV_JOIN_ERR_CREATION;
            break;
        }
        made.push_back(entity);
    }
    // Reached by success and failure alike, since the loop leaves by break and not by return.
    FreePieces(pieces);
    if (status != 0) {
        DeleteCurves(made);
        return status;
    }
    *joined = static_cast<tag_t*>(SM_alloc(made.size() * sizeof(tag_t)));
    for (std::size_t i = 0; i < made.size(); ++i) (*joined)[i] = made[i];
    *num_joined = static_cast<int>(made.size());
    return 0;
}
