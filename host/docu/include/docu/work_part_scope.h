// The work part changed for a while: new entities are made in the work part.
#pragma once

#include "docu/part.h"

// Makes the part the work part for the life of the object, and restores the
// former work part however the scope ends. A null part leaves the work part as
// it is.
class CONTEXT_work_part_scope {
public:
    explicit CONTEXT_work_part_scope(tag_t part) : m_saved(CONTEXT_ask_work_part()) {
        if (part) CONTEXT_set_work_part(part);
    }
    ~CONTEXT_work_part_scope() {
        if (m_saved) CONTEXT_set_work_part(m_saved);
    }
    CONTEXT_work_part_scope(const CONTEXT_work_part_scope&) = delete;
    CONTEXT_work_part_scope& operator=(const CONTEXT_work_part_scope&) = delete;

private:
    tag_t m_saved;
};
