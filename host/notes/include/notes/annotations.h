// Annotations of drawings, as far as points ask them for positions: annotations
// with a text box, leaders and an origin record; dimensions with extension lines
// and arrows; drafting points; and the association state every annotation object
// keeps with the model. This host has no drafting application: tests make the
// objects and set their geometry here, and the objects keep exactly what was set
// (nothing is laid out or recomputed). They are saved with their part and their
// changes are undone with it; an edit logs the object changed so that points that
// follow it update.
//
// Geometry kept per object (model coordinates):
// - annotation: its text box, a corner C with a width vector W and a height
//   vector H; its sides run anticlockwise: side 0 from C to C + W, side 1 from
//   C + W to C + W + H, side 2 from C + W + H to C + H, side 3 from C + H to C.
//   An annotation has one block, block 1. Up to four leaders (1 to 4). Its base
//   frame bar is made of up to eight lines of the part (the annotation refers to
//   them; the lines themselves are the drafting application's).
// - leader: 2 to 8 vertices; line i (from 0) runs from vertex i to vertex i + 1.
// - dimension: an annotation with extension lines 0 and 1 (two end points each)
//   and arrows of sequence 1 and 2 (one position each), each present once set.
// - drafting point: six values, an anchor and an offset from it.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "docu/rm.h"

// Entity types of the annotation objects (each entered with subtype 0): notes
// (annotations with a text box), dimensions, leaders and drafting points. Like
// every part entity they may keep an orientation matrix (ES_set_matrix_of_entity,
// docu/es.h), the frame they are drawn in.
inline constexpr int ANN_ANNOTATION_TYPE = 25;
inline constexpr int ANN_DIMENSION_TYPE = 26;
inline constexpr int ANN_LEADER_TYPE = 158;
inline constexpr int ANN_DRAFTING_POINT_TYPE = 165;

// Refusals of the test side: a value that is not finite, an index out of range,
// a tag that is no object of the kind asked (nothing is made or changed).
inline constexpr int ANN_ERR_BAD_DATA = 2640010;
inline constexpr int ANN_ERR_WRONG_OBJECT = 2640011;

inline constexpr int ANN_LEADER_MAX_VERTICES = 8;
inline constexpr int ANN_MAX_LEADERS = 4;
inline constexpr int ANN_MAX_FRAME_BAR_LINES = 8;
inline constexpr int ANN_DIM_EXTENSION_LINES = 2;
inline constexpr int ANN_DIM_ARROWS = 2;

// The origin record of an annotation: the point the annotation is placed by and
// its flag (0: the point places the annotation).
struct ANN_origin_record_s {
    tag_t point;
    int flag;
};

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

// Base of the annotation objects: association with the model (validity 0 means
// associated; other codes are the drafting application's) and whether the object
// was retained after its model geometry went.
class ANN_BASE : public RM_displayable_entity {
public:
    static int& ThisClassId;
    static OM::AttributeId assocValidityAttId, retainedAttId;
    int m_assocValidity;
    OM::Logical m_retained;

protected:
    friend struct Docu::ClassAccess;
    ANN_BASE(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~ANN_BASE() override = default;
};

class ANNOT_annotation : public ANN_BASE {
public:
    static int& ThisClassId;
    static OM::AttributeId boxAttId, leadersAttId, originPointAttId, originFlagAttId, baseFrameBarAttId;
    double m_box[9];
    tag_t m_leaders[ANN_MAX_LEADERS];
    tag_t m_originPoint;
    int m_originFlag;
    tag_t m_baseFrameBar[ANN_MAX_FRAME_BAR_LINES];  // the lines of the base frame bar, then 0

    // The point at `t` along side `side` of block `block`; false (nothing
    // written) for a block or side the annotation does not have.
    virtual bool AskPoint(double t, int block, int side, double point[3]) const;
    // Whether any leader is attached.
    virtual bool HasLeaders() const;
    // The point at `t` along line `line` of leader `nth`; false (nothing written)
    // when that leader or line does not exist.
    virtual bool AskLeaderPoint(double t, int line, int nth, double point[3]) const;
    // The origin record; false when the annotation has none (no point set).
    virtual bool AskOriginRecord(ANN_origin_record_s* record) const;
    // The origin the annotation is placed at: the corner C of its text box.
    virtual void AskOrigin(double origin[3]) const;

protected:
    friend struct Docu::ClassAccess;
    ANNOT_annotation(int classId, void* omData) : ANN_BASE(classId, omData) {}
    ~ANNOT_annotation() override = default;
};

class LEADER : public ANN_BASE {
public:
    static int& ThisClassId;
    static OM::AttributeId verticesAttId, vertexCountAttId;
    double m_vertices[3 * ANN_LEADER_MAX_VERTICES];
    int m_vertexCount;

    // Start and end of line `line`; false (nothing written) when there is none.
    virtual bool AskLine(int line, double start[3], double end[3]) const;

protected:
    friend struct Docu::ClassAccess;
    LEADER(int classId, void* omData) : ANN_BASE(classId, omData) {}
    ~LEADER() override = default;
};

namespace Annot {

class BaseDimension : public ANNOT_annotation {
public:
    static int& ThisClassId;
    static OM::AttributeId extensionLinesAttId, extensionLinesSetAttId, arrowsAttId, arrowsSetAttId;
    double m_extensionLines[6 * ANN_DIM_EXTENSION_LINES];
    int m_extensionLinesSet;  // bit i: line i set
    double m_arrows[3 * ANN_DIM_ARROWS];
    int m_arrowsSet;  // bit s - 1: arrow of sequence s set

protected:
    friend struct Docu::ClassAccess;
    BaseDimension(int classId, void* omData) : ANNOT_annotation(classId, omData) {}
    ~BaseDimension() override = default;
};

namespace Dimension {
// The two ends of extension line `index` of a dimension; false (nothing written)
// for an object that is no dimension or a line that is not set.
bool DimAskExtensionLineEndPoints(tag_t dimension, int index, double start[3], double end[3]);
}  // namespace Dimension

namespace FrameBarUtils {
// Whether the entity is one of the lines of the base frame bar of some live
// annotation; false for 0 or any tag no annotation's frame bar names.
bool IsComponentOfBaseFrameBar(tag_t line);
}  // namespace FrameBarUtils

}  // namespace Annot

class ANN_DRFPT : public ANN_BASE {
public:
    static int& ThisClassId;
    static OM::AttributeId dataAttId;
    double m_data[6];

protected:
    friend struct Docu::ClassAccess;
    ANN_DRFPT(int classId, void* omData) : ANN_BASE(classId, omData) {}
    ~ANN_DRFPT() override = default;
};

}  // namespace Orvo

extern int ANN_BASEClassId;
extern int ANNOT_annotationClassId;
extern int LEADERClassId;
extern int Annot_BaseDimensionClassId;
extern int ANN_DRFPTClassId;

// ---- The drafting application's side (tests call them) ----
// Each refuses with ANN_ERR_BAD_DATA or ANN_ERR_WRONG_OBJECT, changing nothing.

tag_t ANNOT_create_annotation(tag_t part, const double corner[3], const double width[3], const double height[3]);
tag_t ANNOT_create_dimension(tag_t part, const double corner[3], const double width[3], const double height[3]);
void ANNOT_set_box(tag_t annotation, const double corner[3], const double width[3], const double height[3]);
// A leader of `count` (2 to ANN_LEADER_MAX_VERTICES) vertices, given as 3 * count values.
tag_t ANNOT_create_leader(tag_t part, int count, const double* vertices);
void ANNOT_set_leader_vertices(tag_t leader, int count, const double* vertices);
// Attaches a leader as leader `nth` (1 to ANN_MAX_LEADERS) of an annotation; 0 detaches.
void ANNOT_attach_leader(tag_t annotation, int nth, tag_t leader);
void ANNOT_set_extension_line(tag_t dimension, int index, const double start[3], const double end[3]);
void ANNOT_set_arrow(tag_t dimension, int sequence, const double position[3]);
void ANNOT_set_origin_record(tag_t annotation, tag_t point, int flag);
// Makes the `count` (0 to ANN_MAX_FRAME_BAR_LINES) entities the lines of the
// annotation's base frame bar, in place of those it had; each must be a
// displayable entity (ANN_ERR_WRONG_OBJECT).
void ANNOT_set_base_frame_bar(tag_t annotation, int count, const tag_t* lines);
tag_t ANN_DRFPT_create(tag_t part, const double anchor[3], const double offset[3]);
void ANN_DRFPT_set(tag_t drafting_point, const double anchor[3], const double offset[3]);
// Sets the association state of any annotation object.
void ANN_RETAIN_set_state(tag_t object, bool retained, int validity);

// ---- Queries the library makes ----

// Association validity of an annotation object; 0 for any other tag.
int ANN_RETAIN_ask_assoc_validity(tag_t object);
// Whether an annotation object was retained; false for any other tag.
bool ANN_RETAIN_is_object_retained(tag_t object);
// The position of the arrow of `sequence` of a dimension; false (nothing written)
// for an object that is no dimension or an arrow that is not set.
bool ANN_ARROW_ask_arrow_location_from_sequence(tag_t dimension, int sequence, double position[3]);
// The six values of a drafting point (anchor, then offset); the position is their
// sum. `in_view` asks for view coordinates, which this host does not keep: it is
// refused. 0, or ANN_ERR_WRONG_OBJECT / ANN_ERR_BAD_DATA (nothing written).
int ANN_DRFPT_ask_data(tag_t drafting_point, double values[6], bool in_view);
