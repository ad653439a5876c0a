// What the program needs of its platform's command line and console: the arguments as
// UTF-8, paths from them, and a standard output that takes UTF-8 bytes as they are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sortiebook::cli {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The file an argument names.
std::filesystem::path PathFromArgument(const std::string& argument);

// Standard output writes bytes unchanged (no line end translation) and a console shows
// them as UTF-8.
void PrepareStandardOutput();

// Whether standard output, or standard error, is a terminal (a console on Windows): what is
// written there is shown, not kept.
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace sortiebook::cli
