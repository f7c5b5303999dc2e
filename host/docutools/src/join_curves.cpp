// The general join of evaluator curves into one B-curve.
#include "docutools/join_curves.h"

#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "numera/tol.h"

// Converts each curve of the header to a B-curve with em0960 and joins the pieces in entry order
// with BSRF_join_bcs. The pieces are temporary, except that a lone one is handed to the caller as
// the result. On refusal *joined stays null.
int join_general_bc(const JOIN_CURVES_HEADER* header, BCURVE_DATA** joined) {
    if (!joined) return RDEBUG_REFUSE(JOIN_CURVES_BAD_INPUT, __func__, "no output");
    *joined = nullptr;
    if (!header || header->count < 1 || !header->entries)
        return RDEBUG_REFUSE(JOIN_CURVES_BAD_INPUT, __func__, "no header or no curves");
    std::vector<BCURVE_DATA*> pieces;
    // Frees the pieces on each way out, including the refusals inside the loop, so no return needs
    // a cleanup of its own.
    struct Release {
        std::vector<BCURVE_DATA*>& pieces;
        ~Release() {
            for (BCURVE_DATA* p : pieces) ev0952(p);
        }
    } release{pieces};
    for (int i = 0; i < header->count; ++i) {
        const JOIN_CURVES_ENTRY* entry = header->entries[i];
        if (!entry || !entry->curve || entry->reversed != 0)
            return RDEBUG_REFUSE(JOIN_CURVES_BAD_INPUT, __func__, "entry %d missing, without curve or reversed", i);
        int status = 0;
        BCURVE_DATA* piece = em0960(entry->curve, 1, &status);
        if (!piece) return RDEBUG_REFUSE(JOIN_CURVES_NO_BCURVE, __func__, "curve %d has no B-curve form", i);
        pieces.push_back(piece);
    }
    // The degree asked for: raise the first piece to it when it is below; the
    // join raises the others to the highest order.
    const int order = std::max(header->degree + 1, pieces.front()->order);
    // Order is degree + 1: for an asked degree of 3 and a first piece of order 2, order is 4 and
    // the piece is raised by 2 degrees.
    if (order > pieces.front()->order) {
        BCURVE_DATA* raised = BCEV_elevate_degree(pieces.front(), order - pieces.front()->order);
        if (!raised) return RDEBUG_REFUSE(JOIN_CURVES_NO_BCURVE, __func__, "first piece not raised to order %d", order);
        ev0952(pieces.front());
        pieces.front() = raised;
    }
    if (pieces.size() == 1) {
        *joined = pieces.front();
        // Without the clear, Release would free the curve just handed out.
        pieces.clear();
        return JOIN_CURVES_DONE;
    }
    int status = 0;
    *joined = BSRF_join_bcs(static_cast<int>(pieces.size()), pieces.data(), 0, 0, EQ_ask_length_tolerance(), 0.0,
                            nullptr, 0, &status);
    if (!*joined) return RDEBUG_REFUSE(JOIN_CURVES_NOT_JOINED, __func__, "pieces not joined (status %d)", status);
    return JOIN_CURVES_DONE;
}
