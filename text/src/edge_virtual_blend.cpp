// The virtual sharp edge of a blend found from an edge: from the edge to its
// reference, to the face references that use it, to the first blend face that
// can carry a sharp edge.
#include "text/edge_virtual_blend.h"

#include "bedrock/om_cast.h"
#include "curves/virtual_blend_curves.h"
#include "docu/part.h"
#include "docusolid/mod_ui.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "text/blend_faces.h"
#include "timeline/cm_list.h"
#include "timeline/edge_refs.h"
#include "timeline/fref_face.h"

namespace Orvo::WireFrame {

namespace {

// A face on which a sharp edge can stand: a live kernel face that is a blend,
// of two construction surfaces, not riding on another blend.
bool CarriesASharpEdge(tag_t face) {
    if (face == NULL_TAG || ES_solid_ask_tavrid_tag(face) == 0) return false;
    bool isBlend = false;
    if (BlendFaces::IsCornerBlend(face, &isBlend) || !isBlend) return false;
    return !BlendFaces::IsCharacterBlend(face);
}

}  // namespace

tag_t EdgeFindVirtualBlendCurve(tag_t edge) {
    if (edge == NULL_TAG) return NULL_TAG;
    const auto* reference = OM::TagIfLoadedOfClass<EDGE_REFERENCE>(MOD_UI_ask_ref_of_disp_entity(edge));
    if (!reference || !EREF_is_eref_used(OM_ask_object_tag(reference))) return NULL_TAG;
    const CM_LIST_t users = reference->GetUsedbyFrefList();
    for (CM_LIST_node_p_t node = CM_LIST_ask_list_head(&users); node; node = CM_LIST_ask_next_generic_node(node)) {
        const tag_t face = FREF_ask_zw_eid(CM_LIST_ask_cm_node_object(node));
        if (!CarriesASharpEdge(face)) continue;
        tag_t curve = NULL_TAG;
        CreateVirtualBlendCurve(CONTEXT_ask_work_part(), SO_update_within_modeling, face, TOLER_ask_distance_tol(),
                                &curve);
        return curve;
    }
    return NULL_TAG;
}

}  // namespace Orvo::WireFrame
