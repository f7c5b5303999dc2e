// Stored forms checked before and after OpenCASCADE reads them. The binary
// reader trusts its input: it sizes arrays by the counts it reads, indexes its
// tables by the numbers it reads, casts bytes to enumerations and evaluates
// periodic B-splines by stepping a period at a time. The walk below follows the
// form exactly as that reader will (the layout its writer produces, version 3
// or 4, without meshes) and builds nothing: every count is held against the
// bytes left, every index against its table, every enumeration against its
// range, every real must be finite and of a size a body can have, and the
// parameters that reading and checking evaluate periodic B-splines at must lie
// within a bounded number of periods of their knots.
#include "internal.h"

#include <BRepCheck_Analyzer.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TopAbs_Orientation.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk {
namespace {

static_assert(std::endian::native == std::endian::little, "the stored form is read as this machine writes it");

// A body's geometry is cut at TK_SIZE_BOX; coordinates, parameters, knots and
// tolerances of a stored body stay within a hundred times that.
constexpr double kMaxMagnitude = 100.0 * TK_SIZE_BOX;
// Weights of rational poles: positive and of a size that keeps their ratios finite.
constexpr double kMinWeight = 1.0 / kMaxMagnitude;
// Directions are written as unit vectors: their length is 1 to rounding.
constexpr double kUnitLengthTolerance = 1e-6;
// The main and reference directions of a frame are perpendicular when written;
// the reader builds a frame from them, which fails when they are (near) parallel.
constexpr double kMinFrameSine = 1e-3;
// Locations are rigid motions: the rotation part is orthonormal to rounding.
constexpr double kRotationTolerance = 1e-9;
// Evaluating a periodic B-spline steps its parameter a period at a time: a
// parameter asked must lie within this many periods of the knot range, and the
// period must stand far above the rounding of the knots.
constexpr double kMaxPeriods = 1000.0;
constexpr double kMinRelativePeriod = 1e-9;
// Curves and surfaces built on others (trimmed, offset, extruded, revolved).
constexpr int kMaxGeometryNesting = 16;
// Products of locations: factors in one location and powers of a factor.
constexpr std::size_t kMaxLocationFactors = 64;
constexpr long long kMaxLocationPower = 1024;
// Shapes share sub-shapes; the traversals of a body visit every use. The uses
// of all shapes together stay within this multiple of the shapes written (a
// body's faces and edges are used a few times each), and so does the depth.
constexpr long long kMaxUsesPerShape = 64;
constexpr int kMaxShapeDepth = 64;
// The highest enumerators the reader casts bytes to.
constexpr int kLastOrientation = TopAbs_EXTERNAL;
constexpr int kLastShapeType = TopAbs_VERTEX;
constexpr int kLastContinuity = 6;  // GeomAbs_CN

struct Refused {
    std::string why;
};

[[noreturn]] __attribute__((format(printf, 1, 2))) void refuse(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Refused{text};
}

// The range of knots of a periodic B-spline that a curve or a surface
// direction evaluates at its own parameters; none for every other kind.
struct Window {
    bool periodic = false;
    double lo = 0.0, hi = 0.0;
};

// What the walk keeps of a curve in the parameter plane: its periodic window
// and enough to bound its values over a parameter range.
struct Curve2d {
    enum Kind { line, bounded, parabola, hyperbola } kind = bounded;
    Window window;
    double origin[2] = {0, 0}, direction[2] = {0, 0};
    double box[4] = {0, 0, 0, 0};  // u low, v low, u high, v high (bounded kinds)
    double a = 0.0, b = 0.0;       // parabola: focal; hyperbola: radii
    double pad = 0.0;              // total offset distance
};

struct Surface {
    Window u, v;
};

// A location as the reader composes it: factors (datum, power), first factor
// first, with the reader's own cancelling of neighbouring factors.
using Location = std::deque<std::pair<int, long long>>;

class Walk {
public:
    Walk(const char* bytes, std::size_t n)
        : m_at(reinterpret_cast<const unsigned char*>(bytes)), m_begin(m_at), m_end(m_at + n) {}

    void run() {
        header();
        locations();
        const int n2d = section("Curve2ds");
        m_curves2d.reserve(static_cast<std::size_t>(n2d));
        for (int i = 0; i < n2d; ++i) m_curves2d.push_back(curve2d(0));
        const int n3d = section("Curves");
        m_curves.reserve(static_cast<std::size_t>(n3d));
        for (int i = 0; i < n3d; ++i) m_curves.push_back(curve3d(0));
        if (section("Polygon3D") != 0) refuse("polygons in a body's stored form");
        if (section("PolygonOnTriangulations") != 0) refuse("polygons in a body's stored form");
        const int nSurfaces = section("Surfaces");
        m_surfaces.reserve(static_cast<std::size_t>(nSurfaces));
        for (int i = 0; i < nSurfaces; ++i) m_surfaces.push_back(surface(0));
        if (section("Triangulations") != 0) refuse("triangulations in a body's stored form");
        text("\n");
        shapes();
        if (m_at != m_end) refuse("%zu bytes after the body", static_cast<std::size_t>(m_end - m_at));
    }

private:
    // --- bytes --------------------------------------------------------------------
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_at); }
    std::size_t offset() const { return static_cast<std::size_t>(m_at - m_begin); }
    void need(unsigned long long n) {
        if (n > left()) refuse("%llu bytes needed at byte %zu, %zu left", n, offset(), left());
    }
    int byte() {
        need(1);
        return *m_at++;
    }
    std::int32_t integer() {
        need(4);
        std::int32_t v;
        std::memcpy(&v, m_at, 4);
        m_at += 4;
        return v;
    }
    double number() {
        need(8);
        double v;
        std::memcpy(&v, m_at, 8);
        m_at += 8;
        if (!(std::fabs(v) <= kMaxMagnitude)) refuse("value %g at byte %zu", v, offset() - 8);
        return v;
    }
    double positive(double least) {
        const double v = number();
        if (!(v >= least)) refuse("value %g below %g at byte %zu", v, least, offset() - 8);
        return v;
    }
    bool flag() {
        const int b = byte();
        if (b > 1) refuse("flag %d at byte %zu", b, offset() - 1);
        return b == 1;
    }
    int enumerator(int last, const char* what) {
        const int b = byte();
        if (b > last) refuse("%s %d at byte %zu", what, b, offset() - 1);
        return b;
    }
    // A count the reader allocates by: each of its records takes at least
    // `record` bytes of what is left.
    int count(std::int32_t n, unsigned long long record, const char* what, int least = 0) {
        if (n < least || static_cast<unsigned long long>(n) * record > left())
            refuse("%d %s with %zu bytes left at byte %zu", n, what, left(), offset());
        return n;
    }
    // An index into a table of `size` entries (1-based; 0 only where allowed).
    int index(int size, const char* what, bool zero = false) {
        const std::int32_t i = integer();
        if (i < (zero ? 0 : 1) || i > size) refuse("%s %d of %d at byte %zu", what, i, size, offset() - 4);
        return i;
    }
    int location() { return index(static_cast<int>(m_locations.size()), "location", true); }
    void text(std::string_view expected) {
        need(expected.size());
        if (std::memcmp(m_at, expected.data(), expected.size()) != 0)
            refuse("expected \"%.*s\" at byte %zu", static_cast<int>(expected.size()), expected.data(), offset());
        m_at += expected.size();
    }
    // "<name> <count>\n", the count bounded by the bytes left (a record takes at least one).
    int section(std::string_view name) {
        text(name);
        text(" ");
        long long n = 0;
        int digits = 0;
        while (left() > 0 && *m_at >= '0' && *m_at <= '9' && digits < 10) {
            n = 10 * n + (*m_at++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 9)
            refuse("bad count of %.*s at byte %zu", static_cast<int>(name.size()), name.data(), offset());
        text("\n");
        return count(static_cast<std::int32_t>(n), 1, name.data());
    }

    void header() {
        static const char* const versions[] = {"\nOpen CASCADE Topology V4, (c) Open Cascade\n",
                                               "\nOpen CASCADE Topology V3 (c)\n"};
        for (const char* v : versions) {
            const std::size_t n = std::strlen(v);
            if (left() >= n && std::memcmp(m_at, v, n) == 0) {
                m_at += n;
                return;
            }
        }
        refuse("no stored form of a known version");
    }

    // --- vectors and frames ---------------------------------------------------------
    void point(int dimension, double* out = nullptr) {
        for (int k = 0; k < dimension; ++k) {
            const double v = number();
            if (out) out[k] = v;
        }
    }
    void direction(int dimension, double* out) {
        double length2 = 0.0;
        for (int k = 0; k < dimension; ++k) {
            out[k] = number();
            length2 += out[k] * out[k];
        }
        if (!(std::fabs(std::sqrt(length2) - 1.0) <= kUnitLengthTolerance))
            refuse("direction of length %g at byte %zu", std::sqrt(length2), offset());
    }
    // Location, main direction, X and Y directions.
    void frame3d() {
        double main[3], x[3], y[3];
        point(3);
        direction(3, main);
        direction(3, x);
        direction(3, y);
        const double c[3] = {main[1] * x[2] - main[2] * x[1], main[2] * x[0] - main[0] * x[2],
                             main[0] * x[1] - main[1] * x[0]};
        if (!(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) >= kMinFrameSine))
            refuse("frame with parallel directions at byte %zu", offset());
    }
    // Location, X and Y directions of a frame of the parameter plane.
    void frame2d(double* origin) {
        double x[2], y[2];
        point(2, origin);
        direction(2, x);
        direction(2, y);
    }

    // --- locations --------------------------------------------------------------------
    void locations() {
        const int n = section("Locations");
        int datums = 0;
        for (int i = 0; i < n; ++i) {
            const int type = byte();
            Location l;
            if (type == 1) {
                rigid_motion();
                l.emplace_back(++datums, 1);
            } else if (type == 2) {
                for (int factor = index(static_cast<int>(m_locations.size()), "location factor", true); factor != 0;
                     factor = index(static_cast<int>(m_locations.size()), "location factor", true)) {
                    const long long p = integer();
                    if (p < -kMaxLocationPower || p > kMaxLocationPower) refuse("location power %lld", p);
                    l = multiplied(powered(m_locations[static_cast<std::size_t>(factor - 1)], p), l);
                }
            } else {
                refuse("location of kind %d at byte %zu", type, offset() - 1);
            }
            // The reader's table keeps only new locations other than the identity.
            if (!l.empty() && std::find(m_locations.begin(), m_locations.end(), l) == m_locations.end())
                m_locations.push_back(std::move(l));
        }
    }
    void rigid_motion() {
        double m[3][4];
        for (auto& row : m)
            for (double& v : row) v = number();
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                const double dot = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
                if (!(std::fabs(dot - (a == b ? 1.0 : 0.0)) <= kRotationTolerance))
                    refuse("location that is no rigid motion at byte %zu", offset());
            }
    }
    static void limit(const Location& l) {
        if (l.size() > kMaxLocationFactors) refuse("location of %zu factors", l.size());
        for (const auto& f : l)
            if (f.second < -kMaxLocationPower || f.second > kMaxLocationPower) refuse("location power %lld", f.second);
    }
    // a * b as the reader forms it: b's factors go in front of a's, each joining
    // the first factor of the product when both name the same datum.
    static Location multiplied(const Location& a, const Location& b) {
        Location result = a;
        for (auto it = b.rbegin(); it != b.rend(); ++it) {
            long long p = it->second;
            if (!result.empty() && result.front().first == it->first) {
                p += result.front().second;
                result.pop_front();
            }
            if (p != 0) result.emplace_front(it->first, p);
        }
        limit(result);
        return result;
    }
    static Location inverted(const Location& l) {
        Location result;
        for (const auto& f : l) result = multiplied(result, Location{{f.first, -f.second}});
        return result;
    }
    static Location powered(const Location& l, long long p) {
        if (l.empty() || p == 1) return l;
        if (p == 0) return {};
        if (l.size() == 1) {
            Location one{{l.front().first, l.front().second * p}};
            limit(one);
            return one;
        }
        Location result;
        const Location base = p > 0 ? l : inverted(l);
        for (long long k = 0; k < (p > 0 ? p : -p); ++k) result = multiplied(base, result);
        return result;
    }

    // --- curves and surfaces ------------------------------------------------------------
    // Degree, pole and knot counts of a B-spline, held against the bytes left.
    struct Spline {
        bool rational = false, periodic = false;
        int degree = 0, poles = 0, knots = 0;
    };
    int degree() {
        need(2);
        const int d = m_at[0] | (m_at[1] << 8);
        m_at += 2;
        if (d < 1 || d > Geom_BSplineCurve::MaxDegree()) refuse("degree %d at byte %zu", d, offset() - 2);
        return d;
    }
    void weight() { positive(kMinWeight); }
    // Knots and multiplicities; the window of a periodic spline.
    Window knots(int n, int deg, bool periodic) {
        need(12ULL * static_cast<unsigned>(n));
        double first = 0.0, previous = 0.0;
        for (int i = 0; i < n; ++i) {
            const double k = number();
            const std::int32_t m = integer();
            if (i > 0 && !(k > previous)) refuse("knot %d (%g) not above knot %d (%g)", i, k, i - 1, previous);
            const bool end = i == 0 || i == n - 1;
            if (m < 1 || m > deg + (end ? 1 : 0)) refuse("knot %d of multiplicity %d, degree %d", i, m, deg);
            if (i == 0) first = k;
            previous = k;
        }
        Window w;
        if (periodic) {
            w.periodic = true;
            w.lo = first;
            w.hi = previous;
            const double scale = std::max({1.0, std::fabs(first), std::fabs(previous)});
            if (!(w.hi - w.lo >= kMinRelativePeriod * scale))
                refuse("period %g of knots %g to %g", w.hi - w.lo, w.lo, w.hi);
        }
        return w;
    }
    // A parameter a periodic spline is asked at: within kMaxPeriods of its knots.
    static void within(const Window& w, double t, const char* what) {
        if (!w.periodic) return;
        const double reach = kMaxPeriods * (w.hi - w.lo);
        if (!(t >= w.lo - reach && t <= w.hi + reach))
            refuse("%s %g far outside the period %g to %g", what, t, w.lo, w.hi);
    }
    static void nest(int depth) {
        if (depth > kMaxGeometryNesting) refuse("geometry nested %d deep", depth);
    }

    Curve2d curve2d(int depth) {
        nest(depth);
        Curve2d c;
        const int type = byte();
        switch (type) {
        case 1:  // line
            c.kind = Curve2d::line;
            point(2, c.origin);
            direction(2, c.direction);
            return c;
        case 2:    // circle
        case 3:    // ellipse
        case 5: {  // hyperbola
            frame2d(c.origin);
            const double major = positive(0.0);
            const double minor = type == 2 ? major : positive(0.0);
            if (type == 3 && minor > major) refuse("ellipse radii %g below %g", major, minor);
            if (type == 5) {
                c.kind = Curve2d::hyperbola;
                c.a = major;
                c.b = minor;
            } else {
                set_box(c, c.origin, major);
            }
            return c;
        }
        case 4:  // parabola
            frame2d(c.origin);
            c.kind = Curve2d::parabola;
            c.a = positive(kMinWeight);
            return c;
        case 6: {  // Bézier
            const bool rational = flag();
            const int deg = degree();
            need(static_cast<unsigned long long>(deg + 1) * (rational ? 24 : 16));
            poles2d(c, deg + 1, rational);
            return c;
        }
        case 7: {  // B-spline
            const bool rational = flag(), periodic = flag();
            const int deg = degree();
            const int nPoles = count(integer(), rational ? 24 : 16, "poles", 2);
            const int nKnots = integer();
            need(static_cast<unsigned long long>(nPoles) * (rational ? 24 : 16));
            poles2d(c, nPoles, rational);
            c.window = knots(count(nKnots, 12, "knots", 2), deg, periodic);
            return c;
        }
        case 8: {  // trimmed: the basis at the same parameters
            const double first = number(), last = number();
            c = curve2d(depth + 1);
            within(c.window, first, "trim");
            within(c.window, last, "trim");
            return c;
        }
        case 9: {  // offset
            const double distance = number();
            c = curve2d(depth + 1);
            c.pad += std::fabs(distance);
            return c;
        }
        default: refuse("curve of kind %d at byte %zu", type, offset() - 1);
        }
    }
    static void set_box(Curve2d& c, const double* centre, double radius) {
        c.box[0] = centre[0] - radius;
        c.box[1] = centre[1] - radius;
        c.box[2] = centre[0] + radius;
        c.box[3] = centre[1] + radius;
    }
    void poles2d(Curve2d& c, int n, bool rational) {
        c.box[0] = c.box[1] = kMaxMagnitude;
        c.box[2] = c.box[3] = -kMaxMagnitude;
        for (int i = 0; i < n; ++i) {
            double p[2];
            point(2, p);
            if (rational) weight();
            c.box[0] = std::min(c.box[0], p[0]);
            c.box[1] = std::min(c.box[1], p[1]);
            c.box[2] = std::max(c.box[2], p[0]);
            c.box[3] = std::max(c.box[3], p[1]);
        }
    }

    Window curve3d(int depth) {
        nest(depth);
        const int type = byte();
        double d[3];
        switch (type) {
        case 1:  // line
            point(3);
            direction(3, d);
            return {};
        case 2:  // circle
        case 3:  // ellipse
        case 4:  // parabola
        case 5:  // hyperbola
            frame3d();
            if (type == 4) {
                positive(kMinWeight);  // focal length
            } else {
                const double major = positive(0.0);
                const double minor = type == 2 ? major : positive(0.0);
                if (type == 3 && minor > major) refuse("ellipse radii %g below %g", major, minor);
            }
            return {};
        case 6: {  // Bézier
            const bool rational = flag();
            const int deg = degree();
            need(static_cast<unsigned long long>(deg + 1) * (rational ? 32 : 24));
            for (int i = 0; i <= deg; ++i) {
                point(3);
                if (rational) weight();
            }
            return {};
        }
        case 7: {  // B-spline
            const bool rational = flag(), periodic = flag();
            const int deg = degree();
            const int nPoles = count(integer(), rational ? 32 : 24, "poles", 2);
            const int nKnots = integer();
            need(static_cast<unsigned long long>(nPoles) * (rational ? 32 : 24));
            for (int i = 0; i < nPoles; ++i) {
                point(3);
                if (rational) weight();
            }
            return knots(count(nKnots, 12, "knots", 2), deg, periodic);
        }
        case 8: {  // trimmed
            const double first = number(), last = number();
            const Window w = curve3d(depth + 1);
            within(w, first, "trim");
            within(w, last, "trim");
            return w;
        }
        case 9:  // offset: distance, reference direction, basis
            number();
            direction(3, d);
            return curve3d(depth + 1);
        default: refuse("curve of kind %d at byte %zu", type, offset() - 1);
        }
    }

    Surface surface(int depth) {
        nest(depth);
        const int type = byte();
        Surface s;
        double d[3];
        switch (type) {
        case 1:  // plane
            frame3d();
            return s;
        case 2:  // cylinder
        case 4:  // sphere
            frame3d();
            positive(0.0);
            return s;
        case 3:  // cone: radius, half angle
            frame3d();
            positive(0.0);
            number();
            return s;
        case 5:  // torus
            frame3d();
            positive(0.0);
            positive(0.0);
            return s;
        case 6:  // linear extrusion: direction, basis curve (u)
            direction(3, d);
            s.u = curve3d(depth + 1);
            return s;
        case 7:  // revolution: axis location and direction, basis curve (v)
            point(3);
            direction(3, d);
            s.v = curve3d(depth + 1);
            return s;
        case 8: {  // Bézier
            const bool urational = flag(), vrational = flag();
            const int ud = degree(), vd = degree();
            const unsigned long long n = static_cast<unsigned long long>(ud + 1) * static_cast<unsigned>(vd + 1);
            need(n * (urational || vrational ? 32 : 24));
            for (unsigned long long i = 0; i < n; ++i) {
                point(3);
                if (urational || vrational) weight();
            }
            return s;
        }
        case 9: {  // B-spline
            const bool urational = flag(), vrational = flag(), uperiodic = flag(), vperiodic = flag();
            const int ud = degree(), vd = degree();
            const std::int32_t nu = integer(), nv = integer(), nuk = integer(), nvk = integer();
            const unsigned long long record = urational || vrational ? 32 : 24;
            if (nu < 2 || nv < 2) refuse("%d by %d poles", nu, nv);
            need(static_cast<unsigned long long>(nu) * static_cast<unsigned>(nv) * record);
            for (long long i = 0; i < static_cast<long long>(nu) * nv; ++i) {
                point(3);
                if (urational || vrational) weight();
            }
            s.u = knots(count(nuk, 12, "knots", 2), ud, uperiodic);
            s.v = knots(count(nvk, 12, "knots", 2), vd, vperiodic);
            return s;
        }
        case 10: {  // rectangular trim: the basis at the same parameters
            double bounds[4];
            point(4, bounds);
            s = surface(depth + 1);
            within(s.u, bounds[0], "trim");
            within(s.u, bounds[1], "trim");
            within(s.v, bounds[2], "trim");
            within(s.v, bounds[3], "trim");
            return s;
        }
        case 11:  // offset
            number();
            return surface(depth + 1);
        default: refuse("surface of kind %d at byte %zu", type, offset() - 1);
        }
    }

    // The box of a curve's values over [t0, t1]: u low, v low, u high, v high.
    static void values(const Curve2d& c, double t0, double t1, double* box) {
        const double t = std::max(std::fabs(t0), std::fabs(t1));
        double reach = 0.0;
        switch (c.kind) {
        case Curve2d::line:
            for (int k = 0; k < 2; ++k) {
                const double a = c.origin[k] + t0 * c.direction[k], b = c.origin[k] + t1 * c.direction[k];
                box[k] = std::min(a, b);
                box[k + 2] = std::max(a, b);
            }
            break;
        case Curve2d::bounded: std::copy(c.box, c.box + 4, box); break;
        case Curve2d::parabola: reach = t * t / (4.0 * c.a) + t; break;
        case Curve2d::hyperbola: reach = c.a * std::cosh(t) + c.b * std::sinh(t); break;
        }
        if (c.kind == Curve2d::parabola || c.kind == Curve2d::hyperbola) {
            box[0] = c.origin[0] - reach;
            box[1] = c.origin[1] - reach;
            box[2] = c.origin[0] + reach;
            box[3] = c.origin[1] + reach;
        }
        for (int k = 0; k < 2; ++k) {
            box[k] -= c.pad;
            box[k + 2] += c.pad;
        }
        for (int k = 0; k < 4; ++k)
            if (!(std::fabs(box[k]) <= kMaxMagnitude)) refuse("curve on a surface reaches %g", box[k]);
    }
    // A curve on surface `s` over [t0, t1]: the curve's own periodic window and
    // the surface's windows at the curve's values.
    void on_surface(int pcurve, int s, double t0, double t1) {
        const Curve2d& c = m_curves2d[static_cast<std::size_t>(pcurve - 1)];
        within(c.window, t0, "parameter");
        within(c.window, t1, "parameter");
        double box[4] = {0, 0, 0, 0};
        values(c, std::min(t0, t1), std::max(t0, t1), box);
        const Surface& surf = m_surfaces[static_cast<std::size_t>(s - 1)];
        within(surf.u, box[0], "u");
        within(surf.u, box[2], "u");
        within(surf.v, box[1], "v");
        within(surf.v, box[3], "v");
    }

    // --- shapes ------------------------------------------------------------------------
    int curves2d() const { return static_cast<int>(m_curves2d.size()); }
    int curves3d() const { return static_cast<int>(m_curves.size()); }
    int surfaces() const { return static_cast<int>(m_surfaces.size()); }

    void vertex() {
        positive(0.0);  // tolerance
        point(3);
        for (;;) {
            const int kind = enumerator(3, "point representation");
            if (kind == 0) return;
            const double t = number();
            if (kind == 1) {
                within(m_curves[static_cast<std::size_t>(index(curves3d(), "curve") - 1)], t, "parameter");
            } else if (kind == 2) {
                const int pcurve = index(curves2d(), "curve on surface");
                on_surface(pcurve, index(surfaces(), "surface"), t, t);
            } else {
                const double v = number();
                const Surface& s = m_surfaces[static_cast<std::size_t>(index(surfaces(), "surface") - 1)];
                within(s.u, t, "u");
                within(s.v, v, "v");
            }
            location();
        }
    }

    // An edge's curves are evaluated over the whole of its parameter ranges
    // (a check compares them at the same parameters): each is held to the hull
    // of all of them.
    void edge() {
        positive(0.0);  // tolerance
        flag();         // same parameter
        flag();         // same range
        flag();         // degenerated
        struct Use {
            int curve = 0, pcurve = 0, pcurve2 = 0, surface = 0;
        };
        std::vector<Use> uses;
        double lo = kMaxMagnitude, hi = -kMaxMagnitude;
        for (;;) {
            const int kind = enumerator(4, "curve representation");
            if (kind == 0) break;
            Use use;
            if (kind == 1) {
                use.curve = index(curves3d(), "curve");
                location();
            } else if (kind == 2 || kind == 3) {
                use.pcurve = index(curves2d(), "curve on surface");
                if (kind == 3) {
                    use.pcurve2 = index(curves2d(), "curve on surface");
                    enumerator(kLastContinuity, "continuity");
                }
                use.surface = index(surfaces(), "surface");
                location();
            } else {
                enumerator(kLastContinuity, "continuity");
                index(surfaces(), "surface");
                location();
                index(surfaces(), "surface");
                location();
                continue;
            }
            const double t0 = number(), t1 = number();
            lo = std::min({lo, t0, t1});
            hi = std::max({hi, t0, t1});
            uses.push_back(use);
        }
        for (const Use& use : uses) {
            if (use.curve) {
                within(m_curves[static_cast<std::size_t>(use.curve - 1)], lo, "parameter");
                within(m_curves[static_cast<std::size_t>(use.curve - 1)], hi, "parameter");
            }
            if (use.pcurve) on_surface(use.pcurve, use.surface, lo, hi);
            if (use.pcurve2) on_surface(use.pcurve2, use.surface, lo, hi);
        }
    }

    void face() {
        flag();         // natural restriction
        positive(0.0);  // tolerance
        index(surfaces(), "surface");
        location();
        if (byte() != 0) refuse("face with a triangulation at byte %zu", offset() - 1);
    }

    // Whether a shape of type `child` may be a sub-shape of one of type `parent`.
    static bool holds(int parent, int child) {
        switch (parent) {
        case TopAbs_COMPOUND: return true;
        case TopAbs_COMPSOLID: return child == TopAbs_SOLID;
        case TopAbs_SOLID: return child == TopAbs_SHELL || child == TopAbs_EDGE || child == TopAbs_VERTEX;
        case TopAbs_SHELL: return child == TopAbs_FACE;
        case TopAbs_FACE: return child == TopAbs_WIRE || child == TopAbs_VERTEX;
        case TopAbs_WIRE: return child == TopAbs_EDGE;
        case TopAbs_EDGE: return child == TopAbs_VERTEX;
        default: return false;
        }
    }

    // A use of shape number n - index + 1 among the `known` read so far; its number.
    int reference(int n, int known) {
        const int orientation = byte();
        if (orientation == '*') return 0;
        if (orientation > kLastOrientation) refuse("orientation %d at byte %zu", orientation, offset() - 1);
        const std::int32_t i = integer();
        const long long number = static_cast<long long>(n) - i + 1;
        if (number < 1 || number > known) refuse("shape %lld of %d at byte %zu", number, known, offset() - 4);
        location();
        return static_cast<int>(number);
    }

    void shapes() {
        const int n = section("TShapes");
        std::vector<int> types(static_cast<std::size_t>(n) + 1);
        std::vector<long long> uses(static_cast<std::size_t>(n) + 1);
        std::vector<int> depths(static_cast<std::size_t>(n) + 1);
        const long long maxUses = kMaxUsesPerShape * (static_cast<long long>(n) + 1);
        for (int i = 1; i <= n; ++i) {
            const int type = enumerator(kLastShapeType, "shape type");
            if (type == TopAbs_VERTEX)
                vertex();
            else if (type == TopAbs_EDGE)
                edge();
            else if (type == TopAbs_FACE)
                face();
            for (int f = 0; f < 7; ++f) flag();
            long long used = 1;
            int depth = 1;
            for (int child = reference(n, i - 1); child != 0; child = reference(n, i - 1)) {
                if (!holds(type, types[static_cast<std::size_t>(child)]))
                    refuse("shape of type %d in one of type %d", types[static_cast<std::size_t>(child)], type);
                used += uses[static_cast<std::size_t>(child)];
                if (used > maxUses) refuse("%d shapes used more than %lld times", n, maxUses);
                depth = std::max(depth, depths[static_cast<std::size_t>(child)] + 1);
            }
            if (depth > kMaxShapeDepth) refuse("shapes nested %d deep", depth);
            types[static_cast<std::size_t>(i)] = type;
            uses[static_cast<std::size_t>(i)] = used;
            depths[static_cast<std::size_t>(i)] = depth;
        }
        if (reference(n, n) == 0) refuse("no shape");
    }

    const unsigned char* m_at;
    const unsigned char* const m_begin;
    const unsigned char* const m_end;
    std::vector<Location> m_locations;
    std::vector<Curve2d> m_curves2d;
    std::vector<Window> m_curves;
    std::vector<Surface> m_surfaces;
};

}  // namespace

std::string stored_form_fault(const char* bytes, std::size_t n) {
    try {
        Walk(bytes, n).run();
        return {};
    } catch (const Refused& refused) {
        return refused.why;
    }
}

namespace {

bool known_orientations(const TopoDS_Shape& shape) {
    if (shape.Orientation() > TopAbs_EXTERNAL || shape.ShapeType() > TopAbs_VERTEX) return false;
    for (TopoDS_Iterator it(shape, Standard_False, Standard_False); it.More(); it.Next())
        if (!known_orientations(it.Value())) return false;
    return true;
}

}  // namespace

std::string read_shape_fault(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return "no shape";
    if (!known_orientations(shape)) return "a sub-shape of unknown type or orientation";
    if (!TopExp_Explorer(shape, TopAbs_EDGE).More()) return "a body without edges";
    if (!BRepCheck_Analyzer(shape).IsValid()) return "the shape read is not valid";
    return {};
}

}  // namespace tk
