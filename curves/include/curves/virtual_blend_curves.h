// Virtual blend curves: the virtual sharp edge of a blend face (the edge its two
// construction faces would form without the blend) and the virtual centerline,
// as associative curves whose only parent is the blend face.
//
// The definition classes are described with the terminal objects
// (curves/WireFrame_VirtualBlendEdgeParms.h); their evaluation reads the blend
// classification of the text family, which defines these functions.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo::WireFrame {

// Creates a virtual sharp edge of the blend face in the part and hands it to the
// update with the option (the tolerance is not used). 0 and the curve's tag; a
// null face answers 3190140; a face without a live kernel face or that is no
// blend 3190139; a virtual-blend error of the first evaluation (3190133 to
// 3190149) is answered as its code with nothing left in the part. Any other
// error travels on.
int CreateVirtualBlendCurve(tag_t part, SO_update_option_t option, tag_t face, double tolerance, tag_t* curve);

// Whether the tag (the prototype of an occurrence) is a line, arc, conic or
// B-curve whose definition is exactly a virtual sharp edge.
bool CurveIsVirtualBlendCurve(tag_t tag);

// The blend face of a virtual sharp edge (mapped into the occurrence when one
// was involved); 0 for anything else.
tag_t VirtualBlendCurveAskBlendFace(tag_t curve);

// The same for a virtual centerline: its kernel face is not tested for
// validity, and the codes 4010002 to 4010008 of its first evaluation (an
// offset face that cannot be made) are answered as codes too.
int CreateVirtualCenterlineCurve(tag_t part, SO_update_option_t option, tag_t face, double tolerance, tag_t* curve);
// Whether the tag is a curve whose definition is exactly a virtual centerline.
bool CurveIsVirtualCenterlineCurve(tag_t tag);
// The blend face of a virtual centerline, mapped with OCC_map_object into the
// tag passed; 0 for anything else.
tag_t VirtualCenterlineCurveAskBlendFace(tag_t curve);

}  // namespace Orvo::WireFrame
