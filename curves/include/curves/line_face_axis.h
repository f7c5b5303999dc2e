// Face-axis lines ("Centerline"): smart lines on the axis of a cylindrical, conical,
// toroidal or revolved face. LineFaceAxisParms spans the face along the axis and
// lengthens the segment by a tenth at each end, carried through an assembly-context
// transform when the face lies in another part; LineFaceAxisNoExtensionParms gives
// the bare segment in the face part's coordinates.
//
// Failures: 1520028 when the face's kernel entity is not alive or its surface is
// of another class; 1520038 when the no-extension creator is given anything but a
// solid face, or a faceted face while no facet creator is registered.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

// Faces of the line's own part only: a face outside the work context raises
// 1520038 (no assembly-context transform is made). With the load flag false the
// definition may update without the face's part loaded
// (SO_parms::SetIpParentCMLoadRequired): an interpart update does not ask for it.
tag_t LINE_create_face_axis(tag_t part, SO_update_option_t option, tag_t face, bool loadRequired);
tag_t LINE_create_face_axis_no_extension(tag_t part, SO_update_option_t option, tag_t face);

// The creator of face-axis lines on faces of faceted bodies (a line of the part
// whose definition is a LineFaceAxisParms); a later call replaces it.
using LINE_facet_face_axis_creator_t = tag_t (*)(tag_t part);
void LINE_register_facet_face_axis_creator(LINE_facet_face_axis_creator_t creator);

// Whether the line (an occurrence: its prototype) is a smart line with a face-axis definition.
bool LINE_is_axis_line(tag_t tag);
// The face of an axis line (an occurrence: its prototype's), mapped into the
// line's context; 0 for any other line. A line whose face lies in another part
// (through an assembly-context transform) raises 1520038.
tag_t LINE_ask_face_axis(tag_t line);
// The face of an axis line and, when matrix is given, its transform's matrix
// (identity without one). An occurrence is reported and its prototype asked.
tag_t LINE_ask_prototype_face_axis(tag_t line, MTX4_s* matrix);

// The face's axis segment, from its extreme point along the axis to the one
// against it (ties broken by the surface's reference direction), each dropped
// onto the axis; in the lengths of `part`. When associative applications use
// the geometry interfaces (Geometry::UseInterfacesForSolidsInAssociativeApps),
// the segment is the one the face's interface from the topology factory gives
// (IFace::GetAxisPoints), taken from the face part's units into `part`'s. Every
// failure raises.
bool LineAskFaceAxisEndPoints(tag_t part, tag_t face, double start[3], double end[3]);
