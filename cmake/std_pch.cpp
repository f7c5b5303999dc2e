// The translation unit that compiles the precompiled standard headers of the libraries
// (figur_std_pch in Figur.cmake); it has no code of its own.
