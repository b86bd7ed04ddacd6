#pragma once
// File helpers. Paths are UTF-8. Failures answer false / nullopt, never throw.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat::file {

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegular(const std::string& path);  // through links
// Creates the folder and its parents with mode 0700. On failure errno is the first error met
// (ENOTDIR when something else stands in a folder's place) and *failedAt the folder it was met at.
bool makeDirectories(const std::string& path, std::string* failedAt = nullptr);

// Only regular files are read (a FIFO or device never blocks the caller).
std::optional<Data> read(const std::string& path);
// As read(), also refusing files over maxBytes; *why gets the reason ("is a FIFO", ...).
// With cut given, a longer file gives its first maxBytes instead, and *cut says so.
std::optional<Data> readRegular(const std::string& path, std::size_t maxBytes, std::string* why,
                                bool* cut = nullptr);
std::optional<std::string> readText(const std::string& path);
// Reads a store kept between runs, whole. Nothing there: nullopt, *why empty. Something there
// that is no regular file (a folder, a device or a link to one: never opened) or is larger
// than maxBytes (never read): nullopt, *why says what; the caller sets it aside. A file the
// system would not let be read (no permission, an I/O error) is not damaged: *error gets its
// errno (0 otherwise) and *why the system's words.
std::optional<Data> readStore(const std::string& path, std::size_t maxBytes, std::string* why, int* error = nullptr);

// The label of a store file set aside because it could not be used: "<path>.damaged".
inline constexpr std::string_view kDamagedLabel = "damaged";

// How a store's file was found when it was opened.
enum class StoreState {
    Missing,     // nothing there: the store starts empty
    Read,        // read, and the store took what it holds
    Unreadable,  // the system refused it: left as it is, said with the fix
    SetAside,    // damaged: moved aside as "<path>.damaged", said; the store starts empty
    Stuck,       // damaged, and it could not be moved aside
};
// Whether a store may write its file after opening it so: never over a file it could not read.
inline bool mayWrite(StoreState state) { return state != StoreState::Unreadable && state != StoreState::Stuck; }

// The one rule every store's file is opened by. Nothing there: Missing. A regular file within
// maxBytes whose bytes `take` takes (answering empty): Read. A file the system refuses to read
// (no permission, an I/O error, a folder of its path gone, links looping) is no damage: it is
// left where it is and said once, with which file, why and how to fix it (Unreadable). Anything
// else (too large, no regular file, bytes `take` refuses, answering why) is damage: moved aside
// (SetAside) or, when it cannot be, left and never written over (Stuck), and said. `what` names
// the store in the line ("the user defaults"); the line goes to `say` (without it, to stderr as
// "plat: error: <line>").
StoreState openStore(const std::string& path, std::string_view what, std::size_t maxBytes,
                     const std::function<std::string(const Data&)>& take,
                     const std::function<void(const std::string& line)>& say = {});
// How to fix a file the system refuses to read with `error`: who owns it, what to check.
std::string fixForUnreadable(const std::string& path, int error);
// How to fix a file the system refuses to write with `error`: room, ownership, flags, the way to it.
std::string fixForUnwritable(const std::string& path, int error);

// Replaces the file atomically: temporary file in the same folder, fsync, rename. A crash at
// any point leaves either the old file whole or the new one. Mode 0600. Parents are created.
bool writeAtomic(const std::string& path, const Data& bytes);
bool writeAtomic(const std::string& path, std::string_view text);

// Removes, under dir and its folders, the side files writeAtomic() left behind when the
// process died mid-write: only names of its own pattern, only files older than the given age,
// and never one a writer still holds (a writer locks its side file from the start, so a fresh
// one no writer holds is a leftover too). Answers how many went.
std::size_t removeStaleTemporaries(const std::string& dir, double olderThanSeconds = 0);

// Appends and fsyncs; creates the file (0600) when missing.
bool append(const std::string& path, std::string_view bytes);

// Why the last writeAtomic() or append() of this thread that failed did ("No space left on
// device", "Read-only file system").
std::string lastWriteError();
// The file and the errno of that write; empty and 0 after a refusal (refuseWrite).
std::string lastWritePath();
int lastWriteErrorNumber();
// For a write its caller refused before touching the file (a store that would not read back):
// what lastWriteError() answers until the next failed write of this thread.
void refuseWrite(std::string reason);
// Whether the last failed write of this thread was refused so (it would never be written as it
// is), rather than failed by the system.
bool lastWriteRefused();
// For a store that writes a file it keeps open (a journal): the checks every write below the
// sandbox passes first (the sandbox still the one held; the test seam's faults). False when the
// write must not go on, kept as writeAtomic() keeps its failures.
bool mayWriteTo(const std::string& path);
// Keeps a write of path the system failed with error as writeAtomic() keeps its failures; false.
bool noteWriteFailed(const std::string& path, int error);
// Test seam: the next `count` writes (writeAtomic, append; -1: all until called with error 0)
// fail with `error` as a full disk fails them (ENOSPC, EDQUOT, EFBIG: the side file is made, its
// write fails) or as a read-only or refused folder does (EROFS, EACCES, ...: nothing is made).
// With `under` given, only writes of that file or of files below that folder fail (one folder
// gone bad).
void failWrites(int error, int count = -1, const std::string& under = {});
// Test seam: the next `count` reads (read, readRegular, readStore) fail with `error` as the
// system refusing them (EACCES, EIO); `under` as for failWrites.
void failReads(int error, int count = -1, const std::string& under = {});
// The error failReads() makes a read of path fail with now (0: none), for a reader that opens
// its file itself.
int injectedReadFault(const std::string& path);
// fdatasync() of fd, open on path: false with errno set (a disk that lost what was written).
bool syncData(int fd, const std::string& path);
// Test seam: the next `count` syncData() calls fail with `error`; `under` as for failWrites.
void failSyncs(int error, int count = -1, const std::string& under = {});

// The sandbox folder this process holds (SandboxLock), open as fd: from then on writes, moves,
// removals and stores' openings below root go on only while root still leads to that folder.
// Once it leads elsewhere (renamed, moved, remounted: what is there now may be another
// client's), they are refused, and that is said once.
void holdSandboxFolder(const std::string& root, int fd);
void releaseSandboxFolder(const std::string& root);

// Fails when the target exists.
bool moveNoReplace(const std::string& from, const std::string& to);
// Moves a file that cannot be used out of the way, beside itself as "<path>.<label>" (or
// "<path>.<label>-2", ...; never over another). A folder, or a link (never what it points
// to), is moved the same way, by rename. Answers the new path.
std::optional<std::string> moveAside(const std::string& path, std::string_view label);
bool copy(const std::string& from, const std::string& to);
bool remove(const std::string& path);           // file or empty folder
bool removeAll(const std::string& path);        // recursive

std::optional<std::uint64_t> size(const std::string& path);
std::optional<double> modificationTime(const std::string& path);  // seconds since 1970
bool setModificationTime(const std::string& path, double seconds);

// Names (not paths) in a folder, sorted; empty when missing.
std::vector<std::string> list(const std::string& dir);

// Extended attribute; errors are ignored (answers whether it took).
bool setXattr(const std::string& path, const std::string& name, std::string_view value);

std::string join(std::string_view a, std::string_view b);
std::string lastComponent(std::string_view path);
std::string parent(std::string_view path);
// The folder of this process's program; empty when the system does not say.
std::string executableDir();

// True when name is a plain file name: not empty, no '/', not "." or "..", no NUL.
bool isSafeName(std::string_view name);

}  // namespace plat::file
