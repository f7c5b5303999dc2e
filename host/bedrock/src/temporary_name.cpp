// Temporary character copies of names.
#include "bedrock/temporary_name.h"

#include "bedrock/memory.h"

char* Orvo::TemporaryNameString(const std::string& text) { return SM_string_copy(text.c_str()); }
