// Each pilot's combat figures from a read of the logs of their own, on a thread beside another
// read of them (a summary's, a page's): the command line's summary --combat and the dialog's
// logbook page read them alike.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/File.h"
#include "files/ScratchFile.h"
#include "log/DateStamp.h"
#include "log/LogParts.h"
#include "report/CombatFigures.h"
#include "scan/HistoryScan.h"
#include "text/CodePage.h"

namespace sortiebook {

// What the figures are read for: the missions a summary counts, of one pilot or of every pilot.
struct CombatAsked {
    // The pilot's name in the log's bytes; every pilot's figures when none.
    std::optional<std::string> pilot;
    MissionKinds kinds{true, true};
    MissionFolders folders = MissionFolders::Net;
    DateRange dates;
};

// How the read ended.
struct CombatReadEnd {
    // The logs did not open again for the read (the opener has said why, if it can).
    bool notOpened = false;
    // The log's file whose read failed.
    std::optional<std::size_t> failedFile;
    // The sorties of a later part could not be kept until the parts before it were read; the
    // scratch file's failure, when known.
    bool keepingFailed = false;
    std::optional<ScratchFailure> keepingFailure;

    bool Whole() const { return !notOpened && !failedFile && !keepingFailed; }
};

class CombatRead {
  public:
    // Opens the logs again, on the read's thread: their files in the order of the logs, valid
    // until the read ends, or none when they do not open.
    using Opener = std::function<std::optional<std::vector<InputFile*>>()>;

    // Starts the read.
    CombatRead(Opener open, CombatAsked asked, const CodePage& codePage);
    // Waits for the read.
    ~CombatRead();
    CombatRead(const CombatRead&) = delete;
    CombatRead& operator=(const CombatRead&) = delete;

    // Waits for the read; the book is then whole if the end says so.
    CombatReadEnd Finish();
    const CombatBook& Book() const { return book_; }

  private:
    Opener open_;
    CombatAsked asked_;
    const CodePage& codePage_;
    CombatBook book_;
    CombatReadEnd end_;
    std::unique_ptr<SideThread> read_;
};

}  // namespace sortiebook
