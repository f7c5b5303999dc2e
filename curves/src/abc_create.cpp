// Creation of constraint-defined lines and arcs from a recipe (curves/abc_curve.h):
// the constraints with their geometry (extracted into copies where asked), the
// scalars of their values and of the extensions, taken on from an earlier version
// of the curve where it hands them over, and the support plane.
#include <algorithm>
#include <vector>

#include "abc_curve_internal.h"
#include "bedrock/error.h"
#include "bedrock/om_class.h"
#include "bedrock/om_int_map.h"
#include "core/entity_types.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/undoable.h"
#include "curves/ABC.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/solid.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "show/show.h"
#include "solidshape/abc_geometry.h"
#include "timeline/feature_versions.h"
#include "curve_internal.h"

using namespace Orvo;
using namespace curves::abc;

namespace {

// Algorithm-version bit of the owning feature from which the recipe's distance
// tolerance is kept.
constexpr int kDistanceToleranceVersion = 0x10000;

// Constraint types that make the record keep a plain copy of its geometry.
bool KeepsCopy(int type) { return type == 5 || type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; }
// Constraint types whose value becomes a scalar of the curve.
bool HasValueScalar(int type) { return type == ABC_CON_ANGLE || type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; }

// Geometry other than points, directions, datum planes and faces is extracted
// into a copy of the constraint's own.
bool Extracts(tag_t geometry) {
    if (geometry == NULL_TAG) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(geometry, &type, &subtype);
    if (type == ES_POINT_TYPE || type == DIRR_ENTITY_TYPE || type == DPLANE_TYPE) return false;
    return !(type == PX_SOLID_TYPE && subtype == 2);
}

// A value's expression: the record's own, else a new system expression of its
// text (a number or a formula of the part's expressions), else, when the text
// makes none, of the value itself written so that it reads back exactly. The
// expression service checks a formula before it makes anything, so a refused
// text leaves nothing behind.
tag_t ExpressionOf(tag_t part, tag_t exp, const char* text, double value, int unitType) {
    if (exp != NULL_TAG) return exp;
    if (text != nullptr && text[0] != '\0') {
        try {
            return EXP_create_sys_exp_with_units(part, text, unitType);
        } catch (const Orvo::Error::Exception& e) {
            if (e.IsOutOfMemory()) throw;
            e.MarkHandled(0);
        }
    }
    char formatted[ABC_TEXT_SIZE];
    ABC_format_value(formatted, value);
    return EXP_create_sys_exp_with_units(part, formatted, unitType);
}

// An earlier scalar that can take on a new value: a live scalar defined by an
// expression (the class lives with the scalars). Asking another scalar for its
// expression raises, so a plain one is passed over and made anew.
bool TakesOn(tag_t scalar) {
    if (scalar == NULL_TAG || !TAG_ask_pointer_of_tag(scalar)) return false;
    const SO_parms* parms = SO_ask_parms(scalar);
    return parms && OM::IsSubClass(parms->GetClassId(), OM_lookup_class("Orvo::SCALAR_exp_parms")) &&
           SCALAR_ask_exp(scalar) != NULL_TAG;
}

// A value scalar made for the curve: on the hidden layer, so that it goes with its
// record when nothing else uses it.
tag_t MadeScalar(tag_t part, SO_update_option_t option, tag_t exp, int dimensionality) {
    const tag_t scalar = SCALAR_create_exp(part, option, exp, dimensionality);
    RM_set_layer(scalar, RM_HIDDEN_LAYER);
    return scalar;
}

// An earlier scalar taken on for a new value: its expression now reads the text
// when that is a formula, else the value (written to read back exactly); a smart
// scalar takes its new value at once. A refused edit (a text the expressions
// cannot read, a value out of their range) fails the creation with its code: the
// earlier value would otherwise stand in for the one asked.
void Reuse(tag_t scalar, const char* text, double value) {
    char formatted[ABC_TEXT_SIZE];
    ABC_format_value(formatted, value);
    double parsed = 0;
    const bool formula = text != nullptr && text[0] != '\0' && !EXP_ask_value_of_exp_str(text, &parsed);
    const tag_t exp = SCALAR_ask_exp(scalar);
    if (const int code = EXP_edit_exp_tag(exp, formula ? text : formatted))
        ERROR_raise(__FILE__, __LINE__, code, "Expression %u cannot be set to %s", exp, formula ? text : formatted);
    if (SO_parms* parms = SO_ask_parms(scalar)) parms->update_so(SO_update_mode_normal);
}

EXTN_DATA* MakeExtension(tag_t part, SO_update_option_t option, const CURVE_ABC_extension_s& block, bool arc,
                         tag_t earlier) {
    const double noParms[2] = {0, 0};
    // The earlier scalar of this end goes unless an extension by value takes it on.
    const bool reusable = TakesOn(earlier);
    if (earlier != NULL_TAG && TAG_ask_pointer_of_tag(earlier) && (block.kind != ABC_EXTEND_BY_VALUE || !reusable))
        UPDATE_log_entity_to_delete(earlier);
    switch (block.kind) {
    case ABC_EXTEND_TO_LIMIT: {
        const tag_t scalar = SCALAR_create_double(part, option, block.value, 0);
        RM_set_layer(scalar, RM_HIDDEN_LAYER);
        return EXTN_DATAFactory::extn_data(part, block.value, block.limit, block.intersection, scalar);
    }
    case ABC_EXTEND_BY_VALUE: {
        if (reusable) {
            Reuse(earlier, block.exp_text, block.value);
            return EXTN_DATAFactory::extn_data(part, block.value, NULL_TAG, noParms, earlier);
        }
        const tag_t exp = ExpressionOf(part, block.exp, block.exp_text, block.value, arc ? kAngleUnit : kLengthUnit);
        const tag_t scalar = MadeScalar(part, option, exp, arc ? kAngleDimensionality : kLengthDimensionality);
        return EXTN_DATAFactory::extn_data(part, block.value, NULL_TAG, noParms, scalar);
    }
    default: return nullptr;
    }
}

}  // namespace

int curves::abc::ScalarKeyOf(int type) {
    switch (type) {
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    case 11: return 5;
    case 13: return 6;
    default: return -1;
    }
}

namespace {

tag_t CreateFromRecipe(CURVE_ABC_create_data_s* recipe, tag_t part, SO_update_option_t option, OM_tag_map* map,
                       OM_int_object_map* objects) {
    const bool arc = recipe->kind == ABC_KIND_ARC;
    const tag_t curve = arc ? ARC__create(part, -1) : LINE__create(part, CURVE_ABC_parmsClassId, recipe->data);
    if (arc) {
        // The recipe's arc, when it gives one, is where the solver starts; then the
        // definition is attached.
        const double record[6] = {recipe->data[3], recipe->data[4], recipe->data[0],
                                  recipe->data[1], recipe->data[2], recipe->data[5]};
        MTX3_s rows;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) rows.m[r * 3 + c] = recipe->matrix[c * 3 + r];
        if (record[5] > EQ_ask_length_tolerance() && Math::AllFinite(record, 6) && MTX3_is_ortho_normal(&rows)) {
            tag_t matrix = NULL_TAG;
            ES_create_matrix_in_part(part, rows.m, ES_MATRIX_NEW, &matrix);
            ARC_set_data_and_csys_matrix(curve, record, matrix);
        }
        curves::ArcOf(curve)->SetParms(static_cast<SO_parms*>(OM_create_object(CURVE_ABC_parmsClassId)));
    }
    auto* parms = static_cast<CURVE_ABC_parms*>(SO_ask_parms(curve));
    if (arc) parms->SetIsClosed(recipe->closed != 0);

    const std::vector<CURVE_ABC_constraint_s*> none;
    const auto& records = recipe->constraints ? recipe->constraints->items : none;
    const bool copy = std::any_of(records.begin(), records.end(),
                                  [](const CURVE_ABC_constraint_s* r) { return KeepsCopy(r->type); });
    parms->SetConstraintsLength(static_cast<int>(records.size()));
    OM_tag_map callMap;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CURVE_ABC_constraint_s& r = *records[i];
        tag_t geometry = r.geometry;
        bool extract = Extracts(geometry);
        int ends[2] = {r.end_type, 0};
        if (recipe->end_type_mode == ABC_END_TYPES_CENTRE) {
            // End types relative to a centre: 0 names the centre, 1 the start;
            // other end types pass on unchanged.
            if (r.end_type == 0) ends[0] = ABC_END_CENTRE;
            if (r.end_type == 1) ends[0] = ABC_END_START;
        }
        const bool project = recipe->plane_locked || r.project;
        if (map != nullptr) {
            if (const tag_t mapped = map->Lookup(geometry); mapped != NULL_TAG) {
                geometry = mapped;
                extract = false;
            }
        }
        tag_t scalar = NULL_TAG;
        const int key = ScalarKeyOf(r.type);
        const tag_t earlier = objects != nullptr && key >= 0 ? objects->Lookup(key) : NULL_TAG;
        if (TakesOn(earlier)) {
            Reuse(earlier, r.exp_text, r.value);
            scalar = earlier;
            objects->Remove(key);
        } else if (HasValueScalar(r.type)) {
            const bool angle = r.type == ABC_CON_ANGLE;
            const tag_t exp = ExpressionOf(part, r.exp, r.exp_text, r.value, angle ? kAngleUnit : kLengthUnit);
            scalar = MadeScalar(part, option, exp, angle ? kAngleDimensionality : kLengthDimensionality);
        }
        CONSTRAINT* c = CONSTRAINTFactory::constraint(part, r.type, r.value, geometry, extract, copy,
                                                      static_cast<unsigned char>(r.help_type), r.help, ends, project,
                                                      &callMap, scalar, option);
        if (extract && map != nullptr) map->Insert(r.geometry, c->GetReferringGeometry());
        parms->SetConstraintsElem(static_cast<int>(i), c);
    }

    // Earlier scalars of angles, lengths and diameters that no constraint took on go.
    if (objects != nullptr)
        for (const int key : {ScalarKeyOf(7), ScalarKeyOf(8), ScalarKeyOf(13)}) {
            const tag_t unused = objects->Lookup(key);
            if (unused != NULL_TAG && TAG_ask_pointer_of_tag(unused)) UPDATE_log_entity_to_delete(unused);
        }

    // The support plane, with the plane of this first solve when the constraints
    // keep copies of their geometry.
    double old[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (copy && recipe->plane != NULL_TAG) {
        ABC_SUPPORT_PLANE_ask_matrix(recipe->plane, old);
        ABC_SUPPORT_PLANE_ask_point(recipe->plane, old + 9);
    }
    parms->SetPlaneData(PLANE_DATAFactory::plane_data(part, recipe->plane, recipe->plane_locked, copy, old));
    // Only a plane made for the curve (on the hidden layer) is hidden; the user's
    // own datum plane stays as the user left it.
    if (recipe->plane != NULL_TAG && RM_is_entity(recipe->plane) && RM_ask_layer(recipe->plane) == RM_HIDDEN_LAYER) {
        SO_set_visibility_option(recipe->plane, 0);
        DSS_REGEN_regen_object(recipe->plane);
    }

    auto earlier = [objects](int key) { return objects != nullptr ? objects->Lookup(key) : NULL_TAG; };
    parms->SetExtnDataElem(0, MakeExtension(part, option, recipe->start, arc, earlier(kStartExtensionKey)));
    parms->SetExtnDataElem(1, MakeExtension(part, option, recipe->end, arc, earlier(kEndExtensionKey)));
    parms->SetComplement(recipe->complement);
    parms->SetIsArcFlipped(recipe->flipped);
    // The solver's distance tolerance is the recipe's for a curve of no feature and
    // for features made since it was kept; older features solve without one.
    const bool keepsTolerance = recipe->frec == NULL_TAG ||
                                (FREC_ask_algorithm_version(recipe->frec) & kDistanceToleranceVersion) != 0;
    parms->SetDistanceTolerance(keepsTolerance ? recipe->distance_tol : 0.0);
    SO_update_called_from_create(curve, option);
    return curve;
}

}  // namespace

// A creation whose first solve fails raises its error and takes back all it made
// (the curve, the copies of its constraints' geometry, its scalars and records).
tag_t CURVE_ABC_create(CURVE_ABC_create_data_s* recipe, tag_t part, SO_update_option_t option, OM_tag_map* map,
                       OM_int_object_map* objects) {
    return Core::RunUndoable([&] { return CreateFromRecipe(recipe, part, option, map, objects); });
}
