// Extracted curves: a curve entity whose geometry is a copy of a parent (a line, arc,
// conic or B-curve entity, or an edge of a solid body), mapped by a transform that may
// also carry it from another part. The definition (Orvo::WireFrame::CurveExtractParms)
// keeps the parent, the transform, an edge tolerance and its flags: the stored
// reversal of an edge parent, the user's flip request, and whether a definition
// made the curve as its own copy of a parent.
//
// An update copies the parent's curve, reverses it when exactly one of the flip
// request and the edge's reversal holds, scales it from the parent's part units to
// the curve's, and maps it by the transform (each point as a column, divided by the
// transform's scale). While the interpart services say the link is not followed now
// the curve is rebuilt from its own geometry, moved by the transform's change only.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

struct CALC_CURVE_struct_s;

inline constexpr int CURVE_EXTRACT_ERR_NOT_A_CURVE = 1520004;     // "Tag %u (type %d) is not a curve type"
inline constexpr int CURVE_EXTRACT_ERR_CANNOT_EXTRACT = 1520022;  // "Cannot extract curve %u"

// Bits of the definition's dir_flags.
inline constexpr char CURVE_EXTRACT_EDGE_REVERSED = 1;
inline constexpr char CURVE_EXTRACT_FLIP = 2;
// The curve is a copy that a definition made for its own use (a constraint's copy
// of its geometry, an angle's copy of a line): no link, but a parent like any
// other that follows its source at every update while the source is in its part.
inline constexpr char CURVE_EXTRACT_OWNED = 4;

// A new extracted curve in the part (made as a placeholder that the first update
// fills), handed to the update with the option. `tolerance` whose magnitude is not
// above 1e-10 stands for the modelling distance tolerance.
tag_t CURVE_create_extract(tag_t part, SO_update_option_t option, tag_t parent, int type, int subtype, tag_t xform,
                           double tolerance);
// The same; with the load flag false the definition may update without the
// parent's part loaded (SO_parms::SetIpParentCMLoadRequired): an interpart update
// does not ask for it.
tag_t CURVE_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t parent, int type,
                                                   int subtype, tag_t xform, double tolerance, bool loadParent);
// The same, the new curve starting as a plain copy of the parent (a line, arc, conic
// or B-curve entity: 1520004 for another type, nothing made).
tag_t CURVE_create_extract_from_curve(tag_t part, SO_update_option_t option, tag_t parent, int type, int subtype,
                                      tag_t xform, double tolerance);
// Gives the curve a new parent and transform (and an extract definition first when
// it has none: algorithm word 31, the modelling distance tolerance) and hands it to
// the update with the option, delayed when asked. A former transform that is
// condemned is logged for deletion unless it is the new one.
void CURVE_extract_set_definition(tag_t curve, SO_update_option_t option, tag_t parent, tag_t xform, bool delay);
// Marks an extracted curve as the copy a definition made for its own use
// (CURVE_EXTRACT_OWNED); any other curve is left alone. The maker marks it as
// soon as it has made it.
void CURVE_extract_mark_owned(tag_t curve);
// Replaces the transform alone (no update is asked).
void CURVE_extract_set_xform(tag_t curve, tag_t xform);
// The occurrence of the parent in the assembly of an extracted curve's transform
// (XFORM_ask_occ_in_assembly; the parent itself for a transform with no assembly
// context); 0 for a curve without an extract definition or without a transform.
tag_t CURVE_extract_ask_occ_of_parent_curve(tag_t curve);
// For an extract definition: the former parent out, then the new parent set; any
// other curve answers 0 and is left alone.
void CURVE_extract_replace_parent(tag_t curve, tag_t parent, tag_t* oldParent);
// The evaluator extraction would copy for the curve from `parent` (the caller owns it
// and frees it with evcrvf), and in `reversed` whether the parent is an edge whose
// fin runs against its curve. Raises 1520022 when there is none.
CALC_CURVE_struct_s* CURVE_extract_curve_data(tag_t curve, tag_t parent, bool* reversed);

namespace Orvo::WireFrame {

// Told when extraction has made a new curve for an extracted curve: objects of other
// libraries that reference a curve implement it.
class INewCurveCreatedListener {
public:
    INewCurveCreatedListener() = default;
    virtual ~INewCurveCreatedListener() = default;
    virtual void OnNewCurveCreated(tag_t oldCurve, tag_t newCurve) = 0;
};

class NewCurveCreatedEvent {
public:
    // Tells every top object that references the old curve and listens, in the order
    // the references were made; nothing when a tag is 0 or both are the same.
    static void Notify(tag_t oldCurve, tag_t newCurve);
};

}  // namespace Orvo::WireFrame
