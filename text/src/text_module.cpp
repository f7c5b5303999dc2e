// The text family's start-up: the texts of its error codes and of the virtual
// blend curves' codes.
#include "bedrock/error.h"
#include "text/ttg.h"
#include "text/virtual_blend_errors.h"

namespace {

// The codes of the text outlines: 672060 to 672099.
constexpr int kFirstTextError = 672060;
// A count, not the last code: 672060 + 40 - 1 = 672099. A code outside this range would not reach
// the decoder registered for it, even with a row in the table.
constexpr int kTextErrorRange = 40;

// The table is registered by address with no length, so the row with a null text marks its end.
// New rows go above it.
const ERROR_table_entry_s kTextErrors[] = {
    {TTG_ERR_FONT_NOT_FOUND, "Unable to find specified font in the system."},
    {TTG_ERR_DRAWING, "Character drawing failed."},
    {TTG_ERR_SEGMENT_CREATION, "Unable to create a segment of the text."},
    {TTG_ERR_ANCHOR_OUTSIDE, "The anchor lies outside the base curve."},
    {TTG_ERR_HANDLE_OUTSIDE, "The text cannot be moved there."},
    {TTG_ERR_TEXT_TOO_LONG, "The text does not fit on the base curve."},
    {TTG_ERR_CURVATURE_SAMPLES, "The curvature of the base curve could not be sampled."},
    {TTG_ERR_UP_DIRECTION, "No up direction for the text on the base curve."},
    {TTG_ERR_NO_FACE, "No face near the text."},
    {TTG_ERR_SEW_FACES, "The faces cannot be sewn into one sheet."},
    {TTG_ERR_NO_SECTION_CURVE, "The plane does not cut the faces."},
    {TTG_ERR_REVERSE, "The base curve cannot be reversed."},
    {TTG_ERR_ZERO_FONT_HEIGHT, "Zero font height is not allowed."},
    {TTG_ERR_SHEAR_ANGLE, "Shear angle is exact multiple of 90 deg."},
    {TTG_ERR_JOIN_FAILED, "The curves of a character could not be joined."},
    {TTG_ERR_NOTHING_PROJECTED, "No curve of the text projects onto the faces."},
    {TTG_ERR_SECTION_CURVES, "The section has more than one curve."},
    {TTG_ERR_SECTION_NO_CURVE, "The section has no curve."},
    {0, nullptr},
};

using namespace Orvo::WireFrame;

// Ends with the same null row as the table above. RaiseVirtualBlendError takes its messages from
// here by way of the decoder, so a code raised there needs a row.
const ERROR_table_entry_s kVirtualBlendErrors[] = {
    {kVirtualBlendNotTangent, "The blend face is not tangent to two faces."},
    {kVirtualBlendCorner, "The blend face is a corner blend."},
    {kVirtualBlendCannotTrim, "The blend curve cannot be trimmed by the specified faces."},
    {kVirtualBlendNoIntersection, "The faces don't intersect."},
    {kVirtualBlendTwoEdges, "The blend face has only two edges."},
    {kVirtualBlendNoTrimObject, "The blend face has neither trim faces nor trim edges."},
    {kVirtualBlendNotBlend, "The face is not a blend face."},
    {kVirtualBlendNoFace, "No blend face given."},
    {kVirtualBlendBadOption, "Invalid update option."},
    {kVirtualBlendNoCurve, "The blend curve could not be converted."},
    {0, nullptr},
};

}  // namespace

// The text is looked up by code, which works only once TTG_init_module has registered the table.
// It is passed through "%s" so that a percent sign in a message is not read as a format. The place
// reported is this function, not its caller.
void Orvo::WireFrame::RaiseVirtualBlendError(int code) {
    ERROR_raise(__FILE__, __LINE__, code, "%s", ERROR_decode(code));
}

void TTG_init_module() {
    ERROR_register_decoder_fn(kFirstTextError, kTextErrorRange, ERROR_decode_in_table, kTextErrors);
    // The last code belongs to the range, hence the + 1: codes 10 to 19 would make 19 - 10 + 1 =
    // 10.
    ERROR_register_decoder_fn(kFirstVirtualBlendError, kLastVirtualBlendError - kFirstVirtualBlendError + 1,
                              ERROR_decode_in_table, kVirtualBlendErrors);
}
