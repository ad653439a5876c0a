// A report file created only once it is known to be wanted, so a mistyped name leaves an
// earlier report as it was; and written whole before it takes that report's place.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/File.h"

namespace sortiebook {

// A report file that is created only when Create is called; what is written before is held.
class DeferredFile final : public OutputFile {
  public:
    // `whole`: the file takes the place of an earlier one only once written whole; else it
    // is written in place as it grows (for output that is read while it is written).
    DeferredFile(FileSystem& files, std::filesystem::path path, bool whole = true)
        : files_(files), path_(std::move(path)), whole_(whole) {}

    void Create() {
        FileError error;
        file_ = whole_ ? files_.CreateWhole(path_, &error) : files_.CreateForWriting(path_, &error);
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
    bool Flush() override { return !file_ || file_->Flush(); }
    bool Close() override { return file_ && file_->Close() && !writeFailed_; }
    std::string FailureReason() const override { return file_ ? file_->FailureReason() : reason_; }

  private:
    FileSystem& files_;
    std::filesystem::path path_;
    bool whole_;
    std::unique_ptr<OutputFile> file_;
    std::string held_;
    std::string reason_;
    bool tried_ = false;
    bool writeFailed_ = false;
};

}  // namespace sortiebook
