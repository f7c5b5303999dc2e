// The system log stream over the host log.
#include "bedrock/syslog.h"

#include <streambuf>
#include <string>

#include "bedrock/error.h"

namespace {

// Unbuffered: collects characters and hands each complete line to the host log.
class LineBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        m_line.push_back(traits_type::to_char_type(c));
        if (traits_type::to_char_type(c) == '\n') {
            ERROR_lprintf("%s", m_line.c_str());
            m_line.clear();
        }
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
        return count;
    }

private:
    std::string m_line;
};

}  // namespace

std::ostream& Orvo::syslog() {
    static LineBuffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}
