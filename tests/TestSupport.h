// Small helpers shared by the tests: temporary files, and wide text from UTF-8 literals.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "MemoryFile.h"
#include "files/File.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook::testing {

inline WideText W(std::string_view utf8) { return FromUtf8(utf8); }

// A folder of its own for each test, removed at the end.
class TempDir {
  public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("sortiebook-") + (info ? info->test_suite_name() : "t") +
                           "-" + (info ? info->name() : "t");
        // Runs of the same test in other build trees at the same time get folders of their own.
        name += "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes the bytes to a file of the folder and returns its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        const auto file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path as the dialog holds it.
inline WideText WidePath(const std::filesystem::path& path) { return W(path.string()); }

}  // namespace sortiebook::testing
