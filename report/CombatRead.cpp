#include "report/CombatRead.h"

#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "log/LogReader.h"
#include "scan/SortieScan.h"

namespace sortiebook {

CombatRead::CombatRead(Opener open, CombatAsked asked, const CodePage& codePage)
    : open_(std::move(open)),
      asked_(std::move(asked)),
      codePage_(codePage),
      // One pilot's figures are one name's: they stay in memory.
      book_(asked_.dates, asked_.folders,
            asked_.pilot ? std::numeric_limits<std::size_t>::max() : CombatBookBudget()) {
    read_ = std::make_unique<SideThread>([this] {
        const std::optional<std::vector<InputFile*>> files = open_();
        if (!files) {
            end_.notOpened = true;
            return;
        }
        const SortieKinds kinds{asked_.kinds.coop, asked_.kinds.dogfight};
        std::optional<SortieScan> scan;
        if (asked_.pilot) {
            scan.emplace(*asked_.pilot, kinds, book_);
        } else {
            scan.emplace(kinds, book_);
        }
        LogReader reader(*files);
        std::string_view piece;
        if (asked_.pilot) {
            // One pilot's scan lets most lines pass.
            reader.TrackPreviousPiece(false);
            while (reader.NextPieceWith(scan->Needles(), piece)) scan->OnPiece(piece);
        } else {
            while (reader.ReadLogLine(piece)) scan->OnPiece(piece);
        }
        if (reader.ReadFailed()) {
            end_.failedFile = reader.FileIndex();
            return;
        }
        scan->OnEnd();
        book_.DecodeNames(codePage_);
    });
}

CombatRead::~CombatRead() = default;

CombatReadEnd CombatRead::Finish() {
    if (read_) {
        const std::unique_ptr<SideThread> read = std::move(read_);
        read->Join();
    }
    return end_;
}

}  // namespace sortiebook
