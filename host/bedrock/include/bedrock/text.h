// Translation of user texts by their token.
#pragma once

// One translation: the token a caller passes and the text shown for it.
struct NAT_text_entry_s {
    const char* token;
    const char* text;
};

// The text for a token. A registered translation wins; otherwise a token of the form
// "##<two digits><text>" (a disambiguated token such as "##14in") gives <text>, and
// any other token is its own text. Null gives "". The result stays valid for the life
// of the process.
const char* nat110(const char* token);

// Registers translations; `count` entries, or up to an entry whose token is null when
// count is negative. A later registration of a token replaces the earlier one.
void NAT_register_texts(const NAT_text_entry_s* entries, int count);
