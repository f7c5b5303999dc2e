// The older numbered interface of legacy faces, edges and loops: a face belongs
// to a body, carries surface data and is bounded by peripheral and hole loops; a
// loop is a ring of edges, named by its first edge; an edge refers to up to two
// curves with parameter ranges and has a sense. The entries keep this on the
// record manager's links and element records and on the attributes of the face
// and edge wrapper classes (entity/ES_geom.h). Every argument comes by pointer.
//
// Wherever an entry says so, a kernel face entity (type 70, subtype 2) stands for
// its legacy face (es70sf5), an occurrence is refused where only a prototype may
// change, read through its prototype, and a tag found through the prototype is
// turned back into the occurrence's. Refusals raise before anything is changed:
// values that are no finite number, a surface type without a face class, a value
// list longer than its six places, a curve whose parameter range has no length,
// a loop ring that never closes (ERROR_internal); a normal or sense outside 16
// bits, a face or edge query of another class (660008).
#pragma once

#include "bedrock/om.h"

inline constexpr int ES_LEGACY_FACE_TYPE = 71;
inline constexpr int ES_LEGACY_EDGE_TYPE = 72;
// Loop kinds of es7102, es7112 and es7130.
inline constexpr int ES_LOOP_PERIPHERAL = 1;
inline constexpr int ES_LOOP_HOLE = 2;
inline constexpr int ES_LOOP_ANY = 3;
// Places of a keyed value list (es7180, es7181).
inline constexpr int ES_KEYED_VALUES_MAX = 6;

// ---- Faces and bodies ----------------------------------------------------------------

void es__create_face(const tag_t* unused, const int* surface_type, tag_t* face);
void es7100(const tag_t* body, const int* surface_type, const double reals[4], const int* normal, const int ints[2],
            const int* flags, const int* fourth, const int* count, tag_t* face);
void es7102(const tag_t* face, const int* kind, const tag_t* first_edge);
void es7104(const tag_t* face, const int* a, const double* x, const int* b, const double* y);
void es7124(const tag_t* face, const int* a, const double* x, const int* b, const double* y);
void es7114(const tag_t* face, int* a, double* x, int* b, double* y);
void es7111(const tag_t* face, tag_t* body);
int es7116(const tag_t* body);
void es7121(const tag_t* body, tag_t* face);
int es7119(const tag_t* face);
int es7130(const tag_t* face, const int* kind);
void es7112(const tag_t* face, const int* kind, const int* n, tag_t* first_edge);
void es7138(const tag_t* face, const int* peripheral_count, const int* k, tag_t* first_edge);
int es7115(const tag_t* face);
void es7252(const tag_t* face, const int* element);
void es7141(const tag_t* face, int ints[2]);
int es7149(const tag_t* face);
void es7151(const tag_t* face, const int* flag);
void es7153(const tag_t* face, double reals[4]);
void es7154(const tag_t* face, const double reals[4]);
void es7103(const tag_t* face, const int* value);
void es7123(const tag_t* face, const int* value);
void es7113(const tag_t* face, int* value);
void es7107(const tag_t* face, const double values[12]);
void es7127(const tag_t* face, const double values[12]);
void es7117(const tag_t* face, double values[12], int* flag);
void es7160(const tag_t* source, const tag_t* first_edge, tag_t* copy);
void es7164(const tag_t* source, const tag_t* first_edge, tag_t* copy);
void es7161(const tag_t* p, const tag_t* q, const tag_t* body);
void es7162(const tag_t* p, const tag_t* q);
void es7190(const tag_t* face);

// ---- Features of faces ----------------------------------------------------------------
// The surface feature ("SS" record) that made a solid face, found when the face's
// part has its timeline data loaded; 0 otherwise (es7171). Its parameters' type
// code, 0 without such a feature (es7172). For a feature of type code 200 or 190:
// the face named by the first face reference of its parameters, in the feature's
// top body, and the values of two of its expressions; all 0 otherwise (es7179h,
// which raises the object manager's index error when the list is empty).
void es7171(const tag_t* face, tag_t* record);
void es7172(const tag_t* face, int* type_code);
// The value the first feature of a solid face's body carries: the int held by the
// object that the entity kept for that record refers to; 0 when the body, its
// first record or that record's entity is missing, or the entity carries none (es7173).
void es7173(const tag_t* face, int* value);
void es7179h(const tag_t* face, tag_t* found, double* a, double* b);

// ---- Edges and loops ---------------------------------------------------------------------

void es__create_edge(tag_t* edge);
void es7270(tag_t* edge);
void es7200(const tag_t* curve1, const double range1[2], const tag_t* curve2, const double range2[2], const int* sense,
            tag_t* edge);
void es7201(const tag_t* curve1, const double range1[2], const tag_t* curve2, const double range2[2], const int* sense,
            tag_t* edge);
void es7202(const tag_t* edge, const tag_t* curve, const double reals[2]);
void es7204(const tag_t* edge, const tag_t* curve, const double reals[2]);
void es7205(const tag_t* edge, const tag_t* curve, const double range[2]);
void es7212(const tag_t* edge, tag_t* curve, double reals[2]);
void es7214(const tag_t* edge, tag_t* curve, double reals[2]);
void es7215(const tag_t* edge, tag_t* curve, double params[2]);
int es7231(const tag_t* edge);
void es7203(const tag_t* edge, const int* value);
void es7223(const tag_t* edge, const int* value);
void es7213(const tag_t* edge, int* value);
void es7206(const tag_t* a, const tag_t* b);
void es7226(const tag_t* a, const tag_t* b);
void es7216(const tag_t* edge, tag_t* next);
void es7217(const tag_t* edge, tag_t* previous);
int es7230(const tag_t* edge);
int es7233(const tag_t* edge);
void es7211(const tag_t* edge, tag_t* face);

// ---- Keyed values ------------------------------------------------------------------------

void es7180(const tag_t* entity, const int* count, const int* values, const int* key);
void es7181(const tag_t* entity, const int* key, int* count, int* values);
void es7182(const tag_t* entity, const int pair[2]);
void es7183(const tag_t* entity, const int* key, int* first, int* missing);
void es7184(const tag_t* entity, const double* value);
void es7185(const tag_t* entity, double* value, int* missing);
void es7260(const tag_t* entity, int* value);
void es7261(const tag_t* entity, const int* value);
