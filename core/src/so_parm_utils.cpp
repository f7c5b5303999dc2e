// The definition role interfaces: their update, their rule when a referenced object
// is deleted, and their moved-class declarations at start-up.
#include "core/so_parm_utils.h"

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "core/ModlUtils_ISoParmOffset.h"
#include "core/ModlUtils_ISoParmOperator.h"

void SO_PARM_UTILS_init_module() {
    // The four interfaces once formed schema "SO_PARM_UTILS" (version 1). The locator's
    // schema keeps that schema's names; the other three moved to schemas of their own.
    static const char* const kMoved[][2] = {
        {"SO_PARM_UTILS_iDirect", "Orvo::ModlUtils::ISoParmDirector"},
        {"SO_PARM_UTILS_iOperator", "Orvo::ModlUtils::ISoParmOperator"},
        {"SO_PARM_UTILS_iOffset", "Orvo::ModlUtils::ISoParmOffset"},
    };
    for (const auto& moved : kMoved) {
        OM_declare_class_moved("SO_PARM_UTILS", 1, moved[0], moved[1], 1, moved[1], 0, nullptr);
    }
}

// ---- The four role interfaces ------------------------------------------------------------

namespace Orvo::ModlUtils {

namespace {

// Whether a role object's reference names the object being deleted; tag 0 never does.
bool Names(tag_t reference, const OM::MethodicObject* deleted) {
    return reference != NULL_TAG && TAG_ask_pointer_of_tag(reference) == deleted;
}

}  // namespace

int ISoParmLocator::update() { return 1; }
int ISoParmDirector::update() { return 1; }
int ISoParmOperator::update() { return 1; }
int ISoParmOffset::update() { return 1; }

void ISoParmLocator::InitObject(OM::Object* context) { init_object(context); }
void ISoParmDirector::InitObject(OM::Object* context) { init_object(context); }
void ISoParmOperator::InitObject(OM::Object* context) { init_object(context); }
void ISoParmOffset::InitObject(OM::Object* context) { init_object(context); }

// A role object cannot play its role without what it refers to: when one of its
// references is deleted, it goes too.
void ISoParmLocator::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                                    OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    int count = 0;
    tag_t* parents = nullptr;
    ask_parents(&count, &parents);
    for (int i = 0; i < count; ++i) {
        if (Names(parents[i], deleted)) {
            *action = OM_deleted_ref_delete_referrer;
            break;
        }
    }
    SM_free(parents);
}

void ISoParmDirector::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                                     OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    if (Names(ask_director(), deleted)) *action = OM_deleted_ref_delete_referrer;
}

void ISoParmOperator::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                                     OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    if (Names(ask_operator(), deleted)) *action = OM_deleted_ref_delete_referrer;
}

void ISoParmOffset::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                                   OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    if (Names(ask_offset_object(), deleted)) *action = OM_deleted_ref_delete_referrer;
}

}  // namespace Orvo::ModlUtils
