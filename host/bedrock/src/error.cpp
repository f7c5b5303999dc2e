// Host error services: formatting, the host exception, notes and decoder tables.
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"

#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <mutex>
#include <vector>

namespace Orvo::Error {

Exception::Exception(int code, std::string text, const char* file, int line) {
    Assign(code, std::move(text), file, line);
}

// Only the pointer to the file name is kept, so the name must outlive the exception, as __FILE__
// does. A null name becomes an empty string, which keeps AdditionalReport's %s valid.
void Exception::Assign(int code, std::string text, const char* file, int line) {
    m_code = code;
    m_text = std::move(text);
    m_file = file ? file : "";
    m_line = line;
}

// Const, because handlers catch the exception by const reference and still have to note where they
// caught it.
void Exception::RecordCatchSite(const char* file, int line, int mode) const noexcept {
    m_catchFile = file ? file : "";
    m_catchLine = line;
    m_catchMode = mode;
}

void Exception::AdditionalReport() const {
    ERROR_lprintf("Error %d: %s (raised at %s:%d, caught at %s:%d)\n", m_code, m_text.c_str(), m_file, m_line,
                  m_catchFile, m_catchLine);
}

void Exception::MarkHandled(int mode) const noexcept {
    m_handled = true;
    m_handledMode = mode;
}

// A throw of *this copies the static type, so Severe and OutOfMemory each define their own
// Rethrow; through this one they would be cut down to Exception.
void Exception::Rethrow() const { throw *this; }

Severe::Severe(int code, std::string text, const char* file, int line) : Exception(code, std::move(text), file, line) {}

void Severe::Rethrow() const { throw *this; }

// A bad_alloc keeps the out-of-memory code, so ERROR_is_out_of_memory_code still recognises it;
// other exceptions become internal errors. The recorded file and line are those of this
// conversion, not of the original throw.
const Exception& Severe::Convert(const std::exception& foreign) {
    if (dynamic_cast<const std::bad_alloc*>(&foreign))
        Assign(kOutOfMemoryCode, std::string("Out of memory: ") + foreign.what(), __FILE__, __LINE__);
    else
        Assign(kInternalErrorCode, std::string("Unexpected exception: ") + foreign.what(), __FILE__, __LINE__);
    return *this;
}

OutOfMemory::OutOfMemory(std::size_t bytes)
    : Severe(kOutOfMemoryCode, "Out of memory: cannot allocate " + std::to_string(bytes) + " bytes") {}

void OutOfMemory::Rethrow() const { throw *this; }

}  // namespace Orvo::Error

namespace {

// Covers the codes first to first + count - 1.
struct DecoderRange {
    int first;
    int count;
    ERROR_decoder_fn_t decoder;
    const void* table;
};

// Keyed by first code; ranges never overlap.
std::map<int, DecoderRange>& Decoders() {
    // Local to the function so that registrations made from static initialisers, such as the
    // object manager's, find the map built.
    static std::map<int, DecoderRange> ranges;
    return ranges;
}

ERROR_log_sink_t g_sink = nullptr;
void* g_sink_context = nullptr;

void WriteLog(const std::string& line) {
    // Without an installed sink the log goes to stderr.
    if (g_sink) {
        g_sink(line.c_str(), g_sink_context);
    } else {
        std::fputs(line.c_str(), stderr);
    }
}

}  // namespace

// Formats twice: the first pass only measures, the second writes into a string of that size. A
// null format gives an empty string, and a formatting failure gives the raw format text.
std::string ERROR_vformat(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return format;
    std::string out(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

void ERROR_vraise(const char* file, int line, int code, const char* format, va_list args) {
    throw Orvo::Error::Severe(code, ERROR_vformat(format, args), file, line);
}

// A macro because va_start must run in the variadic function itself. The text is built and va_end
// called before the throw.
#define FIGUR_RAISE_WITH_CODE(file, line, code, format) \
    va_list args;                                       \
    va_start(args, format);                             \
    std::string text = ERROR_vformat(format, args);     \
    va_end(args);                                       \
    throw Orvo::Error::Severe(code, std::move(text), file, line)

void ERROR_raise(const char* file, int line, int code, const char* format, ...) {
    FIGUR_RAISE_WITH_CODE(file, line, code, format);
}

void ERROR_exception(const char* file, int line, int code, const char* format, ...) {
    FIGUR_RAISE_WITH_CODE(file, line, code, format);
}

void ERROR_severe(const char* file, int line, int code, const char* format, ...) {
    FIGUR_RAISE_WITH_CODE(file, line, code, format);
}

void ERROR_internal(const char* file, int line, const char* format, ...) {
    FIGUR_RAISE_WITH_CODE(file, line, Orvo::Error::kInternalErrorCode, format);
}

void ERROR_assertion_failed(const char* file, int line, const char* format, ...) {
    FIGUR_RAISE_WITH_CODE(file, line, Orvo::Error::kAssertionFailedCode, format);
}

void ERROR_note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ERROR_vformat(format, args);
    va_end(args);
    // A note ends with a newline whether or not the caller gave one; ERROR_lprintf adds none.
    if (text.empty() || text.back() != '\n') text += '\n';
    WriteLog(text);
}

void ERROR_lprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ERROR_vformat(format, args);
    va_end(args);
    WriteLog(text);
}

void ERROR_set_log_sink(ERROR_log_sink_t sink, void* context) {
    g_sink = sink;
    g_sink_context = context;
}

// Repeating an identical registration does nothing; any other overlap raises an internal error and
// leaves the map as it was. Beside a registered 100+50, a new 90+20 fails against its successor
// (100 - 90 < 20) and a new 140+20 against its predecessor (140 - 100 < 50).
void ERROR_register_decoder_fn(int first_code, int count, ERROR_decoder_fn_t decoder, const void* table) {
    // the range must lie within the positive codes (the last code fits in an int)
    if (count <= 0 || !decoder || first_code <= 0 ||
        static_cast<long long>(first_code) + count - 1 > std::numeric_limits<int>::max()) {
        ERROR_internal(__FILE__, __LINE__, "Invalid error decoder registration for code %d", first_code);
    }
    auto& ranges = Decoders();
    auto it = ranges.find(first_code);
    if (it != ranges.end() && it->second.count == count && it->second.decoder == decoder && it->second.table == table) {
        return;  // the same registration again
    }
    // Refuse a range that overlaps one already registered.
    auto next = ranges.lower_bound(first_code);
    // Also catches the same first code with a different count, decoder or table, as the difference
    // is then 0.
    if (next != ranges.end() && next->first - first_code < count) {
        ERROR_internal(__FILE__, __LINE__, "Error code range %d+%d overlaps range %d", first_code, count, next->first);
    }
    if (next != ranges.begin()) {
        auto prev = std::prev(next);
        if (first_code - prev->first < prev->second.count) {
            ERROR_internal(__FILE__, __LINE__, "Error code range %d+%d overlaps range %d", first_code, count,
                           prev->first);
        }
    }
    ranges[first_code] = DecoderRange{first_code, count, decoder, table};
}

// An entry with code 0 ends the table, so a table must have one and code 0 itself can have no
// text.
const char* ERROR_decode_in_table(int code, const void* table) {
    for (auto* e = static_cast<const ERROR_table_entry_s*>(table); e && e->code != 0; ++e) {
        if (e->code == code) return e->text;
    }
    return nullptr;
}

const char* ERROR_ask_code_text(int code) {
    auto& ranges = Decoders();
    // The range that could hold the code is the last one starting at or below it, one step before
    // upper_bound. With 100+50 registered, 149 reaches the decoder and 150 gives null.
    auto it = ranges.upper_bound(code);
    if (it == ranges.begin()) return nullptr;
    --it;
    const DecoderRange& r = it->second;
    if (code - r.first >= r.count) return nullptr;
    return r.decoder(code, r.table);
}

const char* ERROR_decode(int code) {
    if (const char* text = ERROR_ask_code_text(code)) return text;
    // Codes without text get a generated one in a ring of eight strings per thread. The pointer is
    // overwritten by the eighth such call after it, so copy the text to keep it longer.
    static thread_local std::string ring[8];
    static thread_local unsigned next = 0;
    std::string& slot = ring[next++ % 8];
    slot = "Error " + std::to_string(code);
    return slot.c_str();
}

bool ERROR_is_out_of_memory_code(int code) { return code == Orvo::Error::kOutOfMemoryCode; }

bool ERROR_should_be_reraised(int code) {
    return code == Orvo::Error::kInternalErrorCode || code == Orvo::Error::kAssertionFailedCode ||
           ERROR_is_out_of_memory_code(code);
}
