// Passing on an exception caught at a boundary as the host's exception, and
// the classification of a caught code.
#pragma once

// To be called inside a catch block: raises the exception being handled again
// as the host's exception, with this place (file, line) noted on it as where it
// was caught. A host exception is raised again as it is; another standard
// exception becomes an Orvo::Error::Severe (Severe::Convert: an exhausted
// allocation takes the out-of-memory code, anything else is an internal error
// with its text); an exception of no standard type passes as it is.
[[noreturn]] void ERROR_pass_on_caught(const char* file, int line);

// Whether a caught code is the memory manager's exhaustion (Error::kOutOfMemoryCode).
bool ERROR_is_out_of_memory_code(int code);
