#include "log/LogParts.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

namespace sortiebook {

namespace {

constexpr std::size_t kCutSearchBuffer = 16 * 1024;

// The bytes of a file from `begin` to `end` (to its end, however far it has grown, without
// one), read in place.
class FileRange final : public InputFile {
  public:
    FileRange(InputFile& file, std::uint64_t begin, std::optional<std::uint64_t> end)
        : file_(file), at_(begin), end_(end) {}

    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
        if (end_) size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *end_ - at_));
        if (size == 0) return 0;
        const std::ptrdiff_t n = file_.ReadAt(buffer, size, at_);
        if (n > 0) at_ += static_cast<std::uint64_t>(n);
        return n;
    }
    // Whether every byte up to the end was read.
    bool ReadWhole() const { return !end_ || at_ == *end_; }

  private:
    InputFile& file_;
    std::uint64_t at_;
    std::optional<std::uint64_t> end_;
};

// The first line start at or after `from`, or none before the file's end. A line is short:
// the first read takes a few KiB, the later ones more.
std::optional<std::uint64_t> LineStartFrom(InputFile& file, std::uint64_t from) {
    if (from == 0) return 0;
    char bytes[64 * 1024];
    std::size_t want = 4 * 1024;
    for (std::uint64_t at = from - 1;; want = sizeof bytes) {
        const std::ptrdiff_t n = file.ReadAt(bytes, want, at);
        if (n <= 0) return std::nullopt;
        const auto size = static_cast<std::size_t>(n);
        if (const char* lf = std::find(bytes, bytes + size, '\n'); lf != bytes + size) {
            return at + static_cast<std::uint64_t>(lf - bytes) + 1;
        }
        at += size;
    }
}

// The first piece past `from` that holds the needle and is accepted, looked for over at most
// `limit` bytes of the file.
std::optional<LogCut> FindCutFrom(InputFile& file, std::size_t index, std::uint64_t from,
                                  std::uint64_t limit, std::string_view needle,
                                  const std::function<bool(std::string_view)>& accepts) {
    const std::optional<std::uint64_t> start = LineStartFrom(file, from);
    if (!start) return std::nullopt;
    // From a line start on, the pieces are the ones a read of the whole file gives.
    FileRange range(file, *start, std::nullopt);
    // Missions start every few KiB in most logs: a small buffer, made and filled for each cut
    // before the parts are read, finds most cuts in its first fill.
    LogReader reader(range, kCutSearchBuffer);
    reader.TrackPreviousPiece(false);
    const std::string_view needles[] = {needle};
    std::string_view piece;
    while (reader.Consumed() < limit && reader.NextPieceWith(needles, piece)) {
        if (accepts(piece)) {
            return LogCut{index, *start + reader.PieceStart(), *start + reader.Consumed()};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<LogCut> FindLastCut(InputFile& file, std::uint64_t end, std::string_view needle,
                                  const std::function<bool(std::string_view)>& accepts) {
    const std::string_view needles[] = {needle};
    for (std::uint64_t stretch = 64 * 1024;; stretch *= 2) {
        const std::uint64_t from = end > stretch ? end - stretch : 0;
        // From a line start on, the pieces are the ones a read of the whole file gives.
        if (const std::optional<std::uint64_t> start = LineStartFrom(file, from);
            start && *start < end) {
            FileRange range(file, *start, end);
            LogReader reader(range);
            reader.TrackPreviousPiece(false);
            std::optional<LogCut> last;
            std::string_view piece;
            while (reader.NextPieceWith(needles, piece)) {
                if (accepts(piece)) {
                    last = LogCut{0, *start + reader.PieceStart(), *start + reader.Consumed()};
                }
            }
            if (last) return last;
        }
        if (from == 0) return std::nullopt;
    }
}

namespace {

// One part's files: ranges of the log's files.
struct Part {
    std::size_t firstFile = 0;
    std::vector<std::unique_ptr<FileRange>> ranges;
    std::vector<InputFile*> files;
};

Part PartBetween(std::span<InputFile* const> files, const LogCut* from, const LogCut* to) {
    Part part;
    part.firstFile = from ? from->file : 0;
    const std::size_t lastFile = to ? to->file : files.size() - 1;
    for (std::size_t f = part.firstFile; f <= lastFile; ++f) {
        const std::uint64_t begin = from && f == from->file ? from->begin : 0;
        const std::optional<std::uint64_t> end =
            to && f == to->file ? std::optional<std::uint64_t>(to->end) : std::nullopt;
        part.ranges.push_back(std::make_unique<FileRange>(*files[f], begin, end));
        part.files.push_back(part.ranges.back().get());
    }
    return part;
}

}  // namespace

std::vector<LogCut> FindCuts(std::span<InputFile* const> files, std::size_t parts,
                             std::uint64_t minPartBytes, std::string_view needle,
                             const std::function<bool(std::string_view)>& accepts) {
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (InputFile* file : files) {
        const std::optional<std::uint64_t> size = file->Size();
        if (!size) return {};
        sizes.push_back(*size);
        total += *size;
    }
    parts = static_cast<std::size_t>(
        std::min<std::uint64_t>(parts, total / std::max<std::uint64_t>(minPartBytes, 1)));
    std::vector<LogCut> cuts;
    if (parts < 2) return cuts;
    const std::uint64_t share = total / parts;
    for (std::size_t k = 1; k < parts; ++k) {
        std::uint64_t at = share * k;
        std::size_t f = 0;
        while (at >= sizes[f]) at -= sizes[f++];
        // A cut found far past its share would leave the next part too small.
        const auto cut = FindCutFrom(*files[f], f, at, share / 2, needle, accepts);
        if (!cut) continue;
        if (!cuts.empty() && (cut->file < cuts.back().file ||
                              (cut->file == cuts.back().file && cut->begin < cuts.back().end))) {
            continue;
        }
        cuts.push_back(*cut);
    }
    return cuts;
}

PartsRead ReadInParts(std::span<InputFile* const> files, std::span<const LogCut> cuts,
                      const std::function<void(std::size_t part, LogReader& reader)>& work,
                      std::size_t threads) {
    std::vector<Part> parts;
    const bool inPlace = std::all_of(files.begin(), files.end(),
                                     [](InputFile* file) { return file->Size().has_value(); });
    if (inPlace) {
        // Read in place even as one part, so no part depends on where a read left a file.
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            parts.push_back(PartBetween(files, k == 0 ? nullptr : &cuts[k - 1],
                                        k == cuts.size() ? nullptr : &cuts[k]));
        }
    }
    const std::size_t count = inPlace ? parts.size() : 1;
    // What each part's reader met, kept once the reader is gone.
    struct Outcome {
        bool readFailed = false;
        bool endMarkMet = false;
        std::size_t fileIndex = 0;
    };
    std::vector<Outcome> outcomes(count);
    const auto readPart = [&](std::size_t k) {
        LogReader reader(inPlace ? std::span<InputFile* const>(parts[k].files) : files);
        work(k, reader);
        outcomes[k] = {reader.ReadFailed(), reader.EndMarkMet(), reader.FileIndex()};
    };
    if (threads == 0 || threads >= count) {
        RunSideBySide(count, readPart);
    } else {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        RunSideBySide(threads, [&](std::size_t) {
            for (std::size_t k = next.fetch_add(1); k < count && !stop.load();
                 k = next.fetch_add(1)) {
                try {
                    readPart(k);
                } catch (...) {
                    stop.store(true);  // the parts after it are not worth reading
                    throw;
                }
            }
        });
    }

    PartsRead read;
    for (std::size_t k = 0; k < count; ++k) {
        const Outcome& outcome = outcomes[k];
        if (outcome.readFailed) {
            read.failedFile = (parts.empty() ? 0 : parts[k].firstFile) + outcome.fileIndex;
            read.parts = k + 1;
            return read;
        }
        const bool last = k + 1 == count;
        if (!last && (outcome.endMarkMet || !parts[k].ranges.back()->ReadWhole())) {
            // The part ended before its cut: so does the log, unless more files follow.
            if (cuts[k].file + 1 == files.size()) read.parts = k + 1;
            return read;
        }
    }
    read.parts = count;
    return read;
}

#if defined(_WIN32)

namespace {

struct Task {
    const std::function<void(std::size_t)>* work = nullptr;
    std::size_t part = 0;
    std::exception_ptr error;
};

DWORD WINAPI RunTask(void* argument) {
    Task& task = *static_cast<Task*>(argument);
    try {
        (*task.work)(task.part);
    } catch (...) {
        task.error = std::current_exception();
    }
    return 0;
}

}  // namespace

void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::vector<Task> tasks(count);
    for (std::size_t k = 0; k < count; ++k) tasks[k] = {&work, k, nullptr};
    std::vector<HANDLE> threads;
    for (std::size_t k = 1; k < count; ++k) {
        HANDLE thread = CreateThread(nullptr, 0, RunTask, &tasks[k], 0, nullptr);
        // Without a thread of its own, a part runs here.
        if (thread) {
            threads.push_back(thread);
        } else {
            RunTask(&tasks[k]);
        }
    }
    RunTask(&tasks[0]);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    for (const Task& task : tasks) {
        if (task.error) std::rethrow_exception(task.error);
    }
}

struct SideThread::State {
    Task task;
    std::function<void(std::size_t)> work;
    HANDLE thread = nullptr;
};

SideThread::SideThread(std::function<void()> work) : state_(std::make_unique<State>()) {
    state_->work = [work = std::move(work)](std::size_t) { work(); };
    state_->task = {&state_->work, 0, nullptr};
    state_->thread = CreateThread(nullptr, 0, RunTask, &state_->task, 0, nullptr);
    if (!state_->thread) RunTask(&state_->task);
}

SideThread::~SideThread() {
    if (state_->thread) {
        WaitForSingleObject(state_->thread, INFINITE);
        CloseHandle(state_->thread);
    }
}

void SideThread::Join() {
    if (state_->thread) {
        WaitForSingleObject(state_->thread, INFINITE);
        CloseHandle(state_->thread);
        state_->thread = nullptr;
    }
    if (state_->task.error) std::rethrow_exception(std::exchange(state_->task.error, nullptr));
}

std::size_t ProcessorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return std::max<std::size_t>(info.dwNumberOfProcessors, 1);
}

#else

void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::vector<std::exception_ptr> errors(count);
    auto run = [&](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < count; ++k) {
        try {
            threads.emplace_back(run, k);
        } catch (const std::system_error&) {
            run(k);  // without a thread of its own, a part runs here
        }
    }
    run(0);
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

struct SideThread::State {
    std::thread thread;
    std::exception_ptr error;
};

SideThread::SideThread(std::function<void()> work) : state_(std::make_unique<State>()) {
    auto run = [state = state_.get(), work = std::move(work)] {
        try {
            work();
        } catch (...) {
            state->error = std::current_exception();
        }
    };
    try {
        state_->thread = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
}

SideThread::~SideThread() {
    if (state_->thread.joinable()) state_->thread.join();
}

void SideThread::Join() {
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->error) std::rethrow_exception(std::exchange(state_->error, nullptr));
}

std::size_t ProcessorCount() { return std::max(std::thread::hardware_concurrency(), 1u); }

#endif

std::size_t PartsWanted() {
    if (const char* wanted = std::getenv("SORTIEBOOK_THREADS")) {
        const long count = std::strtol(wanted, nullptr, 10);
        if (count > 0) return static_cast<std::size_t>(std::min(count, 64L));
    }
    return std::min<std::size_t>(ProcessorCount(), 8);
}

std::uint64_t MinPartBytes() {
    if (const char* wanted = std::getenv("SORTIEBOOK_MIN_PART_BYTES")) {
        const long long bytes = std::strtoll(wanted, nullptr, 10);
        if (bytes > 0) return static_cast<std::uint64_t>(bytes);
    }
    return kMinPartBytes;
}

}  // namespace sortiebook
