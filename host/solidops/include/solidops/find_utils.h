// Face queries of the direct-modelling tools.
#pragma once

namespace Orvo::ModlDirect::FindUtils {

// Whether the kernel face is a blend: the kernel keeps a record of the faces it
// was built on (TK_FACE_find_blend_unders answers at least one group). False for
// 0, a dead tag and any other face.
bool IsBlend(int kernelFace);

}  // namespace Orvo::ModlDirect::FindUtils
