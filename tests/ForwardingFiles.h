// The platform's file system with hooks for tests: each call goes to the native file system
// unless its hook is set, and a test may override a call as well. A hook is set while no file
// is being opened or read. Standard library only: the Windows and Qt tests use it too.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "files/File.h"

namespace sortiebook::testing {

class ForwardingFiles : public FileSystem {
  public:
    using Path = std::filesystem::path;

    // When set, each takes its call in place of the native file system.
    std::function<std::unique_ptr<InputFile>(const Path&, FileError*)> openForReading;
    std::function<std::unique_ptr<OutputFile>(const Path&, FileError*)> createForWriting;
    // When set as a file is opened for reading, runs after each read of that file.
    std::function<void()> afterRead;

    std::unique_ptr<InputFile> OpenForReading(const Path& path, FileError* error) override {
        auto file = openForReading ? openForReading(path, error)
                                   : NativeFileSystem().OpenForReading(path, error);
        if (!file || !afterRead) return file;
        return std::make_unique<WatchedFile>(std::move(file), afterRead);
    }
    std::unique_ptr<OutputFile> CreateForWriting(const Path& path, FileError* error) override {
        return createForWriting ? createForWriting(path, error)
                                : NativeFileSystem().CreateForWriting(path, error);
    }
    bool SameFile(const Path& a, const Path& b) override {
        return NativeFileSystem().SameFile(a, b);
    }

  private:
    class WatchedFile final : public InputFile {
      public:
        WatchedFile(std::unique_ptr<InputFile> file, std::function<void()> afterRead)
            : file_(std::move(file)), afterRead_(std::move(afterRead)) {}
        std::ptrdiff_t Read(char* buffer, std::size_t size) override {
            const std::ptrdiff_t n = file_->Read(buffer, size);
            afterRead_();
            return n;
        }

      private:
        std::unique_ptr<InputFile> file_;
        std::function<void()> afterRead_;
    };
};

}  // namespace sortiebook::testing
