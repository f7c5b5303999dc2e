// 2D hull services: monotone-chain convex hull, openings of a closed polyline
// against its hull and their classification, line intersection and the
// intersection of two convex polygons.
#include "numerics/hull2d.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>
#include <numera/tol.h>
#include <numera/vec.h>
#include <numera/vector.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Point2;
using Orvo::Math::Vector2;

namespace {

// Edge directions of the openings walk shorter than the zero-vector tolerance have none.
using Orvo::Numera::kZeroVectorTolerance;
// Lines closer to parallel than this (|e f - g^2|) have no intersection.
constexpr double kParallelTol = 0.001;
constexpr double kMeetTol = 0.001;

template <class T>
T* AllocateOrNull(std::size_t count) {
    try {
        return static_cast<T*>(SM_alloc(count * sizeof(T)));
    } catch (const Orvo::Error::Severe& e) {
        if (e.IsOutOfMemory()) return nullptr;
        throw;
    }
}

// The cross product of the plane vectors (ax, ay) and (bx, by).
double Cross(double ax, double ay, double bx, double by) { return Cross(Vector2{ax, ay}, Vector2{bx, by}); }

// Distances within this fraction of the polygons' size count as contact.
constexpr double kContactRelative = 1e-12;

// A convex counter-clockwise polygon by its vertices and edge vectors: edge i
// runs from vertex i - 1 along E(i), the inside on its left.
struct Polygon {
    int n;
    const Point2* X;
    const Vector2* E;
    double on_tol;  // distances that count as zero

    const Point2& EdgeStart(int i) const { return X[(i + n - 1) % n]; }
    // Signed distance of Y from the line of edge i, scaled by the edge's
    // length (positive inside); zero within the contact tolerance.
    double Side(int i, const Point2& Y) const {
        const double s = Cross(E[i], Y - EdgeStart(i));
        return std::fabs(s) <= on_tol * std::hypot(E[i].x, E[i].y) ? 0.0 : s;
    }
    // Y inside and off the boundary: strictly on the left of every edge that
    // has a length (a polygon without one contains nothing strictly).
    bool StrictlyContains(const Point2& Y) const {
        bool edge = false;
        for (int i = 0; i < n; ++i) {
            if (E[i].x == 0.0 && E[i].y == 0.0) continue;
            edge = true;
            if (!(Side(i, Y) > 0.0)) return false;
        }
        return edge;
    }
};

// Twice the signed area of a closed polygon.
double DoubleArea(const std::vector<Point2>& poly) {
    double area = 0.0;
    for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
        const Point2& h = poly[(i + n - 1) % n];
        area += h.x * poly[i].y - h.y * poly[i].x;
    }
    return area;
}

// The points of a set without area, as the ends of the segment they span
// (the lower x first, then the lower y), or one point when they lie within
// `tol` of each other.
std::vector<Point2> SpanEnds(const std::vector<Point2>& points, double tol) {
    if (points.empty()) return {};
    auto farthest = [&](const Point2& from) {
        const Point2* far = &points[0];
        for (const Point2& X : points)
            if (std::hypot(X.x - from.x, X.y - from.y) > std::hypot(far->x - from.x, far->y - from.y)) far = &X;
        return *far;
    };
    const Point2 A = farthest(points[0]), B = farthest(A);
    if (std::hypot(B.x - A.x, B.y - A.y) <= tol) return {A};
    const bool a_first = A.x < B.x || (A.x == B.x && A.y < B.y);
    return a_first ? std::vector<Point2>{A, B} : std::vector<Point2>{B, A};
}

// A closed half-plane: the points on the left of the line through `at` along
// `dir`, or on it.
struct HalfPlane {
    Point2 at;
    Vector2 dir;
    // As Polygon::Side.
    double Side(const Point2& Y, double on_tol) const {
        const double s = Cross(dir, Y - at);
        return std::fabs(s) <= on_tol * std::hypot(dir.x, dir.y) ? 0.0 : s;
    }
};

// The half-planes whose common part is the polygon: the lines of its edges
// when it has area; for vertices that span a segment only, its line both ways
// and a cap across each end; for vertices that are one point, two lines
// through it both ways. (The edges of a polygon without area would leave it
// unbounded along its segment.)
std::vector<HalfPlane> Bounds(const Polygon& b) {
    const std::vector<Point2> vertices(b.X, b.X + b.n);
    const std::vector<Point2> ends = SpanEnds(vertices, b.on_tol);
    std::vector<HalfPlane> bounds;
    if (ends.size() == 1) {
        const Point2& A = ends[0];
        for (const Vector2& d : {Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1}, Vector2{0, -1}})
            bounds.push_back({A, d});
        return bounds;
    }
    const Point2 &A = ends[0], &B = ends[1];
    const Vector2 u = B - A;
    double width = 0.0;
    for (const Point2& X : vertices) width = std::max(width, std::fabs(Cross(u, X - A)) / std::hypot(u.x, u.y));
    if (width <= b.on_tol) {
        // (X - A) . u >= 0 and (X - B) . u <= 0 as left sides of the caps
        return {{A, u}, {B, Vector2{-u.x, -u.y}}, {A, Vector2{u.y, -u.x}}, {B, Vector2{-u.y, u.x}}};
    }
    for (int i = 0; i < b.n; ++i) bounds.push_back({b.EdgeStart(i), b.E[i]});
    return bounds;
}

// Intersection of the convex polygons a and b, closed sets: a clipped by each
// half-plane of b's bounds in turn (a convex subject stays convex, so each clip
// is exact up to rounding, whatever the contacts). Vertices repeated or lying
// on the segment between their neighbours are dropped. An intersection without
// area (polygons touching at a point or along an edge, or a polygon without
// area meeting the other) is given by the ends of the segment it spans, or its
// one point; no intersection is empty.
std::vector<Point2> ClipConvex(const Polygon& a, const Polygon& b) {
    std::vector<Point2> poly(a.X, a.X + a.n), next;
    std::vector<double> side;
    for (const HalfPlane& bound : Bounds(b)) {
        if (poly.empty()) break;
        const std::size_t n = poly.size();
        side.resize(n);
        for (std::size_t i = 0; i < n; ++i) side[i] = bound.Side(poly[i], b.on_tol);
        next.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t h = (i + n - 1) % n;
            const double sp = side[h], sc = side[i];
            // The edge from poly[h] to poly[i] crosses the line strictly.
            if ((sp < 0.0 && sc > 0.0) || (sp > 0.0 && sc < 0.0)) {
                const double t = sp / (sp - sc);
                next.push_back(
                    Point2{poly[h].x + t * (poly[i].x - poly[h].x), poly[h].y + t * (poly[i].y - poly[h].y)});
            }
            if (sc >= 0.0) next.push_back(poly[i]);
        }
        poly.swap(next);
    }
    const std::vector<Point2> clipped = poly;
    // Drop repeated vertices and vertices on the line of their neighbours,
    // pass after pass until none is left to drop.
    for (bool dropped = true; dropped && poly.size() >= 3;) {
        dropped = false;
        for (std::size_t i = 0; poly.size() >= 3 && i < poly.size();) {
            const std::size_t n = poly.size();
            const Point2& h = poly[(i + n - 1) % n];
            const Point2& c = poly[i];
            const Point2& f = poly[(i + 1) % n];
            const double base = std::hypot(f.x - h.x, f.y - h.y);
            const bool repeated = std::hypot(c.x - h.x, c.y - h.y) <= a.on_tol;
            if (repeated || std::fabs(Cross(f - h, c - h)) <= a.on_tol * base) {
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
            } else {
                ++i;
            }
        }
    }
    if (poly.size() < 3 || !(DoubleArea(poly) > 0.0)) return SpanEnds(clipped, a.on_tol);
    return poly;
}

}  // namespace

int HULL2D_find_hull(const double* points, int n, int** hull) {
    if (hull) *hull = nullptr;
    if (!points || !hull || n <= 0) return RDEBUG_REFUSE(0, __func__, "no points or output, or %d points", n);
    // Coordinates that are not finite have no place in the x-y order the chains
    // sort by: no hull.
    for (int i = 0; i < 2 * n; ++i) {
        if (!std::isfinite(points[i])) return RDEBUG_REFUSE(0, __func__, "point %d not finite", i / 2);
    }
    std::vector<int> ref(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) ref[i] = i;
    auto X = [points](int r) { return points[2 * r]; };
    auto Y = [points](int r) { return points[2 * r + 1]; };
    // Turn (p, q, r) not strictly counter-clockwise.
    auto NotLeftTurn = [&](int p, int q, int r) {
        return Cross(X(q) - X(p), Y(q) - Y(p), X(r) - X(q), Y(r) - Y(q)) <= 0.0;
    };
    // Builds a chain in place from position `first` over positions first .. last;
    // points dropped from the chain are swapped behind it, so they stay in the
    // array. Returns the chain's last position (first + 1 for a range of one
    // position, so that one point makes a hull of that point twice).
    auto Chain = [&](int first, int last) {
        int top = first + 1;
        for (int i = first + 2; i <= last; ++i) {
            while (top > first && NotLeftTurn(ref[top - 1], ref[top], ref[i])) --top;
            ++top;
            std::swap(ref[top], ref[i]);
        }
        return top;
    };

    std::stable_sort(ref.begin(), ref.begin() + n,
                     [&](int p, int q) { return X(p) < X(q) || (X(p) == X(q) && Y(p) > Y(q)); });
    const int a = Chain(0, n - 1);
    ref[n] = ref[0];
    std::stable_sort(ref.begin() + a, ref.end(),
                     [&](int p, int q) { return X(p) > X(q) || (X(p) == X(q) && Y(p) < Y(q)); });
    const int b = Chain(a, n) - a;

    const int count = a + b;
    int* out = AllocateOrNull<int>(static_cast<std::size_t>(count));
    if (!out) return RDEBUG_REFUSE(0, __func__, "out of memory for %d hull points", count);
    for (int i = 0; i < count; ++i) out[i] = ref[i];
    *hull = out;
    return count;
}

void HULL2D_find_openings(const int* hull, int hull_count, const double* points, int n, double tolerance,
                          int* opening_count, int** openings) {
    if (opening_count) *opening_count = 0;
    if (openings) *openings = nullptr;
    if (!hull || !points || !opening_count || !openings || n <= 0 || hull_count <= 0) {
        RDEBUG_REFUSAL(__func__, "no hull, points or output, or %d points and %d hull points", n, hull_count);
        return;
    }
    std::vector<unsigned char> marked(n, 0);
    for (int i = 0; i < hull_count; ++i) {
        if (hull[i] >= 0 && hull[i] < n) marked[hull[i]] = 1;
    }
    int a = -1;
    for (int i = 0; i < n && a < 0; ++i) {
        if (marked[i]) a = i;
    }
    if (a < 0) return;  // no hull vertex among the points: nothing to walk
    const int capacity = n / 2;
    if (capacity == 0) return;
    int* pairs = AllocateOrNull<int>(2 * static_cast<std::size_t>(capacity));
    if (!pairs) {
        RDEBUG_REFUSAL(__func__, "out of memory for %d openings", capacity);
        return;
    }
    int found = 0;

    auto next = [n](int i) { return (i + 1) % n; };
    auto next_marked = [&](int j) {
        int k = next(j);
        while (!marked[k]) k = next(k);
        return k;
    };
    auto px = [points](int i) { return points[2 * i]; };
    auto py = [points](int i) { return points[2 * i + 1]; };

    // The walk only moves forward along the polyline and ends on coming back to
    // a: one turn at most.
    int j = a;
    bool done = false;
    while (!done) {
        // The hull edge from j to the next hull vertex k.
        const int k = next_marked(j);
        const double d[2] = {px(j) - px(k), py(j) - py(k)};
        double length = 0.0, u[2] = {0.0, 0.0};
        if (VEC2_unitize(d, kZeroVectorTolerance, &length, u) != 1) {
            j = next(j);
            if (j == a) break;
            continue;
        }
        // Along this edge: the stretches that leave it.
        int e = next(j);
        for (;;) {
            while (e != k && std::fabs(Cross(px(e) - px(k), py(e) - py(k), u[0], u[1])) > tolerance) e = next(e);
            const int steps = (e - j + n) % n;
            if (steps > 1 && found < capacity) {
                pairs[2 * found] = j;
                pairs[2 * found + 1] = e;
                ++found;
            }
            if (e == a) {
                done = true;
                break;
            }
            if (e == k) {
                j = k;
                break;
            }
            j = e;
            e = next(e);
        }
    }
    if (found == 0) {
        SM_free(pairs);
        return;
    }
    *opening_count = found;
    *openings = pairs;
}

int HULL2D_classify_openings(int start, int end, const double* points, int n, double opening_angle, double step_length,
                             double angle_tolerance, double* angle, int extreme[2], double turning[2]) {
    if (extreme) {
        extreme[0] = start;
        extreme[1] = end;
    }
    if (turning) turning[0] = turning[1] = 0.0;
    if (angle) *angle = 0.0;
    if (!points || !extreme || !turning || !angle || n <= 0 || start < 0 || start >= n || end < 0 || end >= n)
        return RDEBUG_REFUSE(1, __func__, "no points or outputs, or ends %d and %d outside [0, %d)", start, end, n);
    // Half the opening angle (degrees) widens the steep band around 90 to 270;
    // the margin keeps a step at exactly that angle out of it.
    constexpr double kHalfAngleMargin = 1e-10;
    const double m = opening_angle / 2.0 - kHalfAngleMargin;
    const double s2 = step_length * step_length;
    auto P = [points](int i) { return Point2{points[2 * i], points[2 * i + 1]}; };
    const Vector2 chord = P(end) - P(start);
    if (Dot(chord, chord) <= s2)
        return RDEBUG_REFUSE(1, __func__, "chord of length %g within a step %g", std::sqrt(Dot(chord, chord)),
                             step_length);

    const double reference[3] = {0.0, 0.0, -1.0};
    const double chord3[3] = {chord.x, chord.y, 0.0};
    double prev3[3] = {chord.x, chord.y, 0.0};
    bool undercut = false, steep = false;
    double sum = 0.0, max_sum = 0.0, min_sum = 0.0;
    int cur = start;
    int guard = n + 1;
    while (cur != end && guard-- > 0) {
        // The next point farther than the step from the current one.
        int idx = cur;
        Vector2 g{};
        bool have = false;
        do {
            idx = (idx + 1) % n;
            g = P(idx) - P(cur);
            if (Dot(g, g) > s2) {
                have = true;
                break;
            }
        } while (idx != end);
        if (!have) break;
        const double g3[3] = {g.x, g.y, 0.0};
        const double phi = VEC3_angle_between(chord3, g3, reference) * Orvo::Math::kDegreesPerRadian;
        if (angle_tolerance + 90.0 < phi && phi < 270.0 - angle_tolerance) {
            undercut = true;
        } else if (90.0 - m <= phi && phi <= 270.0 + m) {
            steep = true;
        }
        double psi = VEC3_angle_between(prev3, g3, reference) * Orvo::Math::kDegreesPerRadian;
        if (psi >= 180.0) psi -= 360.0;
        sum += psi;
        if (sum > max_sum) {
            max_sum = sum;
            extreme[0] = cur;
        }
        if (sum < min_sum) {
            min_sum = sum;
            extreme[1] = idx;
        }
        std::memcpy(prev3, g3, sizeof prev3);
        cur = idx;
    }
    turning[0] = max_sum - 90.0;
    turning[1] = min_sum + 90.0;
    *angle = min_sum + 180.0 - max_sum;
    return undercut ? 0 : (steep ? 1 : 2);
}

bool HULL2D_intersect_rays(Point2 P1, Vector2 D1, Point2 P2, Vector2 D2, double* t1, double* t2, Point2* intersection) {
    double s1 = 0.0, s2 = 0.0;
    const double e = Dot(D2, D2);
    const double f = Dot(D1, D1);
    const double g = Dot(D1, D2);
    const double h = e * f - g * g;
    bool met = false;
    if (std::fabs(h) > kParallelTol) {
        const double d = Dot(P1 - P2, D2);
        const double m = Dot(P2 - P1, D1);
        s1 = (d * g + m * e) / h;
        s2 = (m * g + d * f) / h;
        const Point2 X1{P1.x + s1 * D1.x, P1.y + s1 * D1.y};
        const Point2 X2{P2.x + s2 * D2.x, P2.y + s2 * D2.y};
        if (intersection) *intersection = X1;
        met = std::hypot(X1.x - X2.x, X1.y - X2.y) < kMeetTol;
        if (!met) s1 = s2 = 0.0;
    }
    if (t1) *t1 = s1;
    if (t2) *t2 = s2;
    return met;
}

int HULL2D_find_hull_collision(int N, const Point2* P, const Vector2* V, int M, const Point2* Q, const Vector2* W,
                               int* count, Point2** vertices) {
    if (count) *count = 0;
    if (vertices) *vertices = nullptr;
    if (!count || !vertices || !P || !V || !Q || !W || N < 1 || M < 1)
        return RDEBUG_REFUSE(0, __func__, "no polygons or outputs, or %d and %d vertices", N, M);
    for (int i = 0; i < N; ++i)
        if (!std::isfinite(P[i].x) || !std::isfinite(P[i].y) || !std::isfinite(V[i].x) || !std::isfinite(V[i].y))
            return RDEBUG_REFUSE(0, __func__, "vertex %d of the first polygon not finite", i);
    for (int j = 0; j < M; ++j)
        if (!std::isfinite(Q[j].x) || !std::isfinite(Q[j].y) || !std::isfinite(W[j].x) || !std::isfinite(W[j].y))
            return RDEBUG_REFUSE(0, __func__, "vertex %d of the second polygon not finite", j);

    // Distances below this count as zero: the polygons' size times a few
    // rounding errors, so that shared vertices and edges touch exactly.
    double extent = 0.0;
    for (int i = 0; i < N; ++i) extent = std::max({extent, std::fabs(P[i].x), std::fabs(P[i].y)});
    for (int j = 0; j < M; ++j) extent = std::max({extent, std::fabs(Q[j].x), std::fabs(Q[j].y)});
    const double on_tol = kContactRelative * extent;
    const Polygon p_poly{N, P, V, on_tol}, q_poly{M, Q, W, on_tol};

    // Boundaries that meet anywhere, crossing or touching, give the
    // intersection (1); containment (2, 3) and disjointness (0) hold only for
    // boundaries apart. So one polygon inside the other answers 2 or 3 only when
    // every vertex lies strictly inside; touching from inside, and identical
    // polygons, answer 1 with the inner polygon.
    const bool p_in_q = std::all_of(P, P + N, [&](const Point2& X) { return q_poly.StrictlyContains(X); });
    const bool q_in_p = !p_in_q && std::all_of(Q, Q + M, [&](const Point2& X) { return p_poly.StrictlyContains(X); });
    std::vector<Point2> polygon;
    if (!p_in_q && !q_in_p) polygon = ClipConvex(p_poly, q_poly);

    const std::size_t capacity = std::max(static_cast<std::size_t>(N) + M, polygon.size());
    Point2* out = AllocateOrNull<Point2>(capacity);
    if (!out) return RDEBUG_REFUSE(0, __func__, "out of memory for %d vertices", static_cast<int>(capacity));
    *vertices = out;
    if (p_in_q) return 2;
    if (q_in_p) return 3;
    if (polygon.empty()) return 0;
    std::copy(polygon.begin(), polygon.end(), out);
    *count = static_cast<int>(polygon.size());
    return 1;
}

int HULL2D_find_hull_collision(int N, const Point2* P, int M, const Point2* Q, int* count, Point2** vertices) {
    if (count) *count = 0;
    if (vertices) *vertices = nullptr;
    if (!P || !Q || N < 1 || M < 1) return 0;
    std::vector<Vector2> V(N), W(M);
    for (int i = 0; i < N; ++i) V[i] = P[i] - P[(i + N - 1) % N];
    for (int i = 0; i < M; ++i) W[i] = Q[i] - Q[(i + M - 1) % M];
    return HULL2D_find_hull_collision(N, P, V.data(), M, Q, W.data(), count, vertices);
}
