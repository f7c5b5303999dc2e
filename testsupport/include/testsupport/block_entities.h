// A kernel block of the part as entities, for tests of faces and their
// collections: the block from the origin to size mm in X, Y and Z (the kernel in
// metres), its faces at x = 0, x = size and y = 0, and one of its edges.
#pragma once

#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"

namespace testsupport {

struct BlockEntities {
    int body = 0;
    tag_t x0 = NULL_TAG, xSize = NULL_TAG, y0 = NULL_TAG, edge = NULL_TAG;
};

inline BlockEntities BlockEntitiesMm(tag_t part, double size_mm) {
    BlockEntities block;
    block.body = SolidBlockMm(size_mm);
    PX_create_body_entities(part, block.body);
    // A face lies on a plane of the block when its box is flat there; the
    // box is in kernel metres.
    const double size = size_mm * 0.001, flat = size * 1e-4;
    for (int face : FacesOf(block.body)) {
        const TK_BOX_s box = BoxOf(face);
        if (box.coord[3] < flat) block.x0 = pxlook(face);
        if (box.coord[0] > size - flat) block.xSize = pxlook(face);
        if (box.coord[4] < flat) block.y0 = pxlook(face);
    }
    block.edge = pxlook(EdgesOf(block.body).front());
    return block;
}

}  // namespace testsupport
