// The curve families' debug tokens and error texts (codes 1710000 onward). The
// texts are those the host shows, spelling included.
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "startup/startup.h"

namespace {

// The table below starts at this same code, and CURVE_init_error_table hands both to the decoder
// registration. A change here without renumbering the entries would leave the registered start and
// the table apart.
constexpr int kFirstCurveError = 1710000;
// The registered span is much wider than the table: the texts end at 1710059, only 59 codes past
// the start, so entries can be added behind them without touching this number.
constexpr int kCurveErrorRange = 5000;

// Codes 1710004, 1710007, 1710029 and 1710030 have no text.
const ERROR_table_entry_s kCurveErrors[] = {
    {1710000, "An error occured which has an error code of %d, but no associated error message."},
    {1710001, "An invalid line created from a curve to curve."},
    {1710002, "An invalid line created occurred creating bisector between two lines."},
    {1710003, "Invalid input creating line from a point to a object. "},
    {1710005, "Selected two of the same lines, reselect objects or points."},
    {1710006, "Selected two of the same points, reselect objects or points"},
    {1710008, "Invalid operation for creating line at angle to line and tangent to curve"},
    {1710009, "Invalid attempt to create an arc."},
    {1710010, "Invalid creation of an arc through two points and tangent to an object."},
    {1710011, "Invalid creation of an arc through three points. "},
    {1710012, "Invaid creation of arc by center, start and end point."},
    {1710013, "Invalid creation of arc two tangent objects."},
    {1710014, "Illegal Arc Length Specified. "},
    {1710015, "Closed Curves Cannot be Extended. "},
    {1710016, "Arc Length Must Be positive. "},
    {1710017, "Invalid Trim. "},
    {1710018, "Defining Points And Associated Dimensions, Will Be Deleted."},
    {1710019, "Invalid Radius entered."},
    {1710020, "Invalid Arc parameters."},
    {1710021, "Invalid Arc Radius."},
    {1710022, "Invalid Line Length."},
    {1710023, "Invalid operation for creating an arc tangent to an unsupported conic."},
    {1710024, "Invalid operation for creating an arc tangent at a invalid coincident point."},
    {1710025, "Invalid operation creating an arc tangent to an invalid object."},
    {1710026, "Coincident points specified for rectangle, respecify points."},
    {1710027, "Linear points specified for rectangle, respecify points."},
    {1710028, "Line cannot be created tangent to non planar curves."},
    {1710031, "Number of Turns must be a positive value."},
    {1710032, "Pitch must be a positive value or zero."},
    {1710033, "Radius must be a positive value."},
    {1710034, "Invalid expression for Number of Turns."},
    {1710035, "Invalid expression for Pitch."},
    {1710036, "Invalid expression for Radius."},
    {1710037, "Invalid conic."},
    {1710038, "Invalid ellipse."},
    {1710039, "Invalid parabola."},
    {1710040, "Invalid hyperbola."},
    {1710041, "Points not coplanar."},
    {1710042, "Three points that define a general conic cannot be collinear. Specify different points."},
    {1710043, "Zero length vector."},
    {1710044, "Lines are parallel."},
    {1710045, "Lines are coincident."},
    {1710046, "Lines are skew."},
    {1710047, "Line lies on plane."},
    {1710048, "Rho value must be greater than zero and less than one."},
    {1710049, "Number of parameters and points are not the same."},
    {1710050, "Major radius must be greater than zero."},
    {1710051, "Minor radius must be greater than zero."},
    {1710052, "Invalid parabola focal length."},
    {1710053, "Invalid parabola d y widths."},
    {1710054, "Invalid hyperbola semi transverse length."},
    {1710055, "Invalid hyperbola semi conjugate length."},
    {1710056, "Invalid hyperbola d y widths."},
    {1710057, "Points that define a general conic must be unique. Specify different points."},
    {1710058, "Invalid infinite line."},
    {1710059, "Invalid inputs found. Please report the problem."},
    {0, nullptr},
};

// Set as the last step of CURVE_init_error_table, so it stands for tokens and decoder both
// registered. It is a plain flag without a lock: calls must not overlap.
bool g_curveErrorsRegistered = false;

}  // namespace

// Registers the seven tokens first and the error decoder after them, then records that both are
// done. Nothing is reported back to the caller.
void CURVE_init_error_table() {
    // Without this return a second call would hand the same tokens and the same code span to the
    // registries again.
    if (g_curveErrorsRegistered) return;
    // The names are string literals, so their pointers stay valid for the whole run whether or not
    // the registry keeps them.
    for (const char* token : {"curve_ui", "curve_ui_cs2", "curve_ui_capt", "curve_ui_line", "curve_ui_arc",
                              "curve_ui_undo", "curve_ui_constraints"})
        RDEBUG_register_token(token);
    // The table goes in as the decoder's data, by pointer and without a count of its entries. It
    // therefore has to stay in static storage, and its closing entry of code 0 and null text has
    // to stay last: a new code belongs before it.
    ERROR_register_decoder_fn(kFirstCurveError, kCurveErrorRange, ERROR_decode_in_table, kCurveErrors);
    // Set only after the registrations have returned; if one of them raised, the flag would still
    // be false and a later call would go through all the steps again.
    g_curveErrorsRegistered = true;
}
