// Translation of user texts by their token.
#pragma once

// One translation: the token a caller passes and the text shown for it.
struct NAT_text_entry_s {
    const char* token;
    const char* text;
};

// The text for a token. A registered translation wins; otherwise a token of the form
// "##<two or more digits><text>" (a disambiguated token such as "##14in") gives <text>, and
// any other token is its own text. Null gives "". The result stays valid for the life
// of the process.
const char* nat110(const char* token);

// Registers translations; `count` entries, or up to an entry whose token is null when
// count is negative. A later registration of a token replaces the earlier one.
void NAT_register_texts(const NAT_text_entry_s* entries, int count);

// The code page of the process's character set, as the numbers of the Windows code
// pages name it: 65001 for UTF-8, 936 for GBK or GB2312, 54936 for GB18030, 932 for
// Shift_JIS, 949 for EUC-KR, 950 for Big5, 1252 for CP1252, 28591 for ISO-8859-1,
// and 20127 for plain ASCII (the C locale) or a character set without a number here.
int TEXT_get_windows_code_page();

// The host's UTF-8 text as it crosses the automation boundary (journal
// identifiers, names): the caller owns the bytes, which stay valid for the call.
// A null pointer is the empty text.
struct TEXT_s {
    const char* utf8;
};
