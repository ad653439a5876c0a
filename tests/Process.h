// Programs run whole, as a user runs them: their exit status and what they write to standard
// output and standard error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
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

// What a program reads on standard input: the test's own, a file, or bytes through a pipe.
struct ProgramInput {
    std::string file;                 // opened as standard input when named
    std::optional<std::string> pipe;  // written into a pipe that is standard input
};

// Runs `program` with the arguments and waits a minute at the most for its end: a program
// that hangs is ended, so its test fails instead of stalling. Standard output and error go to
// files of `folder`, standard output to `outFile` instead when one is named (and is then left
// out of the result); the program runs in `workingFolder` when one is given.
inline ProgramRun RunProgram(const char* program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder, const std::string& outFile = "",
                             const char* workingFolder = nullptr, const ProgramInput& input = {}) {
    const std::string outPath = outFile.empty() ? (folder / "stdout").string() : outFile;
    const std::string errPath = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (workingFolder) posix_spawn_file_actions_addchdir_np(&actions, workingFolder);
    if (!input.file.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, input.file.c_str(), O_RDONLY, 0);
    }
    int pipeEnds[2] = {-1, -1};
    if (input.pipe && pipe(pipeEnds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    }
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ProgramRun run;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The bytes go into the pipe while the program runs; a program that stops reading ends
    // the writing (the write fails rather than raising SIGPIPE, which the tests ignore).
    std::thread writer;
    if (pipeEnds[0] >= 0) {
        close(pipeEnds[0]);
        writer = std::thread([end = pipeEnds[1], bytes = spawned == 0 ? *input.pipe : ""] {
            const auto ignored = std::signal(SIGPIPE, SIG_IGN);
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t n = write(end, bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            close(end);
            std::signal(SIGPIPE, ignored);
        });
    }
    if (spawned != 0) {
        if (writer.joinable()) writer.join();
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
    if (writer.joinable()) writer.join();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (outFile.empty()) run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

}  // namespace sortiebook::testing
