// The host's automation classes "Session" and "Update": undo marks of the
// session, and the update mechanism, as the automation manager offers them by
// class name (ClassInitializer::GetJournalledInterface("Session"), ("Update")).
// Every operation answers 0 or the code of its failure.
#pragma once

#include "bedrock/om_class.h"
#include "scriptor/interfaces.h"

namespace Orvo::SCRIPTOR {

class Session_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // Sets an undo mark of the visibility (0 invisible, 1 visible) and name;
    // *mark receives it (0 when none was set).
    virtual int SetUndoMark(int visibility, const char* name, int* mark) = 0;
    // Undoes every change made since the mark; later marks end, the mark stays.
    // A name, when given, must be the mark's.
    virtual int UndoToMark(int mark, const char* name) = 0;
    // Deletes the mark and the marks set after it, keeping the changes. A name,
    // when given, must be the mark's; *error (when given) receives the result too.
    virtual int DeleteUndoMark(int mark, const char* name, int* error) = 0;

protected:
    Session_Interface() = default;
    ~Session_Interface() = default;
};

class Update_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // Logs the objects for deletion at the end of the next update; *status is 0,
    // or DOCU_ERR_BAD_ARGUMENT when an entry names no live object (nothing logged).
    virtual int AddObjectsToDeleteList(int count, const tag_t* objects, int* status) = 0;
    // Runs the update of the caller's change, journalled under its undo mark;
    // *status is 0 when every object updated, else the number that failed.
    virtual int DoUpdate(int mark, int* status) = 0;

protected:
    Update_Interface() = default;
    ~Update_Interface() = default;
};

inline constexpr unsigned int kSessionInterfaceConstant = 0x5E5510A1u;
inline constexpr unsigned int kUpdateInterfaceConstant = 0x5E0DA7E1u;

}  // namespace Orvo::SCRIPTOR
