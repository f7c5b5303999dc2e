// The text family's start-up: the texts of its error codes.
#include "bedrock/error.h"
#include "text/ttg.h"

namespace {

// The codes of the text outlines: 672060 to 672099.
constexpr int kFirstTextError = 672060;
constexpr int kTextErrorRange = 40;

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
    {TTG_ERR_REVERSE, "The base curve cannot be reversed."},
    {TTG_ERR_ZERO_FONT_HEIGHT, "Zero font height is not allowed."},
    {TTG_ERR_SHEAR_ANGLE, "Shear angle is exact multiple of 90 deg."},
    {TTG_ERR_JOIN_FAILED, "The curves of a character could not be joined."},
    {TTG_ERR_SECTION_CURVES, "The section has more than one curve."},
    {TTG_ERR_SECTION_NO_CURVE, "The section has no curve."},
    {0, nullptr},
};

}  // namespace

void TTG_init_module() {
    ERROR_register_decoder_fn(kFirstTextError, kTextErrorRange, ERROR_decode_in_table, kTextErrors);
}
