// Part files. Layout (little-endian): magic "FIGOMPRT", format version, group
// name; the schemas (name, version); the classes (name, schema, class number and
// their saved attributes: declaring class, number, name, type, shape, flags); the
// stubs (class names of objects outside the group that are referred to); the
// object table (class, top flag); every object's values; the root object; and an
// FNV-1a 64 checksum of everything before it. Tags are stored as file indices and
// get new tags on load.
//
// The writing and the loading are in om_persist_write.cpp and om_persist_read.cpp
// (om_persist_format.h); here are the files: a save goes to a temporary beside its
// target, locked, and replaces the target in one rename.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bedrock/error.h"
#include "bedrock/om_persist.h"
#include "om_persist_format.h"

using namespace Orvo::OM;

namespace {

// The file a save replaces: the path itself, or the file its chain of symbolic
// links ends at, so that saving through a link updates the link's target.
std::string SaveTarget(const char* path) {
    std::string p = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        if (hops == 40) Raise(kFileIoError, "Cannot write part file %s: too many levels of symbolic links", path);
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            Raise(kFileIoError, "Cannot follow the link %s", p.c_str());
        link.resize(static_cast<std::size_t>(n));
        std::size_t slash = p.rfind('/');
        p = (link[0] == '/' || slash == std::string::npos) ? link : p.substr(0, slash + 1) + link;
    }
}

std::string DirectoryOf(const std::string& file) {
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// A save's temporary file, locked (flock) by the save from its creation until it
// is renamed over the target or removed: a lock nobody holds marks a temporary
// whose writer is gone, since the system drops a process's locks when it ends.
struct TempFile {
    std::string name;
    int fd;  // holds the lock; writing goes through a duplicate
};

// The start of the names of a target's temporaries, ".<name>.", the name cut so
// that the whole temporary name fits wherever the target's name fits.
constexpr std::size_t kTempSuffix = 1 + 1 + 16 + 4;  // '.', base, '.', 16 hex digits, ".tmp"
std::string TempPrefix(const std::string& target, const std::string& dir) {
    std::size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    if (base.size() + kTempSuffix > static_cast<std::size_t>(nameMax)) {
        base.resize(static_cast<std::size_t>(nameMax) > kTempSuffix ? static_cast<std::size_t>(nameMax) - kTempSuffix
                                                                    : 0);
    }
    return "." + base + ".";
}

std::string InDirectory(const std::string& dir, const std::string& name) {
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file open as `fd` is still the one named `name`.
bool StillNamed(int fd, const std::string& name) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(open, named);
}

// A temporary file of a name no other save uses, created exclusively in the
// target's directory (so that the rename stays within one file system), with
// the mode and owner of the file it will replace, and locked. Its name is the
// target's name, cut to leave room, with a random suffix.
TempFile CreateTempBeside(const std::string& target, const char* path) {
    const std::string dir = DirectoryOf(target);
    const std::string prefix = TempPrefix(target, dir);
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        Raise(kFileIoError, "Cannot write part file %s: it is not a regular file", path);
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // the process id keeps a forked copy of this generator from repeating the parent's names
        const std::uint64_t draw = random() ^ (std::uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull);
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(draw));
        std::string name = InDirectory(dir, prefix + suffix + ".tmp");
        // A new file keeps to the process's umask; a replacement is made private
        // first and then given the mode of the file it replaces.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // Another save clearing away stale temporaries may have taken the file
        // between its creation and the lock; it removes it, and this save takes
        // another name.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        if (replacing) {
            // the owner is kept where the process may keep it; the mode always
            if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
            if (::fchmod(fd, old.st_mode & 07777) != 0) {
                ::unlink(name.c_str());
                ::close(fd);
                Raise(kFileIoError, "Cannot write part file %s (the mode of the file cannot be kept)", path);
            }
        }
        return TempFile{name, fd};
    }
    Raise(kFileIoError, "Cannot write part file %s (no temporary file can be created in %s)", path, dir.c_str());
}

// Removes the temporary (its lock goes with it).
void DiscardTemp(const TempFile& tmp) {
    ::unlink(tmp.name.c_str());
    ::close(tmp.fd);
}

// Removes the temporaries of the target that saves killed part way left behind:
// those of its name whose lock can be taken (their writer is gone). A temporary a
// live save holds is locked and stays; one renamed meanwhile is no longer named
// as it was and stays too. Nothing here fails the save.
void RemoveStaleTemps(const std::string& target, const TempFile& own) {
    const std::string dir = DirectoryOf(target);
    const std::string prefix = TempPrefix(target, dir);
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTempSuffix - 2 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string hex = name.substr(prefix.size(), 16);
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        const std::string full = InDirectory(dir, name);
        if (full == own.name) continue;
        int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, full))
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

void SyncDirectory(const std::string& dir, const char* path) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);  // EINVAL: a file system that cannot sync directories
    if (fd >= 0) ::close(fd);
    if (!ok) Raise(kFileIoError, "Part file %s was written, but its directory could not be synchronised", path);
}

// The bytes of a part file. Only regular files are read, and no more than the
// size they had when opened: a directory, a device or a pipe is not a part file.
std::vector<unsigned char> ReadPartFile(const char* path) {
    // non-blocking, so that opening a pipe with no writer does not wait
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Raise(kFileIoError, "Cannot open part file %s", path);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Raise(kFileIoError, "Cannot read part file %s: it is not a regular file", path);
    }
    std::vector<unsigned char> data;
    try {
        data.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::exception&) {
        ::close(fd);
        throw Orvo::Error::OutOfMemory(static_cast<std::size_t>(st.st_size));
    }
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            Raise(kFileIoError, "Cannot read part file %s", path);
        }
        if (n == 0) break;  // the file shrank meanwhile: the checksum judges what is left
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

}  // namespace

void OM_save_root_object_group(OM_rog_t group, const char* path) {
    Registry& r = R();
    if (group == 0 || group >= r.groups.size() || !r.groups[group].alive)
        Raise(kGroupError, "No root object group %u", group);
    if (!path || !*path) Raise(kFileIoError, "No file name given for saving group %s", r.groups[group].name.c_str());
    PartFile::SavePlan p = PartFile::PlanSave(group);

    const std::string target = SaveTarget(path);
    TempFile tmp = CreateTempBeside(target, path);
    RemoveStaleTemps(target, tmp);
    const int writeFd = ::fcntl(tmp.fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* f = writeFd >= 0 ? ::fdopen(writeFd, "wb") : nullptr;
    if (!f) {
        if (writeFd >= 0) ::close(writeFd);
        DiscardTemp(tmp);
        Raise(kFileIoError, "Cannot write part file %s", path);
    }
    try {
        std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
        PartFile::Write(f, group, p);
        if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) Raise(kFileIoError, "Writing part file %s failed", path);
    } catch (...) {
        std::fclose(f);
        DiscardTemp(tmp);
        throw;
    }
    if (std::fclose(f) != 0) {
        DiscardTemp(tmp);
        Raise(kFileIoError, "Writing part file %s failed", path);
    }
    // The rename replaces the file in one step: a reader sees the old file or the new
    // one, and of two savers the one renaming last wins. The temporary stays locked
    // until it is renamed, so that no other save takes it for a stale one.
    if (std::rename(tmp.name.c_str(), target.c_str()) != 0) {
        DiscardTemp(tmp);
        Raise(kFileIoError, "Cannot replace part file %s", path);
    }
    ::close(tmp.fd);
    // The new name is durable only once the directory is.
    SyncDirectory(DirectoryOf(target), path);
}

OM_rog_t OM_load_root_object_group_from_memory(const void* data, std::size_t size, const char* groupName) {
    if (!data) Raise(kFileCorruptError, "Not a part file, or a truncated or corrupt one");
    return PartFile::Load(static_cast<const unsigned char*>(data), size, groupName);
}

OM_rog_t OM_load_root_object_group(const char* path, const char* groupName) {
    if (!path) Raise(kFileIoError, "No part file name given");
    std::vector<unsigned char> data = ReadPartFile(path);
    return PartFile::Load(data.data(), data.size(), groupName);
}
