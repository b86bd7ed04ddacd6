#pragma once
// What may stand in a store's place at launch, for the stores' table tests: a file over the
// store's bound (sparse, so nothing is written), a folder, a link to /dev/zero, a FIFO. A store
// must move it aside as "<name>.damaged" by rename (the folder, the link itself; never read
// nor opened), say so in one line, and write a whole store next.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/File.h"

namespace tuka::test {

enum class StoreDamage { Oversized, Folder, DevZeroLink, Fifo };

struct StoreDamageKind {
    const char* what;
    StoreDamage kind;
};

inline constexpr StoreDamageKind kStoreDamages[] = {
    {"over its bound", StoreDamage::Oversized},
    {"a folder", StoreDamage::Folder},
    {"a link to /dev/zero", StoreDamage::DevZeroLink},
    {"a FIFO", StoreDamage::Fifo},
};

// One store: where it is, its bound (0: never read whole), how the client reads it at launch,
// how it writes it next, and whether what is there then is a whole store.
struct StoreUnderTest {
    const char* name;
    std::function<std::string()> path;
    std::size_t bound;
    std::function<void()> read;
    std::function<void()> write;
    std::function<bool()> whole;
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
            SCOPED_TRACE(std::string(store.name) + ", " + k.what);
            const std::string path = store.path();
            const std::string aside = path + ".damaged";
            putInStoresPlace(k.kind, path, store.bound);
            mark();
            testing::internal::CaptureStderr();
            store.read();
            store.write();
            const std::string text = testing::internal::GetCapturedStderr() + said();
            EXPECT_TRUE(isWhatWasPut(k.kind, aside, store.bound)) << text;
            EXPECT_EQ(occurrences(text, plat::file::lastComponent(aside)), 1u) << text;
            EXPECT_TRUE(plat::file::isRegular(path));
            EXPECT_TRUE(store.whole()) << text;
            // Gone again for the next kind, whatever it is.
            EXPECT_TRUE(::unlink(aside.c_str()) == 0 || plat::file::removeAll(aside));
            plat::file::remove(path);
        }
    }
}

}  // namespace tuka::test
