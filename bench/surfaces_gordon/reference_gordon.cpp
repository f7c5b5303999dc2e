// The reference Gordon builder (see reference_gordon.h for the method).
#include "reference_gordon.h"

#include <BSplCLib.hxx>
#include <Extrema_ExtCC.hxx>
#include <Extrema_POnCurv.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <math_Gauss.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>

#include "testsupport/benchmark_pair.h"

namespace reference_gordon {
namespace {

using Curves = std::vector<Handle(Geom_BSplineCurve)>;
using Table = std::vector<std::vector<double>>;  // [profile][guide]

// Knots closer than this are one knot (all curves live on [0, 1] when knots
// are united): curves read from files carry one knot rounded differently,
// and cut to their crossings, which move with the gaps, knots that were one
// part by some 1e-9.
constexpr double kKnotTolerance = 1e-8;
// Fractions of the tolerance: a crossing found within kExact of it is taken as
// found; a curve whose points at the common crossing parameters lie within
// kCommon of its own crossings already crosses at common parameters.
constexpr double kExact = 1e-6;
constexpr double kCommon = 0.1;
// Shares of the tolerance for the curves handed to the sum: a reparameterised
// curve's interpolant must come within kInterpolated of c(phi(s)) half way
// between its samples, and the knot removal keeps every curve within kLean of
// what it stands for (the original curve, or c(phi(s))). The sum blends half
// the partings of rows and columns at the crossings across the other family
// (an interpolation, which overshoots its data by a few times at most), so
// the curves keep well inside the tolerance.
constexpr double kInterpolated = 0.1;
constexpr double kLean = 0.2;
// Comparisons per span when the removal is checked, and attempts at it (each
// with half the tolerance per removal of the one before).
constexpr int kChecksPerSpan = 12;
constexpr int kRemovalAttempts = 5;
// No interval between the samples of a reparameterised curve is made shorter.
constexpr double kShortestInterval = 1e-7;

template <class... Args>
std::string Format(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

Handle(Geom_BSplineCurve) Copy(const Handle(Geom_BSplineCurve) & c) {
    return Handle(Geom_BSplineCurve)::DownCast(c->Copy());
}

// Cuts `c` to [a, b] (its parameters; ends within 1e-9 of the range are its
// ends) and maps that piece onto [0, 1]: the parameters `x` along it follow.
void CutToUnit(const Handle(Geom_BSplineCurve) & c, double a, double b, std::vector<double*> x) {
    const double eps = 1e-9 * (c->LastParameter() - c->FirstParameter());
    if (a > c->FirstParameter() + eps || b < c->LastParameter() - eps) c->Segment(a, b);
    const double a0 = c->FirstParameter(), b0 = c->LastParameter();
    TColStd_Array1OfReal knots(1, c->NbKnots());
    c->Knots(knots);
    for (int k = 1; k <= knots.Length(); ++k) knots(k) = (knots(k) - a0) / (b0 - a0);
    knots(1) = 0.0, knots(knots.Length()) = 1.0;
    c->SetKnots(knots);
    for (double* p : x) *p = (*p - a0) / (b0 - a0);
    *x.front() = 0.0, *x.back() = 1.0;
}

// Increasing map through (x_k, y_k), x and y increasing: the reparameterisation
// of a curve onto common crossings. The interpolating cubic spline (natural
// ends), C2 so that c(phi(s)) keeps the curve's smoothness and its interpolant
// converges fast; where that spline would not increase, the monotone cubic of
// Fritsch and Carlson (C1) instead.
class IncreasingMap {
public:
    IncreasingMap(std::vector<double> x, std::vector<double> y) : x_(std::move(x)), y_(std::move(y)), d_(x_.size()) {
        const std::size_t n = x_.size();
        std::vector<double> h(n - 1), slope(n - 1);
        for (std::size_t k = 0; k + 1 < n; ++k) h[k] = x_[k + 1] - x_[k], slope[k] = (y_[k + 1] - y_[k]) / h[k];
        // Second derivatives m of the natural spline: a tridiagonal system (Thomas).
        std::vector<double> m(n, 0.0), c(n, 0.0), r(n, 0.0);
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const double diag = 2 * (h[k - 1] + h[k]) - h[k - 1] * c[k - 1];
            c[k] = h[k] / diag;
            r[k] = (6 * (slope[k] - slope[k - 1]) - h[k - 1] * r[k - 1]) / diag;
        }
        for (std::size_t k = n - 2; k >= 1; --k) m[k] = r[k] - c[k] * m[k + 1];
        for (std::size_t k = 0; k + 1 < n; ++k) d_[k] = slope[k] - h[k] * (2 * m[k] + m[k + 1]) / 6;
        d_[n - 1] = slope[n - 2] + h[n - 2] * (m[n - 2] + 2 * m[n - 1]) / 6;
        // A Hermite cubic increases when both end slopes lie in the region of Fritsch and Carlson.
        bool increasing = true;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const double a = d_[k] / slope[k], b = d_[k + 1] / slope[k];
            increasing = increasing && a >= 0 && b >= 0 && a * a + b * b <= 9;
        }
        if (increasing) return;
        d_.front() = slope.front();
        d_.back() = slope.back();
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const double w0 = 2 * h[k] + h[k - 1], w1 = h[k] + 2 * h[k - 1];
            d_[k] = slope[k - 1] * slope[k] <= 0 ? 0.0 : (w0 + w1) / (w0 / slope[k - 1] + w1 / slope[k]);
        }
    }
    double operator()(double s) const {
        std::size_t k = std::upper_bound(x_.begin(), x_.end(), s) - x_.begin();
        k = std::clamp<std::size_t>(k, 1, x_.size() - 1) - 1;
        const double h = x_[k + 1] - x_[k], t = (s - x_[k]) / h;
        const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
        const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
        return h00 * y_[k] + h10 * h * d_[k] + h01 * y_[k + 1] + h11 * h * d_[k + 1];
    }

private:
    std::vector<double> x_, y_, d_;
};

// What a curve of the family stands for: its point at each common parameter.
using Target = std::function<gp_Pnt(double)>;

// Two cubics, b starting where a ends (its first point a's last), as one
// curve with a full knot where they meet.
Handle(Geom_BSplineCurve) Join(const Handle(Geom_BSplineCurve) & a, const Handle(Geom_BSplineCurve) & b) {
    TColgp_Array1OfPnt poles(1, a->NbPoles() + b->NbPoles() - 1);
    TColStd_Array1OfReal knots(1, a->NbKnots() + b->NbKnots() - 1);
    TColStd_Array1OfInteger mults(1, knots.Length());
    for (int k = 1; k <= a->NbPoles(); ++k) poles(k) = a->Pole(k);
    for (int k = 2; k <= b->NbPoles(); ++k) poles(a->NbPoles() + k - 1) = b->Pole(k);
    for (int k = 1; k <= a->NbKnots(); ++k) knots(k) = a->Knot(k), mults(k) = a->Multiplicity(k);
    mults(a->NbKnots()) = a->Degree();
    for (int k = 2; k <= b->NbKnots(); ++k)
        knots(a->NbKnots() + k - 1) = b->Knot(k), mults(a->NbKnots() + k - 1) = b->Multiplicity(k);
    return new Geom_BSplineCurve(poles, knots, mults, a->Degree());
}

// The common parameter at which increasing map `phi` reaches t (bisection).
double Inverse(const IncreasingMap& phi, double t) {
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        (phi(mid) < t ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The curves `which` of a family brought onto the common crossing parameters
// `targets`: each c(phi(s)), phi(targets_k) = its own crossings_k, interpolated
// at the same samples for all (so that they keep one knot vector), which
// include every target. Where a curve breaks (an interior knot of full
// multiplicity: a kink or a jump of its speed), c(phi(s)) breaks as well: the
// family is interpolated piece by piece between such places, the pieces
// joined with a full knot. The samples start at the targets and breaks and
// two between each; every interval between samples where some interpolant
// strays from its c(phi(s)) by more than kInterpolated of the tolerance half
// way along gains that half-way sample, until none does; `stands_for` then
// holds c(phi(s)) for each. False when an interval would become shorter than
// kShortestInterval.
bool Reparameterise(Curves& curves, const std::vector<int>& which, const Table& crossings,
                    const std::vector<double>& targets, double tolerance, std::vector<Target>& stands_for) {
    std::vector<IncreasingMap> maps;
    for (int i : which) maps.emplace_back(targets, crossings[i]);
    std::vector<std::pair<double, bool>> nodes;  // common parameter, a break
    for (double t : targets) nodes.push_back({t, false});
    for (std::size_t w = 0; w < which.size(); ++w) {
        const Handle(Geom_BSplineCurve)& c = curves[which[w]];
        for (int k = 2; k < c->NbKnots(); ++k)
            if (c->Multiplicity(k) >= c->Degree()) nodes.push_back({Inverse(maps[w], c->Knot(k)), true});
    }
    std::sort(nodes.begin(), nodes.end());
    // The pieces between breaks, each with its samples.
    std::vector<std::vector<double>> pieces(1);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (!pieces.back().empty() && nodes[k].first - pieces.back().back() <= kKnotTolerance) continue;
        if (!pieces.back().empty()) {
            const double from = pieces.back().back();
            for (double f : {1.0 / 3, 2.0 / 3}) pieces.back().push_back(from + f * (nodes[k].first - from));
        }
        pieces.back().push_back(nodes[k].first);
        if (nodes[k].second && k + 1 < nodes.size()) pieces.push_back({nodes[k].first});
    }
    const double limit = kInterpolated * tolerance;
    for (;;) {
        Curves done;
        bool refined = false;
        for (std::vector<double>& at : pieces) {
            std::vector<char> strays(at.size() - 1, 0);
            for (std::size_t w = 0; w < which.size(); ++w) {
                const Handle(Geom_BSplineCurve)& c = curves[which[w]];
                const int n = static_cast<int>(at.size());
                Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, n);
                Handle(TColgp_HArray1OfPnt) points = new TColgp_HArray1OfPnt(1, n);
                for (int k = 0; k < n; ++k) {
                    params->SetValue(k + 1, at[k]);
                    points->SetValue(k + 1, c->Value(maps[w](at[k])));
                }
                GeomAPI_Interpolate interpolation(points, params, Standard_False, 1e-12);
                interpolation.Perform();
                if (!interpolation.IsDone()) return false;
                const Handle(Geom_BSplineCurve) part = interpolation.Curve();
                for (int k = 0; k + 1 < n; ++k) {
                    const double x = 0.5 * (at[k] + at[k + 1]);
                    if (part->Value(x).Distance(c->Value(maps[w](x))) > limit) strays[k] = 1;
                }
                if (done.size() <= w) done.resize(which.size());
                done[w] = done[w].IsNull() ? part : Join(done[w], part);
            }
            std::vector<double> more;
            for (std::size_t k = 0; k + 1 < at.size(); ++k) {
                more.push_back(at[k]);
                if (!strays[k]) continue;
                if (at[k + 1] - at[k] < kShortestInterval) return false;
                more.push_back(0.5 * (at[k] + at[k + 1]));
                refined = true;
            }
            more.push_back(at.back());
            at = std::move(more);
        }
        if (refined) continue;
        for (std::size_t w = 0; w < which.size(); ++w) {
            const Handle(Geom_BSplineCurve) original = curves[which[w]];
            const IncreasingMap phi = maps[w];
            stands_for[which[w]] = [original, phi](double x) { return original->Value(phi(x)); };
            curves[which[w]] = done[w];
        }
        return true;
    }
}

// One degree and one knot vector for all curves of a family.
void MakeCompatible(Curves& curves) {
    int degree = 0;
    for (const auto& c : curves) degree = std::max(degree, c->Degree());
    std::vector<double> knots;
    std::vector<int> mults;
    for (const auto& c : curves) {
        c->IncreaseDegree(degree);
        for (int k = 1; k <= c->NbKnots(); ++k) {
            const double u = c->Knot(k);
            auto at = std::lower_bound(knots.begin(), knots.end(), u - kKnotTolerance);
            const std::size_t i = at - knots.begin();
            if (at != knots.end() && std::abs(*at - u) <= kKnotTolerance) {
                mults[i] = std::max(mults[i], c->Multiplicity(k));
            } else {
                knots.insert(at, u);
                mults.insert(mults.begin() + static_cast<std::ptrdiff_t>(i), c->Multiplicity(k));
            }
        }
    }
    TColStd_Array1OfReal k(1, static_cast<int>(knots.size()));
    TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
    for (std::size_t i = 0; i < knots.size(); ++i)
        k(static_cast<int>(i) + 1) = knots[i], m(static_cast<int>(i) + 1) = mults[i];
    for (const auto& c : curves) c->InsertKnots(k, m, kKnotTolerance, Standard_False);
}

// The largest distance of each curve of a family from what it stands for,
// compared at kChecksPerSpan points per span.
double LargestDeparture(const Curves& curves, const std::vector<Target>& stands_for) {
    double worst = 0;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const Handle(Geom_BSplineCurve)& c = curves[k];
        for (int i = 1; i < c->NbKnots(); ++i)
            for (int q = 0; q <= kChecksPerSpan; ++q) {
                const double s = c->Knot(i) + (c->Knot(i + 1) - c->Knot(i)) * q / kChecksPerSpan;
                worst = std::max(worst, c->Value(s).Distance(stands_for[k](s)));
            }
    }
    return worst;
}

// The knots a compatible family does not need, removed: a knot goes (one
// multiplicity at a time) where OpenCASCADE's knot removal (BSplCLib) moves
// no curve of the family by more than its tolerance per removal, all curves
// together so that they keep one knot vector. Removals add up where they are
// close, so the result is checked against what the curves stand for and,
// where it strays beyond `limit`, made again with half the tolerance per
// removal. The family stays as it is when no attempt keeps within the limit.
void RemoveUnneededKnots(Curves& curves, const std::vector<Target>& stands_for, double limit) {
    const int n = static_cast<int>(curves.size()), degree = curves[0]->Degree();
    double per_removal = 4 * limit;
    for (int attempt = 0; attempt < kRemovalAttempts; ++attempt, per_removal *= 0.5) {
        TColStd_Array1OfReal knots(1, curves[0]->NbKnots());
        TColStd_Array1OfInteger mults(1, curves[0]->NbKnots());
        curves[0]->Knots(knots);
        curves[0]->Multiplicities(mults);
        std::vector<TColgp_Array1OfPnt> poles;
        for (const auto& c : curves) poles.emplace_back(c->Poles());
        for (bool removed = true; removed;) {
            removed = false;
            for (int k = 2; k < knots.Length();) {
                const int m = mults(k), left = m > 1 ? knots.Length() : knots.Length() - 1;
                TColStd_Array1OfReal new_knots(1, left);
                TColStd_Array1OfInteger new_mults(1, left);
                std::vector<TColgp_Array1OfPnt> new_poles;
                bool all = true;
                for (int i = 0; i < n && all; ++i) {
                    new_poles.emplace_back(1, poles[i].Length() - 1);
                    all = BSplCLib::RemoveKnot(k, m - 1, degree, Standard_False, poles[i], nullptr, knots, mults,
                                               new_poles.back(), nullptr, new_knots, new_mults, per_removal);
                }
                if (all) {
                    knots.Resize(1, left, Standard_False);
                    mults.Resize(1, left, Standard_False);
                    knots = new_knots;
                    mults = new_mults;
                    poles = std::move(new_poles);
                    removed = true;
                }
                if (!all || m > 1) ++k;
            }
        }
        Curves work;
        try {
            for (int i = 0; i < n; ++i) work.push_back(new Geom_BSplineCurve(poles[i], knots, mults, degree));
        } catch (const Standard_Failure&) {
            continue;  // knots left too close together for a curve: no removal at this tolerance
        }
        if (LargestDeparture(work, stands_for) <= limit) {
            curves = work;
            return;
        }
    }
}

// Interpolation across a family: a B-spline basis of degree min(3, n - 1) on
// knots averaged from the curves' parameters, its collocation matrix factored once.
struct CrossInterpolation {
    int degree = 0;
    TColStd_Array1OfReal knots;
    TColStd_Array1OfInteger mults;
    std::unique_ptr<math_Gauss> lu;

    explicit CrossInterpolation(const std::vector<double>& t) {
        const int n = static_cast<int>(t.size());
        degree = std::min(3, n - 1);
        std::vector<double> flat(degree + 1, t.front());
        for (int j = 1; j <= n - degree - 1; ++j)
            flat.push_back(std::accumulate(t.begin() + j, t.begin() + j + degree, 0.0) / degree);
        flat.insert(flat.end(), degree + 1, t.back());
        TColStd_Array1OfReal flat_knots(1, static_cast<int>(flat.size()));
        for (std::size_t i = 0; i < flat.size(); ++i) flat_knots(static_cast<int>(i) + 1) = flat[i];
        const int distinct = BSplCLib::KnotsLength(flat_knots);
        knots.Resize(1, distinct, Standard_False);
        mults.Resize(1, distinct, Standard_False);
        BSplCLib::Knots(flat_knots, knots, mults);
        math_Matrix a(1, n, 1, n, 0.0), basis(1, 1, 1, degree + 1);
        for (int row = 1; row <= n; ++row) {
            int first = 0;
            BSplCLib::EvalBsplineBasis(0, degree + 1, flat_knots, t[row - 1], first, basis);
            for (int k = 0; k <= degree; ++k) a(row, first + k) = basis(1, k + 1);
        }
        lu = std::make_unique<math_Gauss>(a);
    }
    int Count() const { return BSplCLib::NbPoles(degree, Standard_False, mults); }

    // Poles interpolating `points` (one per parameter).
    std::vector<gp_Pnt> Solve(const std::vector<gp_Pnt>& points) const {
        const int n = static_cast<int>(points.size());
        std::vector<gp_Pnt> poles(n);
        for (int coord = 1; coord <= 3; ++coord) {
            math_Vector b(1, n);
            for (int i = 0; i < n; ++i) b(i + 1) = points[i].Coord(coord);
            lu->Solve(b);
            for (int i = 0; i < n; ++i) poles[i].SetCoord(coord, b(i + 1));
        }
        return poles;
    }
};

// Knots and multiplicities of a surface direction, for the union of three layouts.
void UniteKnots(std::vector<double>& knots, std::vector<int>& mults, const TColStd_Array1OfReal& k,
                const TColStd_Array1OfInteger& m) {
    for (int i = k.Lower(); i <= k.Upper(); ++i) {
        auto at = std::lower_bound(knots.begin(), knots.end(), k(i) - kKnotTolerance);
        const std::size_t j = at - knots.begin();
        if (at != knots.end() && std::abs(*at - k(i)) <= kKnotTolerance) {
            mults[j] = std::max(mults[j], m(i));
        } else {
            knots.insert(at, k(i));
            mults.insert(mults.begin() + static_cast<std::ptrdiff_t>(j), m(i));
        }
    }
}

// Raises the three surfaces to common degrees and knots.
void CommonLayout(const std::vector<Handle(Geom_BSplineSurface)>& surfaces) {
    int du = 0, dv = 0;
    for (const auto& s : surfaces) du = std::max(du, s->UDegree()), dv = std::max(dv, s->VDegree());
    std::vector<double> ku, kv;
    std::vector<int> mu, mv;
    for (const auto& s : surfaces) {
        s->IncreaseDegree(du, dv);
        TColStd_Array1OfReal k(1, s->NbUKnots()), l(1, s->NbVKnots());
        TColStd_Array1OfInteger m(1, s->NbUKnots()), n(1, s->NbVKnots());
        s->UKnots(k), s->UMultiplicities(m), s->VKnots(l), s->VMultiplicities(n);
        UniteKnots(ku, mu, k, m);
        UniteKnots(kv, mv, l, n);
    }
    auto array = [](const std::vector<double>& v) {
        TColStd_Array1OfReal a(1, static_cast<int>(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
        return a;
    };
    auto iarray = [](const std::vector<int>& v) {
        TColStd_Array1OfInteger a(1, static_cast<int>(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
        return a;
    };
    for (const auto& s : surfaces) {
        s->InsertUKnots(array(ku), iarray(mu), kKnotTolerance, Standard_False);
        s->InsertVKnots(array(kv), iarray(mv), kKnotTolerance, Standard_False);
    }
}

// The nearest points of two curves: parameters on each and their distance.
struct Crossing {
    double u = 0, v = 0, gap = std::numeric_limits<double>::infinity();
};

Crossing Intersect(const GeomAdaptor_Curve& a, const GeomAdaptor_Curve& b, const Handle(Geom_BSplineCurve) & ca,
                   const Handle(Geom_BSplineCurve) & cb, Extrema_ExtCC& extrema, double tolerance) {
    Crossing best;
    extrema.Initialize(a, b, 1e-12, 1e-12);
    extrema.Perform();
    if (extrema.IsDone() && !extrema.IsParallel())
        for (int k = 1; k <= extrema.NbExt(); ++k) {
            const double d = std::sqrt(extrema.SquareDistance(k));
            if (d < best.gap) {
                Extrema_POnCurv pa, pb;
                extrema.Points(k, pa, pb);
                best = {pa.Parameter(), pb.Parameter(), d};
            }
        }
    // The global search stops at its own tolerance where the nearest points
    // are ends of the curves (a network's corners); ends are tried exactly.
    if (best.gap > kExact * tolerance) {
        const double ua[2] = {ca->FirstParameter(), ca->LastParameter()};
        const double vb[2] = {cb->FirstParameter(), cb->LastParameter()};
        for (double x : ua)
            for (double y : vb) {
                const double d = ca->Value(x).Distance(cb->Value(y));
                if (d < best.gap) best = {x, y, d};
            }
    }
    if (best.gap > kExact * tolerance) {
        // An end of one curve on the inside of the other.
        GeomAPI_ExtremaCurveCurve total(ca, cb);
        double x = 0, y = 0;
        if (total.TotalLowerDistanceParameters(x, y)) {
            const double d = ca->Value(x).Distance(cb->Value(y));
            if (d < best.gap) best = {x, y, d};
        }
    }
    return best;
}

}  // namespace

Result Build(const Curves& profiles_in, const Curves& guides_in, double tolerance) {
    Result out;
    const int np = static_cast<int>(profiles_in.size()), ng = static_cast<int>(guides_in.size());
    if (np < 2 || ng < 2) return out.message = "fewer than two curves in a family", out;
    Curves profiles, guides;
    for (const auto& c : profiles_in) profiles.push_back(Copy(c));
    for (const auto& c : guides_in) guides.push_back(Copy(c));
    for (const Curves* family : {&profiles, &guides})
        for (const auto& c : *family)
            if (c->IsRational()) return out.message = "rational curve", out;
    for (const auto& g : guides)
        if (g->StartPoint().Distance(g->EndPoint()) <= tolerance) return out.message = "closed guide", out;
    const bool closed = profiles[0]->StartPoint().Distance(profiles[0]->EndPoint()) <= tolerance;
    for (const auto& p : profiles)
        if ((p->StartPoint().Distance(p->EndPoint()) <= tolerance) != closed)
            return out.message = "open and closed profiles", out;

    // 1. Crossings, each pair once.
    std::vector<GeomAdaptor_Curve> pa, ga;
    for (const auto& c : profiles) pa.emplace_back(c);
    for (const auto& c : guides) ga.emplace_back(c);
    Table u(np, std::vector<double>(ng)), v = u;
    const double search_start = testsupport::ThreadNanoseconds();
    Extrema_ExtCC extrema;
    extrema.SetSingleSolutionFlag(Standard_True);
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < ng; ++j) {
            const Crossing x = Intersect(pa[i], ga[j], profiles[i], guides[j], extrema, tolerance);
            if (x.gap > tolerance) {
                out.status = kCurvesApart;
                out.message = Format("profile %d and guide %d pass %.3g apart", i, j, x.gap);
                return out;
            }
            u[i][j] = x.u, v[i][j] = x.v;
        }
    out.crossings_ns = testsupport::ThreadNanoseconds() - search_start;

    // 2. Order and direction. Profiles by where they cross guide 0; every guide
    // turned to run from the first profile to the last.
    std::vector<int> pi(np), gi(ng);
    std::iota(pi.begin(), pi.end(), 0);
    std::iota(gi.begin(), gi.end(), 0);
    std::stable_sort(pi.begin(), pi.end(), [&](int a, int b) { return v[a][0] < v[b][0]; });
    for (int j = 0; j < ng; ++j)
        if (v[pi.front()][j] > v[pi.back()][j]) {
            for (int i = 0; i < np; ++i) v[i][j] = guides[j]->ReversedParameter(v[i][j]);
            guides[j]->Reverse();
        }
    // Guides by where they cross the first profile; on closed profiles the two
    // guides through the seam take its start and its end.
    auto on_seam = [&](int i, int j) {
        return closed && profiles[i]->Value(u[i][j]).Distance(profiles[i]->StartPoint()) <= 10 * tolerance;
    };
    std::vector<double> key(ng);
    int seam_guides = 0;
    for (int j = 0; j < ng; ++j) {
        key[j] = u[pi.front()][j];
        if (on_seam(pi.front(), j)) key[j] = seam_guides++ == 0 ? -HUGE_VAL : HUGE_VAL;
    }
    if (closed && seam_guides != 2) return out.message = "closed profiles need their seam guide at both ends", out;
    std::stable_sort(gi.begin(), gi.end(), [&](int a, int b) { return key[a] < key[b]; });
    const int ja = closed ? gi[1] : gi.front(), jb = closed ? gi[ng - 2] : gi.back();
    for (int i = 0; i < np; ++i) {
        if (closed && !(on_seam(i, gi.front()) && on_seam(i, gi.back())))
            return out.message = Format("profile %d: its seam is off the seam guides", i), out;
        if (ja != jb && u[i][ja] > u[i][jb]) {
            for (int j = 0; j < ng; ++j) u[i][j] = profiles[i]->ReversedParameter(u[i][j]);
            profiles[i]->Reverse();
        }
        if (closed) u[i][gi.front()] = profiles[i]->FirstParameter(), u[i][gi.back()] = profiles[i]->LastParameter();
    }

    // The network in order: U[i][j] on profile i, V[i][j] on guide j, both cut to
    // their first and last crossing and mapped onto [0, 1].
    Curves P(np), G(ng);
    Table U(np, std::vector<double>(ng)), V = U;
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < ng; ++j) U[i][j] = u[pi[i]][gi[j]], V[i][j] = v[pi[i]][gi[j]];
    for (int i = 0; i < np; ++i) {
        P[i] = profiles[pi[i]];
        const double a = U[i].front(), b = U[i].back();
        for (int j = 0; j + 1 < ng; ++j)
            if (!(U[i][j] < U[i][j + 1]))
                return out.message = Format("profile %d: crossings %d and %d out of order", i, j, j + 1), out;
        std::vector<double*> x;
        for (double& w : U[i]) x.push_back(&w);
        CutToUnit(P[i], a, b, x);
    }
    for (int j = 0; j < ng; ++j) {
        G[j] = guides[gi[j]];
        const double a = V.front()[j], b = V.back()[j];
        for (int i = 0; i + 1 < np; ++i)
            if (!(V[i][j] < V[i + 1][j]))
                return out.message = Format("guide %d: crossings %d and %d out of order", j, i, i + 1), out;
        std::vector<double*> x;
        for (int i = 0; i < np; ++i) x.push_back(&V[i][j]);
        CutToUnit(G[j], a, b, x);
    }

    // 3. Common crossing parameters: s along the profiles, t along the guides.
    std::vector<double> s(ng, 0.0), t(np, 0.0);
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < ng; ++j) s[j] += U[i][j] / np, t[i] += V[i][j] / ng;
    s.front() = t.front() = 0.0, s.back() = t.back() = 1.0;
    // Profiles whose points at the common parameters leave their crossings by
    // more than kCommon of the tolerance are reparameterised; the same for guides.
    std::vector<Target> profile_targets, guide_targets;
    for (const auto& c : P) {
        const Handle(Geom_BSplineCurve) original = Copy(c);
        profile_targets.push_back([original](double x) { return original->Value(x); });
    }
    for (const auto& c : G) {
        const Handle(Geom_BSplineCurve) original = Copy(c);
        guide_targets.push_back([original](double x) { return original->Value(x); });
    }
    std::vector<int> moved;
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < ng; ++j)
            if (P[i]->Value(U[i][j]).Distance(P[i]->Value(s[j])) > kCommon * tolerance) {
                moved.push_back(i);
                break;
            }
    if (!moved.empty() && !Reparameterise(P, moved, U, s, tolerance, profile_targets))
        return out.status = kApproximation, out.message = "profiles not reparameterised within the tolerance", out;
    Table VT(ng, std::vector<double>(np));  // V transposed: per guide its crossings
    moved.clear();
    for (int j = 0; j < ng; ++j)
        for (int i = 0; i < np; ++i) {
            VT[j][i] = V[i][j];
            if (G[j]->Value(V[i][j]).Distance(G[j]->Value(t[i])) > kCommon * tolerance &&
                (moved.empty() || moved.back() != j))
                moved.push_back(j);
        }
    if (!moved.empty() && !Reparameterise(G, moved, VT, t, tolerance, guide_targets))
        return out.status = kApproximation, out.message = "guides not reparameterised within the tolerance", out;

    // 4. Compatible families, their skins and the tensor surface of the crossings.
    MakeCompatible(P);
    MakeCompatible(G);
    RemoveUnneededKnots(P, profile_targets, kLean * tolerance);
    RemoveUnneededKnots(G, guide_targets, kLean * tolerance);
    const CrossInterpolation across_profiles(t), across_guides(s);
    const int nu = P[0]->NbPoles(), nv = G[0]->NbPoles();
    auto surface = [](const TColgp_Array2OfPnt& poles, const CrossInterpolation* cu,
                      const Handle(Geom_BSplineCurve) & lu, const CrossInterpolation* cv,
                      const Handle(Geom_BSplineCurve) & lv) {
        TColStd_Array1OfReal ku(1, cu ? cu->knots.Length() : lu->NbKnots()),
            kv(1, cv ? cv->knots.Length() : lv->NbKnots());
        TColStd_Array1OfInteger mu(1, ku.Length()), mv(1, kv.Length());
        if (cu)
            ku = cu->knots, mu = cu->mults;
        else
            lu->Knots(ku), lu->Multiplicities(mu);
        if (cv)
            kv = cv->knots, mv = cv->mults;
        else
            lv->Knots(kv), lv->Multiplicities(mv);
        return Handle(Geom_BSplineSurface)(new Geom_BSplineSurface(
            poles, ku, kv, mu, mv, cu ? cu->degree : lu->Degree(), cv ? cv->degree : lv->Degree()));
    };
    TColgp_Array2OfPnt skin_p(1, nu, 1, np), skin_g(1, ng, 1, nv), tensor(1, ng, 1, np);
    for (int k = 1; k <= nu; ++k) {
        std::vector<gp_Pnt> column(np);
        for (int i = 0; i < np; ++i) column[i] = P[i]->Pole(k);
        const std::vector<gp_Pnt> poles = across_profiles.Solve(column);
        for (int i = 0; i < np; ++i) skin_p(k, i + 1) = poles[i];
    }
    for (int l = 1; l <= nv; ++l) {
        std::vector<gp_Pnt> row(ng);
        for (int j = 0; j < ng; ++j) row[j] = G[j]->Pole(l);
        const std::vector<gp_Pnt> poles = across_guides.Solve(row);
        for (int j = 0; j < ng; ++j) skin_g(j + 1, l) = poles[j];
    }
    std::vector<std::vector<gp_Pnt>> by_guide(ng, std::vector<gp_Pnt>(np));
    for (int i = 0; i < np; ++i) {
        std::vector<gp_Pnt> row(ng);
        for (int j = 0; j < ng; ++j) row[j] = P[i]->Value(s[j]).XYZ() * 0.5 + G[j]->Value(t[i]).XYZ() * 0.5;
        const std::vector<gp_Pnt> poles = across_guides.Solve(row);
        for (int j = 0; j < ng; ++j) by_guide[j][i] = poles[j];
    }
    for (int j = 0; j < ng; ++j) {
        const std::vector<gp_Pnt> poles = across_profiles.Solve(by_guide[j]);
        for (int i = 0; i < np; ++i) tensor(j + 1, i + 1) = poles[i];
    }
    const Handle(Geom_BSplineSurface) sp = surface(skin_p, nullptr, P[0], &across_profiles, nullptr),
                                      sg = surface(skin_g, &across_guides, nullptr, nullptr, G[0]),
                                      st = surface(tensor, &across_guides, nullptr, &across_profiles, nullptr);

    // 5. One layout and the sum.
    CommonLayout({sp, sg, st});
    TColgp_Array2OfPnt sum(1, sp->NbUPoles(), 1, sp->NbVPoles());
    for (int a = 1; a <= sp->NbUPoles(); ++a)
        for (int b = 1; b <= sp->NbVPoles(); ++b)
            sum(a, b) = sp->Pole(a, b).XYZ() + sg->Pole(a, b).XYZ() - st->Pole(a, b).XYZ();
    TColStd_Array1OfReal ku(1, sp->NbUKnots()), kv(1, sp->NbVKnots());
    TColStd_Array1OfInteger mu(1, sp->NbUKnots()), mv(1, sp->NbVKnots());
    sp->UKnots(ku), sp->UMultiplicities(mu), sp->VKnots(kv), sp->VMultiplicities(mv);
    out.surface = new Geom_BSplineSurface(sum, ku, kv, mu, mv, sp->UDegree(), sp->VDegree());
    out.status = kDone;
    return out;
}

}  // namespace reference_gordon
