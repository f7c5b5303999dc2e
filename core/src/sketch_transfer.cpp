// Transfer steps shared by the sketch geometry of the families.
#include "core/sketch_transfer.h"

#include "bedrock/memory.h"
#include "docu/xfer.h"
#include "planar/sketch.h"
#include "planar/sketch_patterns.h"

// Does nothing for a null sketch or outside a local copy transfer.
void SKETCH_XFER_prepare_sketch(tag_t sketch, OM_xfer_data_s* transfer) {
    if (sketch == NULL_TAG || !Orvo::Sketch::IsXferLocalCopy()) return;
    XFER_prepare_dependent(sketch, transfer);
}

// The vertex list is fetched whole before the first removal and freed here. Geometry that belongs
// to a sketch returns early and keeps its vertices.
void SKETCH_XFER_drop_vertices_outside_sketch(tag_t geometry) {
    if (CS2_ask_assoc_cs(geometry) != NULL_TAG) return;
    int count = 0;
    tag_t* vertices = nullptr;
    CS2_ask_assoc_vertex(geometry, &count, &vertices);
    for (int i = 0; i < count; ++i) CS2_remove_vertex(vertices[i]);
    SM_free(vertices);
}
