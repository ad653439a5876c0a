// A report file created only once it is known to be wanted, so a mistyped name leaves an
// earlier report as it was; and written whole before it takes that report's place.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/File.h"

namespace sortiebook::cli {

// A report file that is created only when Create is called; what is written before is held.
class DeferredFile final : public OutputFile {
  public:
    DeferredFile(FileSystem& files, std::filesystem::path path)
        : files_(files), path_(std::move(path)) {}

    void Create() {
        FileError error;
        file_ = files_.CreateWhole(path_, &error);
        reason_ = error.reason;
        if (file_ && !held_.empty()) writeFailed_ = !file_->Write(held_);
        held_.clear();
        tried_ = true;
    }
    bool Created() const { return file_ != nullptr; }
    const std::string& Reason() const { return reason_; }

    bool Write(std::string_view bytes) override {
        if (!tried_) {
            held_.append(bytes);
            return true;
        }
        return file_ && file_->Write(bytes);
    }
    bool Close() override { return file_ && file_->Close() && !writeFailed_; }
    std::string FailureReason() const override { return file_ ? file_->FailureReason() : reason_; }

  private:
    FileSystem& files_;
    std::filesystem::path path_;
    std::unique_ptr<OutputFile> file_;
    std::string held_;
    std::string reason_;
    bool tried_ = false;
    bool writeFailed_ = false;
};

}  // namespace sortiebook::cli
