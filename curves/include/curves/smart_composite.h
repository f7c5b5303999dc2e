// Smart composite curves: a curve whose geometry is the single loop of a
// section (docusolid/section_loops.h), joined into one B-curve within a stored
// tolerance at every update. The definition is
// Orvo::WireFrame::SmartCompositeCurveParms (curves/WireFrame_SmartCompositeCurveParms.h).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The code of every refusal of the smart composite curves: no section, a null
// or point input, a section, rule or section content that could not be made, a
// section with more or fewer than one loop at update, and (before anything is
// made) a tolerance that is not a positive finite number. Its text is the one
// the error table gives (ERROR_decode).
inline constexpr int SMART_COMPOSITE_ERR = 1520049;

// True when the tag is a smart object whose definition is a smart composite
// curve definition (or of a subclass).
bool IsSmartCompositeCurve(tag_t tag);

// A new smart composite curve in the part over the section's single loop,
// joined within the tolerance, handed to the update with the option. Refused
// before anything is made: an option outside 0 to 3 (the object manager's
// bad-value error), a tolerance that is not a positive finite number and a tag
// that names no section (SMART_COMPOSITE_ERR); a failure later (a section of
// several loops updated at once) leaves nothing behind and is raised again.
tag_t CreateSmartCompositeCurve(tag_t part, tag_t section, SO_update_option_t option, double tolerance);

// A new smart composite curve in the part over a new section that holds one
// rule of the curve or edge, joined within the session's distance tolerance.
// A null curve or a point is refused with SMART_COMPOSITE_ERR; a failure while
// the section or the curve is made leaves nothing behind (section and rule
// record included) and is raised as a severe error with its own code and the
// text "Unable to create Smart Composite Curve from given input".
tag_t CreateSmartCompositeCurveFromCurve(tag_t part, tag_t curve, SO_update_option_t option);
