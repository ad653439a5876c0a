// Programs run whole, as a user runs them: their exit status and what they write to standard
// output and standard error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace sortiebook::testing {

struct ProgramRun {
    int status = -1;  // -1: it did not start, or it was ended by a signal or the time limit
    std::string out;
    std::string err;
};

// Runs `program` with the arguments and waits a minute at the most for its end: a program
// that hangs is ended, so its test fails instead of stalling. Standard output and error go to
// files of `folder`, standard output to `outFile` instead when one is named (and is then left
// out of the result); the program runs in `workingFolder` when one is given.
inline ProgramRun RunProgram(const char* program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder, const std::string& outFile = "",
                             const char* workingFolder = nullptr) {
    const std::string outPath = outFile.empty() ? (folder / "stdout").string() : outFile;
    const std::string errPath = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (workingFolder) posix_spawn_file_actions_addchdir_np(&actions, workingFolder);
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ProgramRun run;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (outFile.empty()) run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

}  // namespace sortiebook::testing
