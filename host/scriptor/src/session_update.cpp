// The host's "Session" and "Update" interface objects over the named undo marks
// and the update mechanism, registered when the library loads. Failures become
// result codes at this boundary, except those that must travel on.
#include "scriptor/session_update.h"

#include "bedrock/error.h"
#include "bodydata/undo.h"
#include "docu/errors.h"
#include "docu/update.h"

namespace Orvo::SCRIPTOR {

namespace {

// Runs an operation; a raised failure becomes its code.
template <class F>
int Guarded(F body) {
    try {
        return body();
    } catch (const Error::Severe& e) {
        if (ERROR_should_be_reraised(e.Code())) throw;
        return e.Code();
    }
}

// Journalling is not recorded yet: both objects of a class run the same implementation.
class SessionImpl final : public Session_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kSessionInterfaceConstant; }
    int SetUndoMark(int visibility, const char* name, int* mark) override {
        if (mark) *mark = 0;
        if (!mark) return UNDO_ZW_ERROR_bad_argument;
        UNDO_ZW_mark_id_t id = 0;
        const int error = UNDO_ZW_set_mark(static_cast<UNDO_ZW_mark_visibility_t>(visibility), name, &id);
        *mark = static_cast<int>(id);
        return error;
    }
    int UndoToMark(int mark, const char* name) override {
        return Guarded([&] { return UNDO_ZW_undo_to_mark(static_cast<UNDO_ZW_mark_id_t>(mark), name); });
    }
    int DeleteUndoMark(int mark, const char* name, int* error) override {
        const int result = UNDO_ZW_delete_mark(static_cast<UNDO_ZW_mark_id_t>(mark), name);
        if (error) *error = result;
        return result;
    }
};

class UpdateImpl final : public Update_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kUpdateInterfaceConstant; }
    int AddObjectsToDeleteList(int count, const tag_t* objects, int* status) override {
        const int result = Guarded([&] {
            if (count < 0 || (count > 0 && !objects)) return DOCU_ERR_BAD_ARGUMENT;
            for (int i = 0; i < count; ++i)
                if (!objects[i] || !TAG_ask_pointer_of_tag(objects[i])) return DOCU_ERR_BAD_ARGUMENT;
            for (int i = 0; i < count; ++i) UPDATE_log_entity_to_delete(objects[i]);
            return 0;
        });
        if (status) *status = result;
        return result;
    }
    int DoUpdate(int /*mark*/, int* status) override {
        const int result = Guarded([] { return UPDATE_do_update(); });
        if (status) *status = result;
        return result;
    }
};

SessionImpl g_sessionJournalled, g_sessionUnjournalled;
UpdateImpl g_updateJournalled, g_updateUnjournalled;
ClassInitializer g_session("Session", &g_sessionJournalled, &g_sessionUnjournalled);
ClassInitializer g_update("Update", &g_updateJournalled, &g_updateUnjournalled);

}  // namespace

}  // namespace Orvo::SCRIPTOR
