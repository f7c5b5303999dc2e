// A scratch part of a test or benchmark: created at a scratch path in the given
// units, made the work part, closed and its files removed at the end; saved and
// opened again on demand.
#pragma once

#include <cstdio>
#include <string>

#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/paths.h"

namespace testsupport {

class ScratchPart {
public:
    explicit ScratchPart(const std::string& name, int units = PART_UNITS_MM) : m_path(TempPath(name)) {
        std::remove(m_path.c_str());
        m_part = PART_create_part(m_path.c_str(), units, nullptr);
        CONTEXT_set_work_part(m_part);
    }
    ~ScratchPart() {
        UPDATE_clear_log();
        if (PART_is_part_loaded(m_part)) PART_close(m_part);
        std::remove(m_path.c_str());
    }
    ScratchPart(const ScratchPart&) = delete;
    ScratchPart& operator=(const ScratchPart&) = delete;

    tag_t Tag() const { return m_part; }
    const std::string& Path() const { return m_path; }
    // After the part was closed and opened again from its file.
    void Reopened(tag_t part) { m_part = part; }
    // Saves the part, closes it and opens it again from its file: the loaded part.
    tag_t SaveAndReopen() {
        PART_save(m_part, nullptr);
        PART_close(m_part);
        m_part = PART_open(m_path.c_str());
        return m_part;
    }

private:
    std::string m_path;
    tag_t m_part = NULL_TAG;
};

}  // namespace testsupport
