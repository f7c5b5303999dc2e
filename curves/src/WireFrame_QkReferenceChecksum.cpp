// Identity checksums of points, curves, datum axes and datum planes
// (curves/qk_reference_checksum.h): what is written, in which order, per kind and mode.
#include <cmath>
#include <exception>
#include <vector>

#include "bedrock/checksum.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "core/es_daxis.h"
#include "core/es_dplane.h"
#include "core/es_point.h"
#include "core/qk_reference_cache.h"
#include "curves/WireFrame_Curve.h"
#include "curves/qk_reference_checksum.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "timeline/line_plane.h"

namespace Orvo::WireFrame {
namespace {

using Orvo::OM::ChecksumStream;

// The classes of the families above the curves, by their registered names.
int PointClass() { return OM_lookup_class("Orvo::POINT"); }
int DatumAxisClass() { return OM_lookup_class("Orvo::DAXIS"); }
int DatumPlaneClass() { return OM_lookup_class("Orvo::DPLANE"); }

// A family whose lookup gives class id 0 matches no object, so it is passed over instead of being
// compared. The object is dereferenced here; callers test it for null first.
bool IsOf(const OM::Object* object, int classId) {
    return classId != 0 && OM::IsSubClass(object->GetClassId(), classId);
}

[[noreturn]] void RaiseUnsupported() {
    ERROR_raise(__FILE__, __LINE__, kChecksumErrUnsupported, "%s", ERROR_decode(kChecksumErrUnsupported));
}

// A carrier value on its grid (see the header); -0 becomes 0.
double OnGrid(double value, double quantum) {
    // With the length grid 1e-7, 0.12345678 scales to 1234567.8 and 0.12345681 to 1234568.1; both
    // round to 1234568 and are written as the same 0.1234568.
    const double rounded = std::nearbyint(value / quantum) * quantum;
    // A small negative value such as -3e-8 rounds to -0.0, which compares equal to 0.0; answering
    // a plain 0.0 keeps the sign of a zero out of the stream.
    return rounded == 0.0 ? 0.0 : rounded;
}

// Nothing is rounded here, so a difference in the last bit reaches the stream. Carrier values that
// must agree between twins go through WriteLengths or WriteDirection instead.
void WriteRaw(ChecksumStream& stream, const double* values, int count) {
    for (int i = 0; i < count; ++i) stream.WriteDouble(values[i]);
}
void WriteLengths(ChecksumStream& stream, const double* values, int count) {
    for (int i = 0; i < count; ++i) stream.WriteDouble(OnGrid(values[i], kCarrierLengthQuantum));
}
void WriteDirection(ChecksumStream& stream, const double direction[3]) {
    for (int i = 0; i < 3; ++i) stream.WriteDouble(OnGrid(direction[i], kCarrierDirectionQuantum));
}

// The point of the line through `point` along `direction` nearest the origin: where
// it meets the plane through the origin normal to the direction.
void NearestToOrigin(const double point[3], const double direction[3], double nearest[3]) {
    const double origin[3] = {0.0, 0.0, 0.0};
    // The direction serves both as the line's and as the plane's normal. For direction (1,0,0) the
    // points (3,4,0) and (10,4,0) both give (0,4,0), so the answer does not depend on which point
    // of the line was passed.
    if (intersect_line_plane(point, direction, origin, direction, nearest) != 0) RaiseUnsupported();
}

// The carrier of a conic: what mode 1 writes after the kind, and mode 0 after the limits.
void WriteConicCarrier(ChecksumStream& stream, const EVC_conic_s& conic, bool parabola) {
    stream.WriteDouble(OnGrid(conic.k1, kCarrierLengthQuantum));
    // A parabola's record is one value shorter; the type integer written earlier keeps it apart
    // from the other conics.
    if (!parabola) stream.WriteDouble(OnGrid(conic.k2, kCarrierLengthQuantum));
    WriteLengths(stream, conic.centre, 3);
    WriteDirection(stream, conic.x_axis);
    WriteDirection(stream, conic.y_axis);
}

// Point objects and degenerate curves share this record, so both give the same text at the same
// coordinates. It takes no mode: the text is the same in modes 0 and 1.
void WritePointRecord(ChecksumStream& stream, const double xyz[3]) {
    stream.WriteInt(1);
    WriteRaw(stream, xyz, 3);
}

// Takes no mode: a B-curve has no unbounded carrier here, so both modes write the full definition
// and a trimmed twin gives another text in either.
void WriteBcurve(ChecksumStream& stream, CALC_CURVE_struct_s* curve) {
    const BCURVE_DATA* record = EVC_ask_bcurve_data(curve);
    if (!record) RaiseUnsupported();
    const bool rational = record->non_rational == 0;
    // The knots are counted with their repeats: 4 poles of order 4 make 8 knots, and the record's
    // array must hold that many.
    const int knotCount = record->pole_count + record->order;
    stream.WriteInt(8);
    // Closure is reduced to 0 or 1, so different nonzero closure values do not change the text.
    stream.WriteInt(record->closure != 0 ? 1 : 0);
    stream.WriteInt(rational ? 1 : 0);
    stream.WriteInt(record->order);
    stream.WriteInt(knotCount);
    WriteRaw(stream, record->knots, knotCount);
    stream.WriteInt(record->pole_count);
    // A rational pole takes four doubles, another three, and the buffer must be sized for them
    // before it is filled: 5 rational poles need 20.
    const int width = rational ? 4 : 3;
    std::vector<double> poles(static_cast<std::size_t>(record->pole_count) * width);
    const int status = rational ? EVC_ask_bcurve_control_4(curve, poles.data())
                                : EVC_ask_bcurve_control_3(curve, poles.data());
    if (status != 0) RaiseUnsupported();
    WriteRaw(stream, poles.data(), static_cast<int>(poles.size()));
}

void WriteCurveRecord(ChecksumStream& stream, CALC_CURVE_struct_s* curve, int mode) {
    // Each kind starts with its own integer, which keeps equal numbers of different kinds apart. A
    // new kind needs an unused one, and changing an existing one changes the texts of that kind.
    switch (EVC_ask_curve_type(curve)) {
    case EVC_point: {
        // A degenerate curve: its one point.
        double range[2], xyz[3];
        EVC_ask_curve_limits(curve, range);
        if (EVC_evaluate(curve, 0, range[0], xyz) != 0) RaiseUnsupported();
        WritePointRecord(stream, xyz);
        return;
    }
    case EVC_line: {
        EVC_line_data_s line{};
        if (EVC_ask_line_data(curve, &line) != 0) RaiseUnsupported();
        stream.WriteInt(2);
        if (mode == 0) {
            stream.WriteDouble(line.length);
            WriteRaw(stream, line.start, 3);
            WriteRaw(stream, line.end, 3);
            WriteRaw(stream, line.direction, 3);
        } else {
            // Segments (1,2,0)-(5,2,0) and (3,2,0)-(9,2,0) both write (0,2,0) and direction
            // (1,0,0). The sign of the direction is kept, so a line run the other way gives a
            // different text.
            double nearest[3];
            NearestToOrigin(line.start, line.direction, nearest);
            WriteLengths(stream, nearest, 3);
            WriteDirection(stream, line.direction);
        }
        return;
    }
    case EVC_arc: {
        EVC_arc_s arc{};
        if (EVC_ask_arc_data(curve, &arc) != 0) RaiseUnsupported();
        stream.WriteInt(3);
        if (mode == 0) {
            stream.WriteInt(arc.full != 0 ? 1 : 0);
            WriteRaw(stream, arc.limits, 2);
            stream.WriteDouble(arc.radius);
            WriteRaw(stream, arc.centre, 3);
            WriteRaw(stream, arc.x_axis, 3);
            WriteRaw(stream, arc.y_axis, 3);
        } else {
            // The plane's unit normal X x Y: a reversed twin (X, -Y) gives the other normal.
            double normal[3], unit[3] = {0.0, 0.0, 0.0}, length = 0.0;
            // The axes themselves are not written, because they may be turned within the plane for
            // the same circle: X (1,0,0), Y (0,1,0) and X (0,1,0), Y (-1,0,0) both give the normal
            // (0,0,1).
            Math::Cross(arc.x_axis, arc.y_axis, normal);
            VEC3_unitize(normal, Numera::kZeroVectorTolerance, &length, unit);
            WriteLengths(stream, arc.centre, 3);
            WriteDirection(stream, unit);
            stream.WriteDouble(OnGrid(arc.radius, kCarrierLengthQuantum));
        }
        return;
    }
    case EVC_ellipse:
    case EVC_parabola:
    case EVC_hyperbola: {
        const int type = EVC_ask_curve_type(curve);
        EVC_conic_s conic{};
        const int status = type == EVC_ellipse    ? EVC_ask_ellipse_data(curve, &conic)
                           : type == EVC_parabola ? EVC_ask_parabola_data(curve, &conic)
                                                  : EVC_ask_hyperbola_data(curve, &conic);
        if (status != 0) RaiseUnsupported();
        stream.WriteInt(type);
        if (mode == 0) {
            // Only an ellipse can be a full closed curve, so the flag is left out for the two open
            // conics.
            if (type == EVC_ellipse) stream.WriteInt(conic.full != 0 ? 1 : 0);
            WriteRaw(stream, conic.limits, 2);
        }
        WriteConicCarrier(stream, conic, type == EVC_parabola);
        return;
    }
    case EVC_bcurve: WriteBcurve(stream, curve); return;
    default: RaiseUnsupported();
    }
}

// Computes a record that needs an evaluator: an exception is kept until the
// evaluator is freed, then raised again as the host's with this location.
template <class Write>
std::string WithEvaluator(CALC_CURVE_struct_s* curve, Write write) {
    // Takes over the evaluator and frees it on every way out, so the caller must not free it.
    EVC_scoped_curve owned(curve);
    try {
        return write(curve);
    } catch (const Error::Exception& error) {
        // The same exception travels on with its own code, such as 660011; only the catch site is
        // added.
        error.RecordCatchSite(__FILE__, __LINE__, 0);
        throw;
    } catch (const std::exception& foreign) {
        // Standard exceptions, for example a failed allocation of the pole buffer, are turned into
        // host errors here.
        Core::RaiseAsHostError(foreign, __FILE__, __LINE__);
    }
}

}  // namespace

void QkReferenceChecksum::CheckKind(const OM::Object* object) {
    if (MACH__checking_level <= 0) return;
    // Has to come before the class tests, which dereference the object.
    if (!object) ERROR_assertion_failed(__FILE__, __LINE__, "object != nullptr");
    if (IsOf(object, PointClass()) || IsOf(object, CurveClassId) || IsOf(object, DatumAxisClass()) ||
        IsOf(object, DatumPlaneClass()))
        return;
    ERROR_assertion_failed(__FILE__, __LINE__, "OM::IsSubClass( curve->GetClassId(), Orvo::WireFrame::CurveClassId )");
}

std::string QkReferenceChecksum::ComputeChecksum(int mode, std::uint16_t streamVersion) const {
    if (mode != 0 && mode != 1)
        ERROR_severe(__FILE__, __LINE__, kChecksumErrUnknownMode, "Received unknown Checksum-mode: %d", mode);
    const OM::Object* object = Object();
    if (!object) RaiseUnsupported();
    const tag_t tag = OM_ask_object_tag(object);
    ChecksumStream stream(streamVersion);

    if (IsOf(object, PointClass())) {
        double xyz[3];
        ES_ask_coordinates_of_point(tag, xyz);
        WritePointRecord(stream, xyz);
    } else if (IsOf(object, CurveClassId)) {
        CALC_CURVE_struct_s* curve = EVC_initialize(tag);
        if (!curve) RaiseUnsupported();
        // The record goes into the captured stream; the empty string only satisfies
        // WithEvaluator's return type and is dropped.
        WithEvaluator(curve, [&](CALC_CURVE_struct_s* c) {
            WriteCurveRecord(stream, c, mode);
            return std::string();
        });
    } else if (IsOf(object, DatumAxisClass())) {
        // Datums open with a text instead of an integer, which sets an axis apart from a line
        // curve on the same carrier.
        stream.WriteString("Datum-Axis");
        if (mode == 0) {
            double start[3], end[3];
            DAXIS_ask_end_points(tag, start, end);
            WriteRaw(stream, start, 3);
            WriteRaw(stream, end, 3);
        } else {
            const Math::Point3 point = DAXIS_ask_point(tag);
            const Math::Vector3 direction = DAXIS_ask_direction(tag);
            double nearest[3];
            NearestToOrigin(point.data(), direction.data(), nearest);
            WriteLengths(stream, nearest, 3);
            WriteDirection(stream, direction.data());
        }
    } else if (IsOf(object, DatumPlaneClass())) {
        const Math::Point3 point = DPLANE_ask_point(tag);
        const Math::Vector3 normal = DPLANE_ask_direction(tag);
        stream.WriteString("Datum-Plane");
        if (mode == 0) {
            WriteRaw(stream, point.data(), 3);
            WriteRaw(stream, normal.data(), 3);
        } else {
            // The plane's point nearest the origin: where the line through the origin
            // along the normal meets the plane.
            const double origin[3] = {0.0, 0.0, 0.0};
            double nearest[3];
            // For point (5,1,3) and normal (0,0,1) this gives (0,0,3), as for any other point of
            // that plane. A flipped normal finds the same point but writes another direction, so
            // the texts differ.
            if (intersect_line_plane(origin, normal.data(), point.data(), normal.data(), nearest) != 0)
                RaiseUnsupported();
            WriteLengths(stream, nearest, 3);
            WriteDirection(stream, normal.data());
        }
    } else {
        RaiseUnsupported();
    }
    // The text depends on the values and on the order they were written in; reordering the writes
    // above would stop new texts from matching earlier ones.
    return stream.GetChecksum();
}

std::string QkReferenceChecksum::Of(const OM::Object* object, int mode, std::uint16_t streamVersion) {
    return QkReferenceChecksum(object).GetChecksum(mode, streamVersion);
}

void QkReferenceChecksum::RegisterWithReferenceManager() {
    // A class not yet registered under its name looks up as 0 and is skipped, so the point and
    // datum classes must be known before this call.
    for (int classId : {CurveClassId, PointClass(), DatumAxisClass(), DatumPlaneClass()})
        if (classId != 0) Part::QkReferenceManager::RegisterChecksumFn(classId, &QkReferenceChecksum::Of);
}

}  // namespace Orvo::WireFrame
