// sortiebook-cli: prints the pilot roster of a log.
#include <cstdio>

#include "log/Roster.h"
#include "text/CodePage.h"
#include "text/File.h"
#include "text/Utf8.h"

int main(int argc, char** argv) {
    using namespace sortiebook;
    if (argc != 2) {
        std::fprintf(stderr, "usage: sortiebook-cli LOG\n");
        return 2;
    }
    FileError error;
    const auto file = NativeFileSystem().OpenForReading(argv[1], &error);
    if (!file) {
        std::fprintf(stderr, "sortiebook-cli: cannot open '%s': %s\n", argv[1],
                     error.reason.c_str());
        return 1;
    }
    LogReader reader(*file);
    for (const auto& name : CollectPilotNames(reader)) {
        std::printf("%s\n", ToUtf8(DefaultCodePage().Decode(name)).c_str());
    }
    return 0;
}
