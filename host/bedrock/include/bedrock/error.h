// Host error services: coded exceptions, internal errors, assertions, notes and
// the decoder tables that turn an error code into its text.
#pragma once

#include <cstdarg>
#include <exception>
#include <string>

namespace Orvo::Error {

// The host exception. Every failure raised through ERROR_raise and friends is a
// Severe, derived from Exception. Besides its code and text an exception carries
// what the boundaries that catch it note on it: where it was last caught (file,
// line and the catcher's mode) and whether a catcher handled it (with that
// catcher's mode). Those notes are bookkeeping and may be made on a caught const
// exception.
class Exception : public std::exception {
public:
    Exception(int code, std::string text, const char* file = "", int line = 0);
    int Code() const noexcept { return m_code; }
    int askCode() const noexcept { return m_code; }
    const std::string& Text() const noexcept { return m_text; }
    const char* File() const noexcept { return m_file; }
    int Line() const noexcept { return m_line; }
    const char* what() const noexcept override { return m_text.c_str(); }
    // True for an exhausted memory manager; lets callers tell it from other failures.
    virtual bool IsOutOfMemory() const noexcept { return false; }

    // Notes where the exception was caught; the latest site counts.
    void RecordCatchSite(const char* file, int line, int mode) const noexcept;
    const char* CatchFile() const noexcept { return m_catchFile; }
    int CatchLine() const noexcept { return m_catchLine; }
    int CatchMode() const noexcept { return m_catchMode; }
    // Writes the exception's additional report to the host log: its code, text,
    // where it was raised and where it was caught.
    void AdditionalReport() const;
    // Marks the exception handled by a catcher of that mode; a catcher that turns
    // the exception into a result code does so.
    void MarkHandled(int mode) const noexcept;
    bool IsHandled() const noexcept { return m_handled; }
    int HandledMode() const noexcept { return m_handledMode; }
    // Raises the exception again as the class it is (a copy of it).
    [[noreturn]] virtual void Rethrow() const;

protected:
    Exception() = default;
    void Assign(int code, std::string text, const char* file, int line);

private:
    int m_code = 0;
    std::string m_text;
    const char* m_file = "";
    int m_line = 0;
    mutable const char* m_catchFile = "";
    mutable int m_catchLine = 0;
    mutable int m_catchMode = 0;
    mutable bool m_handled = false;
    mutable int m_handledMode = 0;
};

class Severe : public Exception {
public:
    Severe(int code, std::string text, const char* file = "", int line = 0);
    // An empty holder, for Convert.
    Severe() = default;
    [[noreturn]] void Rethrow() const override;
    // Makes this holder the host exception of a foreign one: an exhausted
    // allocation (std::bad_alloc) becomes the out-of-memory code, anything else
    // an internal error with the foreign text. Answers the holder.
    const Exception& Convert(const std::exception& foreign);
};

// Raised by the memory manager when an allocation cannot be satisfied.
class OutOfMemory : public Severe {
public:
    explicit OutOfMemory(std::size_t bytes);
    bool IsOutOfMemory() const noexcept override { return true; }
    [[noreturn]] void Rethrow() const override;
};

// Codes of the host's own errors.
inline constexpr int kInternalErrorCode = 1;        // ERROR_internal: an impossible state
inline constexpr int kAssertionFailedCode = 2;      // ERROR_assertion_failed
inline constexpr int kOutOfMemoryCode = 3;          // the memory manager is exhausted
inline constexpr int kAbstractMethodCode = 580203;  // a base operation a subclass must supply

}  // namespace Orvo::Error

// Decoder of one registered code range: answers the text of a code, or null.
using ERROR_decoder_fn_t = const char* (*)(int code, const void* table);

// One entry of a decoder table; a table ends with code 0.
struct ERROR_table_entry_s {
    int code;
    const char* text;
};

[[noreturn]] void ERROR_raise(const char* file, int line, int code, const char* format, ...);
[[noreturn]] void ERROR_exception(const char* file, int line, int code, const char* format, ...);
[[noreturn]] void ERROR_severe(const char* file, int line, int code, const char* format, ...);
[[noreturn]] void ERROR_internal(const char* file, int line, const char* format, ...);
[[noreturn]] void ERROR_assertion_failed(const char* file, int line, const char* format, ...);
[[noreturn]] void ERROR_vraise(const char* file, int line, int code, const char* format, va_list args);

// Diagnostics without an exception: written to the host log.
void ERROR_note(const char* format, ...);
void ERROR_lprintf(const char* format, ...);

// Registers the texts of `count` codes from `first_code`. Overlapping ranges are refused.
void ERROR_register_decoder_fn(int first_code, int count, ERROR_decoder_fn_t decoder, const void* table);
// The table decoder: `table` is an array of ERROR_table_entry_s ending with code 0.
const char* ERROR_decode_in_table(int code, const void* table);
// The text of a code through the registered decoders; null when no range knows it.
const char* ERROR_ask_code_text(int code);
// The host's text of a code for messages: the registered text, or "Error <code>"
// when no range knows it (that text lives in a small per-thread ring and stays valid
// for the next seven calls). Never null.
const char* ERROR_decode(int code);
// Whether a caught error must travel on unchanged rather than be translated into a
// caller's own code: an exhausted memory manager, an internal error or a failed
// assertion.
bool ERROR_should_be_reraised(int code);

// Where notes and log lines go; null restores standard error. Returns the previous sink.
using ERROR_log_sink_t = void (*)(const char* line, void* context);
void ERROR_set_log_sink(ERROR_log_sink_t sink, void* context);

// Formats like vsprintf into a std::string.
std::string ERROR_vformat(const char* format, va_list args);
