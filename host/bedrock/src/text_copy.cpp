// Copies of UTF-8 texts and their conversion to the locale's encoding.
#include "bedrock/text_copy.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>

#include "bedrock/memory.h"

TEXT_s* TEXT_copy(const TEXT_s* text) {
    if (text == nullptr) return nullptr;
    const char* bytes = text->utf8 ? text->utf8 : "";
    const std::size_t length = std::strlen(bytes);
    // The record first, its bytes right after it: one block, one SM_free.
    auto* block = static_cast<char*>(SM_alloc(sizeof(TEXT_s) + length + 1));
    char* copied = block + sizeof(TEXT_s);
    std::memcpy(copied, bytes, length + 1);
    auto* copy = reinterpret_cast<TEXT_s*>(block);
    copy->utf8 = copied;
    return copy;
}

void TEXT_mm_mark_persistent(TEXT_s* /*text*/) {}

namespace {

bool LocaleIsUtf8(const char* codeset) {
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// The UTF-8 bytes converted to `codeset`; a character that does not convert (or a
// byte that is no UTF-8) becomes '?'.
std::string Convert(const char* utf8, const char* codeset) {
    iconv_t cd = iconv_open(codeset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
    std::string out;
    char* in = const_cast<char*>(utf8);
    std::size_t inLeft = std::strlen(utf8);
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace the whole UTF-8 sequence by '?'.
        out.push_back('?');
        do {
            ++in;
            --inLeft;
        } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

char* TEXT_to_locale(const TEXT_s* text) {
    const char* utf8 = text && text->utf8 ? text->utf8 : "";
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || LocaleIsUtf8(codeset)) return SM_string_copy(utf8);
    return SM_string_copy(Convert(utf8, codeset).c_str());
}

void TEXT_free_locale(char* text) { SM_free(text); }
