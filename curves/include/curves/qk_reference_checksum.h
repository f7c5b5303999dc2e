// Identity checksums of points, curves, datum axes and datum planes: the texts by
// which the reference caches find an object of a transient part again after the
// part was built anew. Mode 0 identifies the bounded geometry exactly; mode 1 only
// its unbounded carrier (the infinite line, the whole circle or conic, the infinite
// datum axis or plane), so that a trimmed or extended twin gives the same text.
//
// Carrier values are canonical before they are written: each is rounded to a
// grid (lengths to kCarrierLengthQuantum part units, unit-vector components to
// kCarrierDirectionQuantum), because the same carrier reached from other ends (a
// line and a longer one on one oblique carrier) computes its nearest point and
// unit direction with different rounding in the last bits. Two values that differ
// by less than a grid step can still straddle a grid boundary and give different
// texts; the reference then falls back on the other mode or on the user name.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "docu/qk_reference.h"

namespace Orvo::WireFrame {

class Curve;

// Grid of the canonical carrier values: far above the last-bit noise of a nearest
// point or a unit vector computed two ways (about 1e-13 for a model of size 100:
// a value straddles a grid boundary with a chance near 1e-6), and below what a
// model tells apart (a hundredth of the default length tolerance 1e-5; directions
// at the angle tolerance 1e-10).
inline constexpr double kCarrierLengthQuantum = 1e-7;
inline constexpr double kCarrierDirectionQuantum = 1e-10;

// The error of an object or curve kind that has no checksum.
inline constexpr int kChecksumErrUnsupported = 660011;
// The error of a mode other than 0 and 1.
inline constexpr int kChecksumErrUnknownMode = 65;

class QkReferenceChecksum : public Orvo::Part::QkReferenceChecksum {
public:
    // One constructor serves the four kinds (a point, a curve, a datum axis, a datum
    // plane): the families of points and datums lie above the curves, so their
    // classes are known here by their registered names. Above checking level 0 an
    // object of another class fails an assertion; at level 0 it raises 660011 when
    // its checksum is computed.
    template <class T>
    requires std::derived_from<T, Orvo::OM::Object>
    explicit QkReferenceChecksum(const T* object) : Orvo::Part::QkReferenceChecksum(object) { CheckKind(object); }
    ~QkReferenceChecksum() override = default;

    // The checksum function registered for the four kinds with the reference manager.
    static std::string Of(const Orvo::OM::Object* object, int mode, std::uint16_t streamVersion);
    // Registers the four kinds with the reference manager (the curve family's start-up).
    static void RegisterWithReferenceManager();

protected:
    std::string ComputeChecksum(int mode, std::uint16_t streamVersion) const override;

private:
    static void CheckKind(const Orvo::OM::Object* object);
};

}  // namespace Orvo::WireFrame
