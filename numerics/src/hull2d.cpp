// 2D hull services: monotone-chain convex hull, openings of a closed polyline
// against its hull and their classification, line intersection and the
// intersection of two convex polygons.
#include "numerics/hull2d.h"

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
// Intersection parameters accepted on an edge, and the match of the first vertex.
constexpr double kEdgeParamTol = 1e-10;
constexpr double kSamePointTol = 1e-10;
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

// True when X lies on the left of the edge from `from` along `dir`, or on it.
bool LeftOrOn(const Point2& from, const Vector2& dir, const Point2& X) { return Cross(dir, X - from) >= 0.0; }

}  // namespace

int HULL2D_find_hull(const double* points, int n, int** hull) {
    if (hull) *hull = nullptr;
    if (!points || !hull || n <= 0) return 0;
    // Coordinates that are not finite have no place in the x-y order the chains
    // sort by: no hull.
    for (int i = 0; i < 2 * n; ++i) {
        if (!std::isfinite(points[i])) return 0;
    }
    if (n == 1) {
        int* out = AllocateOrNull<int>(2);
        if (!out) return 0;
        out[0] = out[1] = 0;
        *hull = out;
        return 2;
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
    // array. Returns the chain's last position.
    auto Chain = [&](int first, int last) {
        int top = first + 1;
        for (int i = first + 2; i <= last; ++i) {
            while (top > first && NotLeftTurn(ref[top - 1], ref[top], ref[i])) --top;
            ++top;
            std::swap(ref[top], ref[i]);
        }
        return top;
    };

    std::stable_sort(ref.begin(), ref.begin() + n, [&](int p, int q) {
        return X(p) < X(q) || (X(p) == X(q) && Y(p) > Y(q));
    });
    const int a = Chain(0, n - 1);
    ref[n] = ref[0];
    std::stable_sort(ref.begin() + a, ref.end(), [&](int p, int q) {
        return X(p) > X(q) || (X(p) == X(q) && Y(p) < Y(q));
    });
    const int b = Chain(a, n) - a;

    const int count = a + b;
    int* out = AllocateOrNull<int>(static_cast<std::size_t>(count));
    if (!out) return 0;
    for (int i = 0; i < count; ++i) out[i] = ref[i];
    *hull = out;
    return count;
}

void HULL2D_find_openings(const int* hull, int hull_count, const double* points, int n, double tolerance,
                          int* opening_count, int** openings) {
    if (opening_count) *opening_count = 0;
    if (openings) *openings = nullptr;
    if (!hull || !points || !opening_count || !openings || n <= 0 || hull_count <= 0) return;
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
    if (!pairs) return;
    int found = 0;

    auto next = [n](int i) { return (i + 1) % n; };
    auto next_marked = [&](int j) {
        int k = next(j);
        while (!marked[k]) k = next(k);
        return k;
    };
    auto px = [points](int i) { return points[2 * i]; };
    auto py = [points](int i) { return points[2 * i + 1]; };

    int j = a;
    // Every step advances along the polyline; one turn plus slack bounds the walk.
    long budget = 4L * n + 8;
    bool done = false;
    while (!done && budget-- > 0) {
        // Step 2: the hull edge from j to the next hull vertex k.
        const int k = next_marked(j);
        const double d[2] = {px(j) - px(k), py(j) - py(k)};
        double length = 0.0, u[2] = {0.0, 0.0};
        if (VEC2_unitize(d, kZeroVectorTolerance, &length, u) != 1) {
            j = next(j);
            if (j == a) break;
            continue;
        }
        // Steps 3 to 5 along this edge.
        int e = next(j);
        for (;;) {
            while (e != k && std::fabs(Cross(px(e) - px(k), py(e) - py(k), u[0], u[1])) > tolerance && budget-- > 0)
                e = next(e);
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
            if (budget-- <= 0) {
                done = true;
                break;
            }
        }
    }
    if (found == 0) {
        SM_free(pairs);
        return;
    }
    *opening_count = found;
    *openings = pairs;
}

int HULL2D_classify_openings(int start, int end, const double* points, int n, double opening_angle,
                             double step_length, double angle_tolerance, double* angle, int extreme[2],
                             double turning[2]) {
    if (extreme) {
        extreme[0] = start;
        extreme[1] = end;
    }
    if (turning) turning[0] = turning[1] = 0.0;
    if (angle) *angle = 0.0;
    if (!points || !extreme || !turning || !angle || n <= 0 || start < 0 || start >= n || end < 0 || end >= n)
        return 1;
    // Half the opening angle (degrees) widens the steep band around 90 to 270;
    // the margin keeps a step at exactly that angle out of it.
    constexpr double kHalfAngleMargin = 1e-10;
    const double m = opening_angle / 2.0 - kHalfAngleMargin;
    const double s2 = step_length * step_length;
    auto P = [points](int i) { return Point2{points[2 * i], points[2 * i + 1]}; };
    const Vector2 chord = P(end) - P(start);
    if (Dot(chord, chord) <= s2) return 1;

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

bool HULL2D_intersect_rays(Point2 P1, Vector2 D1, Point2 P2, Vector2 D2, double* t1, double* t2,
                           Point2* intersection) {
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
    if (!count || !vertices || !P || !V || !Q || !W || N < 1 || M < 1) return 0;
    std::size_t capacity = static_cast<std::size_t>(N) + M;
    Point2* out = AllocateOrNull<Point2>(capacity);
    if (!out) return 0;
    int used = 0;
    // The polygon is sized for N + M vertices; degenerate (nearly collinear or
    // touching) inputs can emit more, so the array grows instead of overflowing.
    auto append = [&](const Point2& p) {
        if (static_cast<std::size_t>(used) == capacity) {
            try {
                out = static_cast<Point2*>(SM_realloc(out, 2 * capacity * sizeof(Point2)));
                capacity *= 2;
            } catch (const Orvo::Error::Severe& e) {
                if (!e.IsOutOfMemory()) throw;
                return;
            }
        }
        out[used++] = p;
    };
    enum class Inside { None, P, Q } inside = Inside::None;
    int a = 0, b = 0;
    int first_iteration = -1;
    const int limit = 2 * (N + M);
    for (int k = 0; k < limit; ++k) {
        const Point2& a_from = P[(a + N - 1) % N];
        const Point2& b_from = Q[(b + M - 1) % M];
        double t1 = 0.0, t2 = 0.0;
        Point2 X;
        if (HULL2D_intersect_rays(a_from, V[a], b_from, W[b], &t1, &t2, &X) && t1 > -kEdgeParamTol &&
            t1 < 1.0 + kEdgeParamTol && t2 > -kEdgeParamTol && t2 < 1.0 + kEdgeParamTol) {
            if (used > 0 && k - first_iteration > 1 &&
                std::hypot(X.x - out[0].x, X.y - out[0].y) < kSamePointTol) {
                break;  // back at the first vertex: the polygon is closed
            }
            append(X);
            if (first_iteration < 0) first_iteration = k;
            inside = LeftOrOn(b_from, W[b], P[a]) ? Inside::P : Inside::Q;
        }
        bool advance_a;
        if (Cross(V[a], W[b]) <= 0.0) {
            advance_a = !LeftOrOn(b_from, W[b], P[a]);
        } else {
            advance_a = LeftOrOn(a_from, V[a], Q[b]);
        }
        if (advance_a) {
            if (inside == Inside::P) append(P[a]);
            a = (a + 1) % N;
        } else {
            if (inside == Inside::Q) append(Q[b]);
            b = (b + 1) % M;
        }
    }
    *vertices = out;
    *count = used;
    if (used > 0) return 1;
    auto inside_all = [](const Point2& X, int n, const Point2* poly, const Vector2* edges) {
        for (int i = 0; i < n; ++i) {
            if (!LeftOrOn(poly[(i + n - 1) % n], edges[i], X)) return false;
        }
        return true;
    };
    if (inside_all(P[0], M, Q, W)) return 2;
    if (inside_all(Q[0], N, P, V)) return 3;
    return 0;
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
