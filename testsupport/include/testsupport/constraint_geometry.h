// Constraint geometry for tests of the constraint manager's plane solvers: a table
// of points, lines, planes and other geometry named by tags far above any entity a
// test makes, installed as the solver's geometry resolver.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "solidshape/constr_plane.h"

namespace testsupport {

namespace detail {
inline std::map<tag_t, CONSTR_MNGMT_geometry_s>& ConstraintGeometryTable() {
    static std::map<tag_t, CONSTR_MNGMT_geometry_s> table;
    return table;
}
inline tag_t& LastConstraintGeometryTag() {
    static tag_t last = 1000000;
    return last;
}
}  // namespace detail

// The table's answer for a tag: false for a tag it does not hold.
inline bool ResolveConstraintGeometry(tag_t tag, CONSTR_MNGMT_geometry_s* out) {
    const auto& table = detail::ConstraintGeometryTable();
    const auto it = table.find(tag);
    if (it == table.end()) return false;
    *out = it->second;
    return true;
}

// Installs the table as the solvers' geometry resolver. The table keeps what was
// added before (a fixture's members are made before its set-up); every tag is new,
// so what earlier tests added is never asked for again.
inline void InstallConstraintGeometry() { CONSTR_MNGMT_set_geometry_resolver(&ResolveConstraintGeometry); }

// The table installed as the solvers' geometry resolver while in scope; the
// resolver installed before it (the library's, once the library has started)
// comes back at the end, so what runs afterwards finds the resolver it had.
class ConstraintGeometryInstalled {
public:
    ConstraintGeometryInstalled() : m_before(CONSTR_MNGMT_ask_geometry_resolver()) { InstallConstraintGeometry(); }
    ~ConstraintGeometryInstalled() { CONSTR_MNGMT_set_geometry_resolver(m_before); }
    ConstraintGeometryInstalled(const ConstraintGeometryInstalled&) = delete;
    ConstraintGeometryInstalled& operator=(const ConstraintGeometryInstalled&) = delete;

private:
    CONSTR_MNGMT_geometry_resolver_fn_t m_before;
};

// Adds geometry of the kind at point p with vector v (and radius) and names it.
inline tag_t AddConstraintGeometry(CONSTR_MNGMT_geometry_kind_t kind, std::vector<double> p,
                                   std::vector<double> v = {0, 0, 0}, double radius = 0) {
    CONSTR_MNGMT_geometry_s g;
    g.kind = kind;
    std::copy(p.begin(), p.end(), g.point);
    std::copy(v.begin(), v.end(), g.vector);
    g.radius = radius;
    const tag_t tag = ++detail::LastConstraintGeometryTag();
    detail::ConstraintGeometryTable()[tag] = g;
    return tag;
}

}  // namespace testsupport
