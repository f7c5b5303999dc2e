// The constraint records of datum-plane features. A datum-plane feature's
// parameters (class DATUM_PLANE_PARMS) name the datum plane the feature makes;
// its constraint record is that datum plane's own definition seen as a
// constraint-manager record (solidshape/constr_plane.h): the constraints, flip,
// version and the plane's origin, normal and matrix, method 0. The datum planes
// live above this stand-in, so they install the reader and writer of their
// records when the library loads; without them every call is refused.
#pragma once

#include "bedrock/om.h"
#include "solidshape/constr_plane.h"

// The parameters are of no datum-plane feature, or name no datum plane.
inline constexpr int DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE = 2660030;
// The record asks for something the datum plane's definition cannot keep (other
// constraints, a section or side flag it has no constraint for); nothing written.
inline constexpr int DATUM_CONSTR_ERR_NOT_KEPT = 2660031;
// No record services are installed.
inline constexpr int DATUM_CONSTR_ERR_NO_SERVICES = 2660032;

extern int DATUM_PLANE_PARMSClassId;
// The parameters of an absolute datum plane (placed by values, without
// constraints): a kind of DATUM_PLANE_PARMS.
extern int ABS_DPLANE_PARMSClassId;

// New datum-plane feature parameters of the part naming the datum plane.
tag_t DATUM_PLANE_PARMS_create(tag_t part, tag_t dplane);
// New parameters of an absolute datum-plane feature naming the datum plane.
tag_t ABS_DPLANE_PARMS_create(tag_t part, tag_t dplane);
// The datum plane the parameters name; 0 for any other tag.
tag_t DATUM_PLANE_PARMS_ask_dplane(tag_t parms);

// The record services of the datum planes: fill the record of a datum plane
// (0, or a refusal code), and write what a record changes back into its
// definition (0, or a refusal code with nothing written).
using DATUM_CONSTR_record_reader_fn_t = int (*)(tag_t dplane, CONSTR_MNGMT_data_t* record);
using DATUM_CONSTR_record_writer_fn_t = int (*)(tag_t dplane, const CONSTR_MNGMT_data_t* record);
// Installs both (null removes them).
void DATUM_CONSTR_set_record_services(DATUM_CONSTR_record_reader_fn_t reader, DATUM_CONSTR_record_writer_fn_t writer);
// The installed reader and writer (null when none).
void DATUM_CONSTR_ask_record_services(DATUM_CONSTR_record_reader_fn_t* reader, DATUM_CONSTR_record_writer_fn_t* writer);

// The constraint record of the feature whose parameters are given: 0 and the
// record, or a refusal code with the record cleared (CONSTR_MNGMT_init_data).
// The flag asks for the geometry to be given as references; this host keeps no
// references apart from the entities, so it has no effect.
int DATUM_CONSTR_get_constraint_data(tag_t parms, bool asReferences, CONSTR_MNGMT_data_t* record);
// Writes the record back into the feature's datum plane: 0, or a refusal code
// with nothing changed.
int DATUM_CONSTR_replace_constraint_data(tag_t parms, const CONSTR_MNGMT_data_t* record);
