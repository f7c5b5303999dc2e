// A temporary character copy of a name (a user name read as a std::string) for
// callers that hand names on as C strings; freed with SM_free after use.
#pragma once

#include <string>

namespace Orvo {

// A copy of the text that the caller frees with SM_free (never null: "" for an
// empty text).
char* TemporaryNameString(const std::string& text);

}  // namespace Orvo
