#pragma once
// A program opened to be run as the very file that was checked. Its path is walked one name at
// a time from the root, links followed by hand: every folder passed, every link and the file
// itself must belong to this user or root and be writable by nobody else (a sticky folder keeps
// others from replacing what they do not own), and this user must be let through every folder
// and be let run the file. What starts is the descriptor opened at the end of that walk, so a
// name changed after the check cannot start another file; it starts with no signal blocked or
// ignored, as from a shell.
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/types.h>

namespace plat {

class CheckedProgram {
public:
    // The program at path (absolute). Nullopt when it is missing, or refused: then refusal says
    // what was refused, why (for what this user may not run, the user) and the one command that
    // fixes it (it stays empty for a program that is simply missing).
    static std::optional<CheckedProgram> open(const std::string& path, std::string* refusal = nullptr);
    ~CheckedProgram();
    CheckedProgram(CheckedProgram&& other) noexcept;
    CheckedProgram& operator=(CheckedProgram&& other) noexcept;
    CheckedProgram(const CheckedProgram&) = delete;
    CheckedProgram& operator=(const CheckedProgram&) = delete;

    // Where it is, links resolved.
    const std::string& path() const { return path_; }
    // Starts it (args[0] is the name it is given) with env, after actions; 0 or an errno value.
    int spawn(pid_t* child, const posix_spawn_file_actions_t* actions, const std::vector<std::string>& args,
              const std::vector<std::string>& env) const;

private:
    CheckedProgram(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
};

}  // namespace plat
