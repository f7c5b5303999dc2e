// What the transfer hooks of sketch geometry (points and curves) share: a local
// copy of a sketch takes the geometry's sketch along, and a copy that belongs to
// no sketch keeps none of the sketcher's vertices.
#pragma once

#include "bedrock/om.h"

struct OM_xfer_data_s;

// Within a sketch-local copy (Orvo::Sketch::IsXferLocalCopy) the sketch becomes
// a dependent of the transfer (XFER_prepare_dependent); otherwise, or for no
// sketch (0), nothing happens.
void SKETCH_XFER_prepare_sketch(tag_t sketch, OM_xfer_data_s* transfer);
// When no sketch coordinate system is associated with the geometry
// (CS2_ask_assoc_cs), removes every sketcher vertex associated with it.
void SKETCH_XFER_drop_vertices_outside_sketch(tag_t geometry);
