#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Console.h"

namespace sortiebook::cli {

// The arguments and paths are bytes as they come; a UTF-8 locale shows them as text.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::filesystem::path PathFromArgument(const std::string& argument) {
    return std::filesystem::path(argument);
}

void PrepareStandardOutput() {
#if defined(F_SETPIPE_SZ)
    // A report of a whole server runs to hundreds of MiB; into a pipe of the default 64 KiB
    // the writer waits for the reader every few records. A larger pipe lets both run. Where
    // the system refuses, the pipe stays as it was.
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) == 0 && S_ISFIFO(out.st_mode)) {
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    }
#endif
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace sortiebook::cli
