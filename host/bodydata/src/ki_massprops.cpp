// Mass properties through the kernel interface: the requests of KI_masspr over
// the kernel's measures of edges and faces, answered as a list of reals.
#include <cmath>
#include <vector>

#include "bodydata/ki.h"
#include "ki_internal.h"
#include "tvkernel/massprops.h"
#include "tvkernel/tvkernel.h"

using Orvo::BodyData::KiResult;

namespace {

bool IsKnownRequest(int code) { return code == KI_MASS_amount || code == KI_MASS_mass || code == KI_MASS_periphery; }

// The class all the entities share (edge or face); TK_CLASS_null when one is
// neither, is not live, or differs from the others.
TK_CLASS_t CommonClass(int n, const int* entities) {
    TK_CLASS_t common = TK_CLASS_null;
    for (int i = 0; i < n; ++i) {
        TK_CLASS_t cls = TK_CLASS_null;
        if (TK_ENTITY_ask_class(entities[i], &cls) != TK_ERROR_no_errors ||
            (cls != TK_CLASS_edge && cls != TK_CLASS_face) || (i > 0 && cls != common))
            return TK_CLASS_null;
        common = cls;
    }
    return common;
}

}  // namespace

int KI_masspr(int n_entities, const int* entities, int n_codes, const int* codes, double accuracy, int* list) {
    if (list) *list = 0;
    if (n_entities < 1 || !entities || n_codes < 1 || !codes || !list || std::isnan(accuracy))
        return KiResult("KI_masspr", KI_ERROR_bad_argument);
    for (int i = 0; i < n_codes; ++i)
        if (!IsKnownRequest(codes[i])) return KiResult("KI_masspr", KI_ERROR_bad_argument);
    const TK_CLASS_t cls = CommonClass(n_entities, entities);
    if (cls == TK_CLASS_null) return KiResult("KI_masspr", KI_ERROR_wrong_entity);
    // Edges measure their length, faces their area; the boundaries of faces are
    // the lengths of each face's edges (an edge two faces share counts for both).
    double amount = 0.0, periphery = 0.0;
    const TK_ERROR_t measured = cls == TK_CLASS_edge ? TK_TOPOL_ask_length(n_entities, entities, &amount)
                                                     : TK_TOPOL_ask_area(n_entities, entities, accuracy, &amount);
    if (measured != TK_ERROR_no_errors) return KiResult("KI_masspr", KI_ERROR_no_geometry);
    for (int i = 0; cls == TK_CLASS_face && i < n_entities; ++i) {
        double boundary = 0.0;
        if (TK_TOPOL_ask_length(1, entities + i, &boundary) != TK_ERROR_no_errors)
            return KiResult("KI_masspr", KI_ERROR_no_geometry);
        periphery += boundary;
    }
    std::vector<std::vector<double>> items;
    for (int i = 0; i < n_codes; ++i) {
        switch (codes[i]) {
        case KI_MASS_amount: items.push_back({amount}); break;
        case KI_MASS_mass: items.push_back({amount}); break;
        default: items.push_back({periphery}); break;
        }
    }
    *list = Orvo::BodyData::NewRealList(std::move(items));
    return KiResult("KI_masspr", KI_ERROR_none);
}

int KI_gtrlli(int list, int item, int index, double* value) {
    if (value) *value = 0.0;
    const std::vector<std::vector<double>>* items = Orvo::BodyData::RealList(list);
    if (!items) return KiResult("KI_gtrlli", KI_ERROR_bad_list);
    if (!value) return KiResult("KI_gtrlli", KI_ERROR_bad_argument);
    if (item < 1 || static_cast<std::size_t>(item) > items->size() || index < 1 ||
        static_cast<std::size_t>(index) > (*items)[static_cast<std::size_t>(item - 1)].size())
        return KiResult("KI_gtrlli", KI_ERROR_bad_list);
    *value = (*items)[static_cast<std::size_t>(item - 1)][static_cast<std::size_t>(index - 1)];
    return KiResult("KI_gtrlli", KI_ERROR_none);
}
