// Whether the host is copying feature records: while it does, objects made by the
// copy read sources that the copy itself has just made, and those are brought up
// to date first. The copier sets the mode for the time of the copy; nothing in
// this stand-in copies feature records by itself, so the mode is off unless a
// caller (a test) turns it on.
#pragma once

// True while a copy of feature records is under way.
bool FREC_in_frec_copy_mode();

// Turns the mode on for its lifetime and back to what it was afterwards.
class FREC_frec_copy_mode_scope {
public:
    FREC_frec_copy_mode_scope();
    ~FREC_frec_copy_mode_scope();
    FREC_frec_copy_mode_scope(const FREC_frec_copy_mode_scope&) = delete;
    FREC_frec_copy_mode_scope& operator=(const FREC_frec_copy_mode_scope&) = delete;

private:
    bool m_former;
};
