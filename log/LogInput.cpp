#include "log/LogInput.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#if defined(SORTIEBOOK_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace sortiebook {

namespace {

bool StartsWith(std::string_view bytes, std::string_view magic) {
    return bytes.substr(0, magic.size()) == magic;
}

using namespace std::string_view_literals;

// A file whose first bytes were read already: they are given again first, then the rest of
// the file. A file read in place gives them again from itself, so none are held; reads in
// place reach the file itself.
class ReadAgainFile final : public InputFile {
  public:
    ReadAgainFile(std::unique_ptr<InputFile> file, std::string start)
        : file_(std::move(file)), length_(start.size()) {
        if (!file_->Size()) start_ = std::move(start);
    }

    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (at_ == length_) return file_->Read(buffer, size);
        const std::size_t n = std::min(size, length_ - at_);
        if (start_.empty()) {
            const std::ptrdiff_t got = file_->ReadAt(buffer, n, at_);
            // A log cut short since (a rotation that empties it) ends where it was cut.
            at_ = got > 0 ? at_ + static_cast<std::size_t>(got) : length_;
            return got;
        }
        std::memcpy(buffer, start_.data() + at_, n);
        at_ += n;
        if (at_ == length_) std::string().swap(start_);  // given: its memory goes back
        return static_cast<std::ptrdiff_t>(n);
    }
    std::optional<std::uint64_t> Size() override { return file_->Size(); }
    std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) override {
        return file_->ReadAt(buffer, size, offset);
    }
    std::optional<FileIdentity> Identity() override { return file_->Identity(); }
    std::string ReadFailure() const override { return file_->ReadFailure(); }

  private:
    std::unique_ptr<InputFile> file_;
    std::string start_;
    std::size_t length_;
    std::size_t at_ = 0;
};

// Reads up to kLogStartBytes from the file's start; none on a read error.
std::optional<std::string> ReadStart(InputFile& file) {
    std::string start(kLogStartBytes, '\0');
    std::size_t got = 0;
    while (got < start.size()) {
        const std::ptrdiff_t n = file.Read(start.data() + got, start.size() - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    start.resize(got);
    return start;
}

#if defined(SORTIEBOOK_HAVE_ZLIB)

// The bytes a gzip file holds, read through zlib from start to end. Members one after
// another read as one; bytes after the last member that start no member are left alone, as
// gzip leaves them. Damaged or cut short data is a read error.
class GzipFile final : public InputFile {
  public:
    explicit GzipFile(std::unique_ptr<InputFile> file)
        : file_(std::move(file)), in_(kInSize, '\0') {
        ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
    }
    ~GzipFile() override {
        if (ready_) inflateEnd(&stream_);
    }
    GzipFile(const GzipFile&) = delete;
    GzipFile& operator=(const GzipFile&) = delete;

    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (!ready_ || failed_) return -1;
        if (ended_ || size == 0) return 0;
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        // Until some bytes come out: a member's header gives none, nor does an empty member.
        while (stream_.next_out == reinterpret_cast<Bytef*>(buffer)) {
            if (stream_.avail_in == 0) {
                const std::ptrdiff_t n = file_->Read(in_.data(), in_.size());
                if (n < 0) return Fail({});
                if (n == 0) {
                    // The end of the file: fine between members, a cut short member otherwise.
                    if (!betweenMembers_) return Fail("the gzip data is cut short");
                    ended_ = true;
                    return 0;
                }
                stream_.next_in = reinterpret_cast<Bytef*>(in_.data());
                stream_.avail_in = static_cast<uInt>(n);
            }
            if (betweenMembers_) {
                if (stream_.next_in[0] != 0x1f) {
                    ended_ = true;
                    return 0;
                }
                if (inflateReset(&stream_) != Z_OK) return Fail("out of memory");
                betweenMembers_ = false;
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                betweenMembers_ = true;
            } else if (status == Z_MEM_ERROR) {
                return Fail("out of memory");
            } else if (status != Z_OK) {
                return Fail("the gzip data is damaged");
            }
        }
        return reinterpret_cast<char*>(stream_.next_out) - buffer;
    }

    std::string ReadFailure() const override { return ready_ ? failure_ : "out of memory"; }

  private:
    static constexpr std::size_t kInSize = 64 * 1024;
    std::ptrdiff_t Fail(std::string failure) {
        failed_ = true;
        failure_ = std::move(failure);
        return -1;
    }

    std::unique_ptr<InputFile> file_;
    std::string in_;
    z_stream stream_{};
    bool ready_ = false;
    bool failed_ = false;
    std::string failure_;
    bool ended_ = false;
    bool betweenMembers_ = false;
};

#endif

}  // namespace

LogContent ClassifyLogStart(std::string_view start) {
    if (StartsWith(start, "\x1f\x8b"sv)) return LogContent::Gzip;
    if (StartsWith(start,
                   "\xfd"
                   "7zXZ\0"sv))
        return LogContent::Xz;
    if (StartsWith(start, "\x28\xb5\x2f\xfd"sv)) return LogContent::Zstd;
    if (StartsWith(start, "7z\xbc\xaf\x27\x1c"sv)) return LogContent::SevenZip;
    if (StartsWith(start, "PK\x03\x04"sv) || StartsWith(start, "PK\x05\x06"sv) ||
        StartsWith(start, "PK\x07\x08"sv)) {
        return LogContent::Zip;
    }
    // "BZh", the block size 1 to 9, then the magic of a block or of the stream's end.
    if (start.size() >= 10 && StartsWith(start, "BZh") && start[3] >= '1' && start[3] <= '9' &&
        (start.substr(4, 6) == "1AY&SY"sv || start.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv)) {
        return LogContent::Bzip2;
    }
    // Where zero bytes and other bytes meet. A stray zero byte makes two such places and a
    // run of them two in all; binary data and UTF-16 text make them all through.
    std::size_t meetings = 0;
    for (std::size_t i = 1; i < start.size(); ++i) {
        meetings += (start[i] == '\0') != (start[i - 1] == '\0');
    }
    if (meetings >= 16 && meetings > start.size() / 16) return LogContent::Binary;
    return LogContent::Text;
}

std::string_view FormatName(LogContent content) {
    switch (content) {
        case LogContent::Gzip:
            return "gzip";
        case LogContent::Xz:
            return "xz";
        case LogContent::Zstd:
            return "zstd";
        case LogContent::Bzip2:
            return "bzip2";
        case LogContent::Zip:
            return "zip";
        case LogContent::SevenZip:
            return "7z";
        default:
            return "";
    }
}

bool GzipSupported() {
#if defined(SORTIEBOOK_HAVE_ZLIB)
    return true;
#else
    return false;
#endif
}

LogText OpenLogText(std::unique_ptr<InputFile> file) {
    LogText log;
    std::optional<std::string> start = ReadStart(*file);
    if (!start) {
        log.readFailed = true;
        log.file = std::move(file);
        return log;
    }
    log.content = ClassifyLogStart(*start);
    if (log.content == LogContent::Text) {
        log.file = std::make_unique<ReadAgainFile>(std::move(file), std::move(*start));
        return log;
    }
#if defined(SORTIEBOOK_HAVE_ZLIB)
    if (log.content == LogContent::Gzip) {
        auto gzip = std::make_unique<GzipFile>(
            std::make_unique<ReadAgainFile>(std::move(file), std::move(*start)));
        start = ReadStart(*gzip);
        if (!start) {
            log.readFailed = true;
            log.file = std::move(gzip);
            return log;
        }
        if (ClassifyLogStart(*start) != LogContent::Text) {
            log.content = LogContent::Binary;
            return log;
        }
        log.file = std::make_unique<ReadAgainFile>(std::move(gzip), std::move(*start));
    }
#endif
    return log;
}

}  // namespace sortiebook
