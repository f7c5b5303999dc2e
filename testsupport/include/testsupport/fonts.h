// The fonts a text test or benchmark sees: only the faces of the Debian package
// fonts-dejavu-core (DejaVu Sans, Sans Mono and Serif, each regular and bold),
// and any faces the test writes itself, whatever else the machine has installed. The fontconfig configuration is made
// in a scratch directory (one per process) and named by FONTCONFIG_FILE; it must
// be in place before the first font is asked for in the process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/paths.h"

namespace testsupport {

// Where the package puts its faces.
inline const char* const kDejaVuCoreDirectory = "/usr/share/fonts/truetype/dejavu";

inline const std::vector<std::string>& DejaVuCoreFaces() {
    static const std::vector<std::string> faces = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",
                                                   "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                                                   "DejaVuSerif.ttf",    "DejaVuSerif-Bold.ttf"};
    return faces;
}

inline std::string DejaVuCoreFace(const std::string& file) { return std::string(kDejaVuCoreDirectory) + "/" + file; }

// Makes the process's fontconfig see the core DejaVu faces and the faces in
// `more` (a directory, or none when empty) alone; answers the configuration
// file. Repeated calls reuse it.
inline std::string UseDejaVuCoreFontsAnd(const std::string& more) {
    namespace fs = std::filesystem;
    const fs::path root = TempPath("dejavu_core_fonts");
    const fs::path faces = root / "faces";
    const fs::path config = root / "fonts.conf";
    fs::create_directories(faces);
    fs::create_directories(root / "cache");
    for (const std::string& face : DejaVuCoreFaces()) {
        const fs::path link = faces / face;
        std::error_code ignored;
        if (!fs::exists(link)) fs::create_symlink(DejaVuCoreFace(face), link, ignored);
    }
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << faces.string() << "</dir>\n";
    if (!more.empty()) out << "  <dir>" << more << "</dir>\n";
    out << "  <cachedir>" << (root / "cache").string() << "</cachedir>\n"
        << "</fontconfig>\n";
    out.close();
    ::setenv("FONTCONFIG_FILE", config.string().c_str(), 1);
    return config.string();
}

// Makes the process's fontconfig see the core DejaVu faces alone.
inline std::string UseDejaVuCoreFontsOnly() { return UseDejaVuCoreFontsAnd({}); }

}  // namespace testsupport
