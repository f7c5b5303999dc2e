// Code run from inside an update: a curve extracted from a line of the part is
// turned round and updated; an object of another library that refers to the
// extracted curve is told of its new curve there and runs the test's action.
#pragma once

#include <functional>

#include "core/es_line.h"
#include "curves/WireFrame_Curve.h"
#include "curves/curve_extract.h"
#include "core/interpart.h"
#include "docu/so.h"
#include "docu/update.h"
#include "testsupport/referring_entity.h"

namespace testsupport {

struct ActionOnNewCurve : Orvo::WireFrame::INewCurveCreatedListener {
    static inline std::function<void()> action;
    void OnNewCurveCreated(tag_t, tag_t) override {
        if (action) action();
    }
};

// Runs `action` inside an update of the part; answers whether the action ran there.
inline bool RunInsideAnUpdate(tag_t part, const std::function<void()>& action) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t copy = CURVE_create_extract(part, SO_update_within_modeling, line, 0, -1, NULL_TAG, 0.0);
    if (copy == NULL_TAG) return false;
    ReferringEntity<919, ActionOnNewCurve>::Create(part, copy);
    bool inUpdate = false;
    ActionOnNewCurve::action = [&] {
        inUpdate = UPDATE_is_update_in_progress();
        action();
    };
    static_cast<Orvo::WireFrame::CurveExtractParms*>(SO_ask_parms(copy))->set_flip_direction(true);
    IP_log_for_change(copy);
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    ActionOnNewCurve::action = nullptr;
    return inUpdate;
}

}  // namespace testsupport
