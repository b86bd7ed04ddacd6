// Runs a fuzz target without libFuzzer: every file named (or found in a folder named) goes
// through it as it is, then -mutations=N edited copies of it. Each file's mutations come from a
// random state seeded by the file's own bytes, so that one file alone repeats its part of a run.
// Any crash or sanitizer report fails the run; the input that failed is written first to a file
// (-artifact_prefix=P: P then "failed-" and the seed's name with the mutation's number; the
// working folder without one) and the failure names it with the command that repeats it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/Mutate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present in sanitizer builds: called once a report is written, before the process ends.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The random state of one file's mutations: FNV-1a of its bytes.
std::uint32_t seedOf(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// What a failure writes and says, set before each input runs; the writer below may run in a
// signal handler, so it only reads these and calls open, write and close.
struct Current {
    const std::string* input = nullptr;
    char path[4096] = {};
    char message[8192] = {};
};
Current current;

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void keepFailingInput() {
    static volatile std::sig_atomic_t done = 0;
    if (done || !current.input) return;
    done = 1;
    const int fd = ::open(current.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeAll(fd, current.input->data(), current.input->size());
        ::close(fd);
        writeAll(2, current.message, std::strlen(current.message));
    } else {
        static const char failed[] = "fuzz: the failing input could not be written to the file below\n";
        writeAll(2, failed, sizeof failed - 1);
        writeAll(2, current.message, std::strlen(current.message));
    }
}

template <std::size_t N>
void copyInto(char (&buffer)[N], const std::string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void onFatalSignal(int sig) {
    keepFailingInput();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run(const std::string& input) {
    current.input = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    current.input = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int mutations = 0;
    std::string prefix;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-mutations=", 0) == 0) {
            mutations = std::atoi(arg.c_str() + 11);
            continue;
        }
        if (arg.rfind("-artifact_prefix=", 0) == 0) {
            prefix = arg.substr(17);
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file()) found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            files.emplace_back(arg);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", arg.c_str());
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    if (!prefix.empty() && prefix.back() == '/') {
        std::error_code ec;
        std::filesystem::create_directories(prefix, ec);
    }
    // Sanitizers keep their own handlers of faults (and their reports); a plain build has these.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(keepFailingInput);
    else
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, onFatalSignal);
    std::signal(SIGABRT, onFatalSignal);

    std::string alphabet;
    for (int c = 0; c < 256; ++c) alphabet += static_cast<char>(c);
    long runs = 0;
    for (const auto& path : files) {
        const std::string seed = contents(path);
        const std::string name = path.filename().string();
        std::mt19937 rng(seedOf(seed));
        for (int i = 0; i <= mutations; ++i, ++runs) {
            const std::string input = i == 0 ? seed : tuka::fuzz::mutated(seed, rng, alphabet);
            const std::string suffix = i == 0 ? "" : ".mutation-" + std::to_string(i);
            const std::string kept = prefix + "failed-" + name + suffix;
            const std::string message = "fuzz: " + (i == 0 ? std::string("the seed") : "mutation " + std::to_string(i)) +
                                        " of " + path.string() + " failed; the input is in " + kept + "; `" + self +
                                        " " + kept + "` repeats it, `" + self + " -mutations=" +
                                        std::to_string(mutations) + " " + path.string() + "` the file's whole run\n";
            copyInto(current.path, kept);
            copyInto(current.message, message);
            run(input);
        }
    }
    std::printf("%ld inputs from %zu seeds\n", runs, files.size());
    return 0;
}
