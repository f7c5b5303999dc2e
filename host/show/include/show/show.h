// What the display asks of the entities it shows and hands to them:
//  - boxes of objects in views (BOX3_expand_in_displayed_part);
//  - area selection: a test context (SEL_area_test_context_s) whose point and
//    segment tests decide whether an object lies in the user's area, and a
//    rectangle area in the coordinates of a view;
//  - attention points: the point of an object nearest to where the user points
//    (DSS_attention_point_context_s);
//  - visual tags: where a tag is drawn along an object (IVisualTagPositioningContext).
// Views themselves (VIEW_base) are the display's; the entities only pass them on.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

struct CALC_CURVE_struct_s;

// A view of the display. Entities receive it with the view's matrix and pass it
// on; nothing of it is read here.
class VIEW_base;

// ---- Boxes ---------------------------------------------------------------------------

// An empty box: every minimum above every maximum, so that the first point
// expanded into it becomes the box.
void BOX3_init_empty(BOX3_s* box);
bool BOX3_is_empty(const BOX3_s* box);
// Widens the box of the displayed part to hold the point. A point with a
// coordinate that is not finite is refused: false, the box unchanged.
bool BOX3_expand_in_displayed_part(BOX3_s* box, const double point[3]);

// ---- Area selection ---------------------------------------------------------------------

// Answers of the point and segment tests: 0 the test does not decide; 2 the
// object is selected; any other value (1) it is not.
inline constexpr int SEL_AREA_UNDECIDED = 0;
inline constexpr int SEL_AREA_OUT = 1;
inline constexpr int SEL_AREA_IN = 2;

// Modes of an area: an object is selected when it lies wholly inside, or when
// any part of it is inside (crossing).
inline constexpr int SEL_AREA_MODE_INSIDE = 1;
inline constexpr int SEL_AREA_MODE_CROSSING = 2;

// Working space of a segment test; callers hand it over zeroed.
struct SEL_segment_scratch_s {
    double values[8];
};

// The selection test of one area. Objects ask the point test for points along
// them (or the segment test for straight pieces) until one answer decides; when
// none does, the closing test decides, called with 0 and the context's mode.
struct SEL_area_test_context_s {
    int (*point_test)(SEL_area_test_context_s* context, const double point[3]);
    int (*segment_test)(SEL_area_test_context_s* context, const double start[3], const double end[3],
                        SEL_segment_scratch_s* scratch);
    bool (*closing_test)(SEL_area_test_context_s* context, int reserved, int mode);
    int mode;
    void* data;  // the area's own data
};

// A rectangle of a view: points are mapped through the view's matrix (the
// homogeneous mapping of MTX4_transform_point) and compared by their x and y with
// the rectangle.
struct SEL_rectangle_area_s {
    MTX4_s view;
    double low[2];
    double high[2];
};

// Fills a context that selects by the rectangle in the mode given. Inside: a
// point outside decides "out", a segment is out unless both its ends are inside,
// and an object no test decided against is selected. Crossing: a point inside, or
// a segment that meets the rectangle, decides "in", and an object no test decided
// for is not selected. The context keeps a pointer to the area.
void SEL_init_rectangle_context(SEL_area_test_context_s* context, SEL_rectangle_area_s* area, int mode);

// ---- Attention points --------------------------------------------------------------------

// Where the user points and the point of an object nearest to it. Curves hand
// their evaluator to the curve routine, straight pieces their ends to the
// segment routine; each answers whether it found a point (then in `point`).
struct DSS_attention_point_context_s {
    bool (*curve)(CALC_CURVE_struct_s* curve, DSS_attention_point_context_s* context);
    bool (*segment)(const double start[3], const double end[3], DSS_attention_point_context_s* context);
    double cursor[3];
    double point[3];
    void* data;
};

// Fills a context whose routines find the point of the curve (over its parameter
// range) or of the segment nearest to the cursor.
void DSS_init_attention_point_context(DSS_attention_point_context_s* context, const double cursor[3]);

// ---- Visual tags ---------------------------------------------------------------------------

// Where a tag of an object is drawn: the object first learns whether the display
// places a tag for it, then gives the position, the direction along it and the
// normal of its plane.
class IVisualTagPositioningContext {
public:
    virtual ~IVisualTagPositioningContext() = default;
    virtual bool TakesObject(tag_t object) = 0;
    virtual void SetPosition(const Orvo::Math::Point3& position) = 0;
    virtual Orvo::Math::Point3 GetPosition() const = 0;
    virtual void SetDirection(const Orvo::Math::Vector3& direction) = 0;
    virtual void SetNormal(const Orvo::Math::Vector3& normal) = 0;
};

// The placement of one tag as the display keeps it: takes every object (or only
// the one named) and records what it is given.
class VisualTagPlacement : public IVisualTagPositioningContext {
public:
    explicit VisualTagPlacement(tag_t only = NULL_TAG) : m_only(only) {}
    bool TakesObject(tag_t object) override { return m_only == NULL_TAG || object == m_only; }
    void SetPosition(const Orvo::Math::Point3& position) override { m_position = position; }
    Orvo::Math::Point3 GetPosition() const override { return m_position; }
    void SetDirection(const Orvo::Math::Vector3& direction) override { m_direction = direction; }
    void SetNormal(const Orvo::Math::Vector3& normal) override { m_normal = normal; }

    Orvo::Math::Vector3 Direction() const { return m_direction; }
    Orvo::Math::Vector3 Normal() const { return m_normal; }

private:
    tag_t m_only;
    Orvo::Math::Point3 m_position{};
    Orvo::Math::Vector3 m_direction{};
    Orvo::Math::Vector3 m_normal{};
};

// Redraws the object after its geometry changed or it was made. This host draws
// nothing, so there is nothing to redraw.
void DSS_REGEN_regen_object(tag_t object);
