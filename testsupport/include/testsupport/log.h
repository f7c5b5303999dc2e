// The host log and the checking level seen from a test, benchmark or fuzz target:
// the text a body writes to the log, at a checking level set for a scope.
#pragma once

#include <string>
#include <utility>

#include "bedrock/debug.h"
#include "bedrock/error.h"

namespace testsupport {

// Collects what is written to the host log while in scope; standard error takes
// the log again afterwards.
class LogCapture {
public:
    LogCapture() { ERROR_set_log_sink(&Append, &m_text); }
    ~LogCapture() { ERROR_set_log_sink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Text() const { return m_text; }

private:
    static void Append(const char* line, void* context) { static_cast<std::string*>(context)->append(line); }
    std::string m_text;
};

// Sets the host checking level while in scope and restores the former one.
class CheckingLevel {
public:
    explicit CheckingLevel(int level) : m_saved(MACH__checking_level) { MACH__checking_level = level; }
    ~CheckingLevel() { MACH__checking_level = m_saved; }
    CheckingLevel(const CheckingLevel&) = delete;
    CheckingLevel& operator=(const CheckingLevel&) = delete;

private:
    int m_saved;
};

// The text the body writes to the host log at the checking level.
template <class F>
std::string LogAt(int level, F&& body) {
    CheckingLevel checking(level);
    LogCapture log;
    std::forward<F>(body)();
    return log.Text();
}

}  // namespace testsupport
