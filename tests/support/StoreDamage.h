#pragma once
// What may stand in a store's place at launch, for the stores' table tests: a file over the
// store's bound (sparse, so nothing is written), a folder, a link to /dev/zero, a FIFO, and for
// the stores kept as property lists one cut short, one of no store's shape, and a small binary
// list that names one long text from every element of an array or every entry of a dictionary
// (it would become far more than its file holds). A store must move it aside as "<name>.damaged" by rename (the folder, the link itself; never read
// nor opened), say so in one line, and write a whole store next.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/foundation/File.h"
#include "support/PlistBomb.h"

namespace tuka::test {

enum class StoreDamage { Oversized, Folder, DevZeroLink, Fifo, CutShort, NoContainer, ArrayBomb, DictionaryBomb };

struct StoreDamageKind {
    const char* what;
    StoreDamage kind;
};

inline constexpr StoreDamageKind kStoreDamages[] = {
    {"over its bound", StoreDamage::Oversized},
    {"a folder", StoreDamage::Folder},
    {"a link to /dev/zero", StoreDamage::DevZeroLink},
    {"a FIFO", StoreDamage::Fifo},
    {"a property list cut short", StoreDamage::CutShort},
    {"a property list holding one text", StoreDamage::NoContainer},
    {"a binary list whose array names one text many times", StoreDamage::ArrayBomb},
    {"a binary list whose dictionary names one text many times", StoreDamage::DictionaryBomb},
};

// Kinds only a store kept as a property list meets as such.
inline bool isPropertyListDamage(StoreDamage kind) {
    return kind == StoreDamage::CutShort || kind == StoreDamage::NoContainer || kind == StoreDamage::ArrayBomb ||
           kind == StoreDamage::DictionaryBomb;
}

// The bytes a property-list damage puts in a store's place.
inline plat::Data damagedList(StoreDamage kind) {
    switch (kind) {
    case StoreDamage::CutShort:
        return plat::dataFromString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "\t<key>oid</key>\n\t<str");
    case StoreDamage::NoContainer:
        return plat::dataFromString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                    "<string>北京</string>\n</plist>\n");
    case StoreDamage::ArrayBomb:
    case StoreDamage::DictionaryBomb:
        // 30 to 90 KB on disk, 64 MB once read: past what any store may hold.
        return propertyListBomb(kind == StoreDamage::DictionaryBomb, 4096, 16384);
    default:
        return {};
    }
}


// One store: where it is, its bound (0: never read whole), how the client reads it at launch,
// how it writes it next, and whether what is there then is a whole store.
struct StoreUnderTest {
    const char* name;
    std::function<std::string()> path;
    std::size_t bound;
    std::function<void()> read;
    std::function<void()> write;
    std::function<bool()> whole;
    bool propertyList = false;  // kept as a property list
    bool savedByWrite = true;   // write() saves it (again) each time
    bool saysOnTerminal = true;  // what becomes of its file is said on the terminal (else in said())
};

inline void putInStoresPlace(StoreDamage kind, const std::string& path, std::size_t bound) {
    ASSERT_TRUE(plat::file::makeDirectories(plat::file::parent(path)));
    plat::file::remove(path);  // an empty one some call made on the way
    switch (kind) {
    case StoreDamage::Oversized: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bound) + 1), 0);
        ::close(fd);
        break;
    }
    case StoreDamage::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((path + "/inside").c_str(), 0700), 0);
        break;
    case StoreDamage::DevZeroLink:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        break;
    case StoreDamage::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case StoreDamage::CutShort:
    case StoreDamage::NoContainer:
    case StoreDamage::ArrayBomb:
    case StoreDamage::DictionaryBomb:
        ASSERT_TRUE(plat::file::writeAtomic(path, damagedList(kind)));
        break;
    }
}

// The set-aside file is what was put there, moved whole.
inline bool isWhatWasPut(StoreDamage kind, const std::string& aside, std::size_t bound) {
    struct stat st;
    if (::lstat(aside.c_str(), &st) != 0) return false;
    switch (kind) {
    case StoreDamage::Oversized:
        return S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bound + 1;
    case StoreDamage::Folder:
        return S_ISDIR(st.st_mode) && plat::file::isDirectory(aside + "/inside");
    case StoreDamage::DevZeroLink: {
        char target[32] = {};
        return S_ISLNK(st.st_mode) && ::readlink(aside.c_str(), target, sizeof target - 1) > 0 &&
               std::string(target) == "/dev/zero";
    }
    case StoreDamage::Fifo:
        return S_ISFIFO(st.st_mode);
    case StoreDamage::CutShort:
    case StoreDamage::NoContainer:
    case StoreDamage::ArrayBomb:
    case StoreDamage::DictionaryBomb:
        return S_ISREG(st.st_mode) && plat::file::read(aside) == damagedList(kind);
    }
    return false;
}

inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Every store against every kind of damage. said() answers what the client said meanwhile
// (stderr is captured around it here), after a mark() before.
inline void checkStoresSetDamageAside(const std::vector<StoreUnderTest>& stores,
                                      const std::function<void()>& mark,
                                      const std::function<std::string()>& said) {
    for (const StoreUnderTest& store : stores) {
        for (const auto& k : kStoreDamages) {
            if (k.kind == StoreDamage::Oversized && store.bound == 0) continue;
            if (isPropertyListDamage(k.kind) && !store.propertyList) continue;
            SCOPED_TRACE(std::string(store.name) + ", " + k.what);
            const std::string path = store.path();
            const std::string aside = path + ".damaged";
            putInStoresPlace(k.kind, path, store.bound);
            mark();
            testing::internal::CaptureStderr();
            store.read();
            store.write();
            const std::string terminal = testing::internal::GetCapturedStderr();
            const std::string logged = said();
            const std::string text = terminal + logged;
            EXPECT_TRUE(isWhatWasPut(k.kind, aside, store.bound)) << text;
            // Said once on the terminal, and at most once again in the store's own log.
            const std::string& where = store.saysOnTerminal ? terminal : logged;
            const std::string& also = store.saysOnTerminal ? logged : terminal;
            EXPECT_EQ(occurrences(where, plat::file::lastComponent(aside)), 1u) << text;
            EXPECT_LE(occurrences(also, plat::file::lastComponent(aside)), 1u) << text;
            EXPECT_TRUE(plat::file::isRegular(path));
            EXPECT_TRUE(store.whole()) << text;
            // Gone again for the next kind, whatever it is.
            EXPECT_TRUE(::unlink(aside.c_str()) == 0 || plat::file::removeAll(aside));
            plat::file::remove(path);
        }
    }
}

// The store's file removed, the store read and written again from nothing: it must be whole,
// and `before` gets the bytes it wrote.
inline void writeStoreAnew(const StoreUnderTest& store, std::optional<plat::Data>& before) {
    const std::string path = store.path();
    plat::file::remove(path);
    store.read();
    store.write();
    ASSERT_TRUE(store.whole());
    before = plat::file::read(path);
    ASSERT_TRUE(before);
}

// Every store whose file the system refuses to read, for each reason it comes with (through the
// read seam, below the store's folder: tests may run as root, whom permissions do not stop):
// nothing is set aside, the file keeps what it held (a log may only grow), the refusal is said
// once with the file and the system's words, the store holds what it wrote before, and once
// reads are back the next save writes again.
inline void checkStoresLeaveUnreadableFilesAlone(const std::vector<StoreUnderTest>& stores,
                                                 const std::function<void()>& mark,
                                                 const std::function<std::string()>& said) {
    const std::pair<int, const char*> refusals[] = {
        {EACCES, "no permission"},        {EPERM, "not permitted"}, {EIO, "an I/O error"},
        {ENOENT, "a folder of its path gone"}, {ELOOP, "links in a circle on its path"},
    };
    for (const StoreUnderTest& store : stores) {
        if (store.bound == 0) continue;  // never read whole
        for (const auto& [error, reason] : refusals) {
            SCOPED_TRACE(std::string(store.name) + ", " + reason);
            const std::string path = store.path();
            std::optional<plat::Data> before;
            ASSERT_NO_FATAL_FAILURE(writeStoreAnew(store, before));

            mark();
            testing::internal::CaptureStderr();
            plat::file::failReads(error, -1, plat::file::parent(path));
            store.read();
            store.write();
            store.write();
            plat::file::failReads(0);
            const std::string terminal = testing::internal::GetCapturedStderr();
            const std::string logged = said();
            const std::string text = terminal + logged;

            const auto after = plat::file::read(path);
            ASSERT_TRUE(after) << text;
            EXPECT_TRUE(after->size() >= before->size() && std::equal(before->begin(), before->end(), after->begin()))
                << text;
            for (const std::string& name : plat::file::list(plat::file::parent(path)))
                EXPECT_EQ(name.find(".damaged"), std::string::npos) << name << "\n" << text;
            EXPECT_EQ(occurrences(terminal, path + " cannot be "), 1u) << text;
            EXPECT_LE(occurrences(logged, path + " cannot be "), 1u) << text;
            EXPECT_NE(terminal.find(std::strerror(error)), std::string::npos) << text;
            EXPECT_TRUE(store.whole()) << text;
            // Reads back, the next save writes again.
            plat::file::remove(path);
            store.write();
            EXPECT_TRUE(plat::file::isRegular(path) || !store.savedByWrite) << text;
        }
    }
}

// The "could not be saved" lines of a text.
inline std::vector<std::string> unsavedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.find("could not be saved") != std::string::npos) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Every store on a disk that fills or turns read-only while the client runs: its saves fail,
// the file keeps what it held (no side file left), each kind of failed save is said once on
// the terminal (and at most once in what said() answers), and the next save after the disk
// is back writes the store again.
inline void checkStoresKeepWhatTheyHadOnAFailingDisk(const std::vector<StoreUnderTest>& stores,
                                                     const std::function<void()>& mark,
                                                     const std::function<std::string()>& said) {
    const std::pair<int, const char*> disks[] = {{ENOSPC, "a full disk"}, {EROFS, "a read-only disk"}};
    for (const StoreUnderTest& store : stores) {
        if (!store.savedByWrite) continue;
        for (const auto& [error, disk] : disks) {
            SCOPED_TRACE(std::string(store.name) + " on " + disk);
            const std::string path = store.path();
            std::optional<plat::Data> before;
            ASSERT_NO_FATAL_FAILURE(writeStoreAnew(store, before));

            mark();
            testing::internal::CaptureStderr();
            plat::file::failWrites(error);
            store.write();
            store.write();
            plat::file::failWrites(0);
            const std::string terminal = testing::internal::GetCapturedStderr();
            const std::string logged = said();

            EXPECT_EQ(plat::file::read(path), before);
            for (const std::string& name : plat::file::list(plat::file::parent(path)))
                EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            const auto lines = unsavedLines(terminal);
            EXPECT_FALSE(lines.empty()) << terminal;
            for (const std::string& line : lines) {
                EXPECT_EQ(occurrences(terminal, line), 1u) << terminal;
                const std::size_t from = line.find(": ") + 2;
                EXPECT_LE(occurrences(logged, line.substr(from, line.find(')') + 1 - from)), 1u) << logged;
            }
            EXPECT_NE(terminal.find(std::strerror(error)), std::string::npos) << terminal;

            plat::file::remove(path);
            store.write();
            EXPECT_TRUE(plat::file::isRegular(path));
        }
    }
}

}  // namespace tuka::test
