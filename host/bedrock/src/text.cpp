// Texts by token of the host stand-in. Translations live in one table for the
// process; results point into it (or into the caller's token), never into temporaries.
#include "bedrock/text.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include <langinfo.h>

namespace {

struct TextTable {
    std::deque<std::string> storage;  // stable addresses for every stored text
    std::map<std::string, const char*, std::less<>> texts;
};

TextTable& Table() {
    static TextTable table;
    return table;
}

}  // namespace

const char* nat110(const char* token) {
    if (token == nullptr) return "";
    TextTable& table = Table();
    auto it = table.texts.find(std::string_view(token));
    if (it != table.texts.end()) return it->second;
    // "##" and a number of two or more digits mark a token that shares its words with
    // another one; the words are the text.
    if (token[0] == '#' && token[1] == '#') {
        const char* words = token + 2;
        while (std::isdigit(static_cast<unsigned char>(*words))) ++words;
        if (words - token >= 4) return words;
    }
    return token;
}

void NAT_register_texts(const NAT_text_entry_s* entries, int count) {
    if (entries == nullptr) return;
    TextTable& table = Table();
    for (int i = 0; count < 0 || i < count; ++i) {
        const NAT_text_entry_s& e = entries[i];
        if (e.token == nullptr) break;
        table.storage.emplace_back(e.text != nullptr ? e.text : "");
        table.texts[e.token] = table.storage.back().c_str();
    }
}

int TEXT_get_windows_code_page() {
    // nl_langinfo answers for the locale the program has set (the C locale unless it
    // called setlocale); names compared without case, dashes or underscores.
    std::string name;
    for (const char* p = nl_langinfo(CODESET); p && *p; ++p) {
        if (*p != '-' && *p != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    static const struct {
        const char* codeset;
        int page;
    } kPages[] = {{"UTF8", 65001}, {"GBK", 936},   {"GB2312", 936}, {"GB18030", 54936}, {"SHIFTJIS", 932},
                  {"SJIS", 932},   {"EUCKR", 949}, {"BIG5", 950},   {"CP1252", 1252},   {"ISO88591", 28591}};
    for (const auto& entry : kPages) {
        if (name == entry.codeset) return entry.page;
    }
    return 20127;
}
