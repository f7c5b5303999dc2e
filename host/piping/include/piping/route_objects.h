// The routing application's objects that the older build's definitions read:
// route positions, ports (route positions with an alignment, an optional
// rotation vector, an engaged position and extension lengths) and route
// segments (two end points). They are objects of a part, saved with it and
// undone with it. The host has no routing application: tests create and edit
// them here, and an edit logs the object changed so that the definitions that
// read it update.
//
// The queries answer 0 and write their outputs for an object of the right
// class; for any other tag they answer PIPING_ERR_NOT_ROUTE_OBJECT and write
// nothing (callers keep what they had).
#pragma once

#include <vector>

#include "bedrock/om.h"

inline constexpr int PIPING_ERR_NOT_ROUTE_OBJECT = 2710001;
inline constexpr int PIPING_ERR_BAD_ROUTE_DATA = 2710002;

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

extern int ROUTE_positionClassId;
extern int ROUTE_portClassId;
extern int ROUTE_segmentClassId;

class ROUTE_position : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId positionAttId;
    double m_position[3];

protected:
    friend struct Docu::ClassAccess;
    ROUTE_position(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ROUTE_position() override = default;
};

class ROUTE_port : public ROUTE_position {
public:
    static int& ThisClassId;
    static OM::AttributeId alignAttId, rotateAttId, has_rotateAttId, engagedAttId, extensionAttId, back_extensionAttId,
        stockAttId, fixtureAttId;
    double m_align[3];
    double m_rotate[3];
    OM::Logical m_hasRotate;
    double m_engaged[3];
    double m_extension;
    double m_backExtension;
    OM::Logical m_stock;
    OM::Logical m_fixture;

protected:
    friend struct Docu::ClassAccess;
    ROUTE_port(int classId, void* omData) : ROUTE_position(classId, omData) {}
    ~ROUTE_port() override = default;
};

class ROUTE_segment : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId endsAttId, curveAttId, end_objectsAttId, end_kindsAttId, end_derivedAttId;
    // Start point then end point.
    double m_ends[6];
    // The curve the segment runs along (null: none), the objects at its start
    // and end, the kind each derives from and the object it derives from.
    tag_t m_curve;
    tag_t m_endObjects[2];
    int m_endKinds[2];
    tag_t m_endDerived[2];

protected:
    friend struct Docu::ClassAccess;
    ROUTE_segment(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ROUTE_segment() override = default;
};

}  // namespace Orvo

// What a port is made of (vectors are stored as given, not unitised).
struct ROUTE_port_data_s {
    double position[3];
    double align[3];
    bool has_rotate;
    double rotate[3];
    double engaged[3];
    double extension;
    double back_extension;
    bool stock;
    bool fixture;
};

// ---- Creation and edits (the routing application's side; tests call them) ----

// New objects in the part; non-finite data raise PIPING_ERR_BAD_ROUTE_DATA and
// create nothing.
tag_t ROUTE_create_position(tag_t part, const double position[3]);
tag_t ROUTE_create_port(tag_t part, const ROUTE_port_data_s& data);
tag_t ROUTE_create_segment(tag_t part, const double start[3], const double end[3]);
// Edits: the object takes the new data and is logged changed. Non-finite data or
// a tag of another class raise and change nothing.
void ROUTE_set_position(tag_t position, const double point[3]);
void ROUTE_set_port(tag_t port, const ROUTE_port_data_s& data);
void ROUTE_set_segment(tag_t segment, const double start[3], const double end[3]);
// A segment of the routing application is a curve with an object at each end
// (a route point), which derives from another object: ROUTE_DERIVE_POINT (the
// point itself), ROUTE_DERIVE_ROUTE_POSITION (a point at a route position) or
// ROUTE_DERIVE_EXTRACT (an extracted point). Tests name the curve and the ends;
// a curve or an end object of another part, or a tag of another class, raise
// and change nothing.
inline constexpr int ROUTE_DERIVE_POINT = 1, ROUTE_DERIVE_ROUTE_POSITION = 5, ROUTE_DERIVE_EXTRACT = 6;
void ROUTE_set_segment_curve(tag_t segment, tag_t curve);
void ROUTE_set_segment_end_objects(tag_t segment, const tag_t objects[2], const int kinds[2], const tag_t derived[2]);

// ---- Queries ----

int ES_ROUTE_ask_rte_position(tag_t route, double position[3]);
int ES_ROUTE_ask_port_position(tag_t port, double position[3]);
int ES_ROUTE_ask_port_align_vector(tag_t port, double vector[3]);
// *flag: the port has a rotation vector.
int ES_ROUTE_ask_port_rotate_flag(tag_t port, bool* flag);
int ES_ROUTE_ask_port_rotate_vector(tag_t port, double vector[3]);
int ROUTE_ask_port_engaged_position(tag_t port, double position[3]);
int ROUTE_ask_port_extension_length(tag_t port, double* length);
int ROUTE_ask_port_back_extension(tag_t port, double* length);
int ES_ROUTE_ask_port_back_extension(tag_t port, double* length);
bool ROUTE_is_port_stock_port(tag_t port);
bool ES_ROUTE_is_port_fixture_port(tag_t port);
// Whether the object is a route segment.
bool ROUTE_is_segment_p(tag_t object);
// Whether the object is a route segment or the curve a segment of its part runs along.
bool ROUTE_is_segment(tag_t object);
// The objects at the two ends of a segment (or of the segment along a curve);
// PIPING_ERR_NOT_ROUTE_OBJECT, nothing written, for anything else.
int ES_ROUTE_ask_segment_end_objs(tag_t segment, tag_t objects[2]);
// The kind an end object of a segment of its part derives from, and the object;
// kind 0 and the null tag for an object at no segment's end.
int ES_ROUTE_ask_rte_derive(tag_t object, int* kind, tag_t* derived);
// End 0 is the segment's start, any other value its end. *a the end's parameter
// (0 or 1), *b the segment's length, point the end point, direction the
// segment's direction (end minus start, not unitised: zero for a segment of no
// length).
int ROUTE_ask_segment_end_props(tag_t segment, int end, double* a, double* b, double point[3], double direction[3]);

// The length an offset string gives for the point: the string is a formula over
// the expressions of the point's part, in which MAX_PATH_STOCK_DIA stands for
// `max_stock_dia`. PIPING_ERR_BAD_ROUTE_DATA (value not written) for a string
// that does not evaluate to a finite number.
int ROUTE_evaluate_offset_string(tag_t point, const char* text, double max_stock_dia, double* value);

// The ports logged for the routing application's post-update, in order (a port
// logged twice is kept once). Tests read and clear the log.
void ROUTE_log_post_upd(tag_t port);
std::vector<tag_t> ROUTE_ask_post_update_log();
void ROUTE_clear_post_update_log();
