// The kernel interface of the host's body data: a small code-based layer over
// the kernel (tvkernel) that older callers use for edge, curve and face queries.
//
// Conventions
// - Every KI_ call returns an error code, KI_ERROR_none (0) on success; its
//   outputs are cleared first.
// - Hit list: a caller that expects some failures names their codes with
//   KI_error_vset_hit_list before the call. A failure whose code is on the list
//   comes back as the return value; any other failure is raised as a host error
//   of that code ("Kernel interface error <code> in <call>"). The list holds for
//   the next KI_ call only, which clears it whether or not it fails.
// - Positions, lengths and parameters are the kernel's own (kernel lengths, no
//   part units).
// - Results that are lists come as list handles: lists of tags (KI_idcoen) are
//   read with KI_gttgli, lists of reals (KI_masspr) with KI_gtrlli; both are
//   deleted with KI_delist. List handles are no kernel tags.
// - None of these calls leaves a temporary kernel entity behind: nothing handed
//   out needs deleting except the lists.
#pragma once

#include "numera/types.h"

// Error codes of the kernel interface.
enum : int {
    KI_ERROR_none = 0,
    KI_ERROR_wrong_entity = 96,   // not a live kernel entity, or not of a class the call accepts
    KI_ERROR_no_geometry = 532,   // topology without its geometry (an edge without curve, a face without surface)
    KI_ERROR_bad_point = 911,     // a position that is not finite
    KI_ERROR_bad_argument = 913,  // a null output, an unknown option or code
    KI_ERROR_bad_list = 915,      // not a live list handle, or items outside the list
    KI_ERROR_no_extreme = 952,    // the extreme point of the entity could not be found
    KI_ERROR_no_closest = 1014,   // the closest point of the entity could not be found
};

// Requests of mass properties (KI_masspr); each answers one item of one real.
enum : int {
    KI_MASS_amount = 14002,     // the length of the edges, or the area of the faces
    KI_MASS_mass = 14005,       // the amount at unit density: this kernel keeps no materials
    KI_MASS_periphery = 14008,  // the length of each face's boundary, summed; 0 for edges
};

// Periodicity codes of a curve's ends (KI_encupa).
enum : int {
    KI_PARAM_periodic = 13701,   // the curve is periodic: it runs on smoothly past this end
    KI_PARAM_bounded = 13702,    // an open end at a finite parameter
    KI_PARAM_unbounded = 13703,  // the curve runs on without end (a line)
    KI_PARAM_closed = 13736,     // the end meets the other end, but not smoothly
};

// Entity code of faces in connected-entity queries (KI_idcoen).
inline constexpr int KI_CODE_faces = 5004;

// The codes of failures the next KI_ call hands back instead of raising them.
// `n_codes` 0 (or a null list) clears the hit list.
void KI_error_vset_hit_list(int n_codes, const int* codes);

// The switch that lets mild kernel errors pass. A caller turns it on round a
// kernel call whose mild errors it does not want to see and puts back the state
// it found (`Orvo::BodyData::IgnoringMildErrors` does both). The switch is kept
// for the session and read by KI__ask_ignore_mild_errors; KI__set_ignore_mild_errors
// answers the state it replaces. The kernel stand-in checks no validity while it
// classifies points or makes geometry, so none of its calls reports an error it
// would count as mild: every failure it reports comes back whatever the switch says.
bool KI__set_ignore_mild_errors(bool ignore);
bool KI__ask_ignore_mild_errors();

namespace Orvo::BodyData {

// Turns the switch on for its lifetime and puts back the state it found when it
// goes, however the scope is left.
class IgnoringMildErrors {
public:
    IgnoringMildErrors() : before_(KI__set_ignore_mild_errors(true)) {}
    ~IgnoringMildErrors() { KI__set_ignore_mild_errors(before_); }
    IgnoringMildErrors(const IgnoringMildErrors&) = delete;
    IgnoringMildErrors& operator=(const IgnoringMildErrors&) = delete;

private:
    bool before_;
};

}  // namespace Orvo::BodyData

// Curve and sense of an edge or a fin: the edge's curve and 1 when the entity
// runs along the curve's direction (always so for an edge; a fin runs along it
// or against it). With `option` 1 `range` also receives the edge's parameter
// interval on its curve, increasing; with option 0 it is left cleared (may be null).
int KI_ougeef(int edge_or_fin, int option, int* curve, int* sense, double range[2]);

// A curve's parameter interval [t0, t1] and the periodicity code of each end.
// A closed curve (periodic or merely closed) carries the same code at both ends.
int KI_encupa(int curve, double interval[2], int codes[2]);

// The extreme point of an edge in a frame (rows X, Y, Z of `frame`): the point of
// the edge furthest along Z; where the edge runs level with that maximum (within
// the kernel's linear precision), the one furthest along X among them, and then
// along Y.
int KI_enexen(int edge, const MTX3_s* frame, double position[3]);

// The parameter, on the edge's curve, of the edge's point closest to a position.
int KI_clpten(int edge, const double position[3], double* parameter);

// The entities of kind `code` connected to an entity, as a list: KI_CODE_faces
// gives the faces at an edge, in the edge's fin order. `n_items` receives the
// count, `list` the handle (a list is made even when empty).
int KI_idcoen(int entity, int code, int* n_items, int* list);
// Items [first, first + count) of a list of tags, counted from 1.
int KI_gttgli(int list, int first, int count, int* tags);
// Deletes a list.
int KI_delist(int list);

// The mass properties that the codes request (KI_MASS_*) of kernel edges, or of
// kernel faces, taken together (kernel lengths): a new list of one item per code,
// in the order asked, each item holding its reals. `accuracy` is the relative
// error asked of the integration of areas (0 or less: the kernel's own).
// KI_ERROR_bad_argument for no entities, no codes, an unknown code, a null
// output or an accuracy that is no number; KI_ERROR_wrong_entity for an entity
// that is no live edge or face, or edges and faces mixed.
int KI_masspr(int n_entities, const int* entities, int n_codes, const int* codes, double accuracy, int* list);
// Real `index` of item `item` (both counted from 1) of a list of reals.
int KI_gtrlli(int list, int item, int index, double* value);

// The older forms of the curve parameterisation query and of lists of integers,
// which answer their failures as codes and raise nothing (the hit list plays no
// part). encupa: the curve's interval and the periodicity code of each end
// (KI_PARAM_*) as a new list of integers (*count codes; delete it with delist).
int encupa(int curve, double interval[2], int* list, int* count);
// Item `index` (counted from 1) of a list: 0, or KI_ERROR_bad_list.
int gtinli(int list, int index, int* item);
// Deletes a list: 0, or KI_ERROR_bad_list.
int delist(int list);

// Deletes kernel entities: geometry and bodies (with their topology), as the
// kernel deletes them. Any entity that is no live kernel entity fails the call
// (KI_ERROR_wrong_entity) before anything is deleted.
int KI_delent(int n_entities, const int* entities);

// The surface of a face and whether the face runs against the surface's normal
// (`reversed` 1) or with it (0).
int KI_idsoff(int face, int* surface, int* reversed);

// A surface's type (its kernel class: 4001 plane, 4002 cylinder, 4003 cone,
// 4004 sphere, 4005 torus, ...) with its location and axis: the plane's origin
// and normal, the axis of a cylinder, cone or torus through its basis location,
// the centre of a sphere (no axis: left zero). Other surfaces give their type
// alone, location and axis zero.
int KI_outsur(int surface, int* type, double location[3], double axis[3]);
