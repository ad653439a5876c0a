// Every pilot's missions from the logs, read in parts side by side: the cuts, the parts'
// scans on threads, the pilots and the dates asked for, and the parts' pilots joined into the
// order of the pilot list. What the missions become is the parts' sinks' business; what the
// run finds is given back as facts.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/File.h"
#include "scan/RunOptions.h"
#include "scan/ServerParts.h"
#include "scan/ServerScan.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {

// A part's sink, told the part's scan, whose pilots the missions name, before its first
// mission.
class PartSink : public ServerSink {
  public:
    const ServerScan* scan = nullptr;
};

// What is learned beside a part's scan while the report has no line: why it would be empty.
class PartNote {
  public:
    virtual ~PartNote() = default;
    // The report has a line: nothing more to find out.
    virtual void Stop() = 0;
    virtual bool Stopped() const = 0;
    // A mission left out for its date.
    virtual void OnOutsideDates() = 0;
    virtual void AddNeedles(std::vector<std::string_view>& needles) = 0;
    virtual bool WantsPreviousPiece() const = 0;
    virtual void OnPiece(std::string_view piece, std::string_view previousPrefix) = 0;
    // The part's own scan, before its first piece.
    virtual void Beside(const ServerScan& scan) = 0;
    // A mission of the report's own scan, before the pilots and dates asked for choose.
    virtual void OnReportMission() = 0;
    // The log has ended; `reportFlying` whether some pilot flies before it ends.
    virtual void OnEnd(bool reportFlying) = 0;
};

// The pilots asked for by name or by a tag in the name, in the log's bytes; every pilot when
// none is.
class PilotChoice {
  public:
    PilotChoice(const RunOptions& options, const CodePage& codePage);
    bool All() const { return all_; }
    bool Holds(std::string_view name) const;
    bool HoldsTag(std::string_view name) const;

  private:
    bool all_ = true;
    std::vector<std::string> names_;
    std::optional<std::string> tag_;
};

// The pilots of the whole log in the order of the pilot list.
struct ServerRoster {
    NameStore names;  // as the log writes them, in order of first seat
    std::vector<WideText> decoded;
    std::vector<std::size_t> order;  // the names' indexes in the order of the list
    std::vector<std::size_t> ranks;  // by name: its place in the list
    // By part, then by the part's own index of a pilot: the name's index, and its rank.
    std::vector<std::vector<std::size_t>> indexOf;
    std::vector<std::vector<std::size_t>> rankOf;
    // By rank: whether the pilot's name differs from the one before but for case.
    std::vector<bool> newRun;
    // The pilots asked for by name (as given) that take no seat, and whether none of the
    // pilots takes a seat with the tag asked for in the name.
    std::vector<std::string> missing;
    bool tagMissing = false;
};

class ServerRun {
  public:
    ServerRun(const RunOptions& options, const CodePage& codePage);
    ~ServerRun();
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    // The sinks and notes of so many parts; those given before are let go.
    struct Parts {
        std::vector<PartSink*> sinks;
        std::vector<PartNote*> notes;
    };
    using MakeParts = std::function<Parts(std::size_t parts)>;

    // Reads the logs in as many parts as the options say (one with `onePart`). Gives the
    // number of parts that hold the log, or none after a read error (`FailedFile` tells).
    std::optional<std::size_t> Read(std::span<InputFile* const> files, bool onePart,
                                    const MakeParts& makeParts);
    std::optional<std::size_t> FailedFile() const { return failedFile_; }

    // The parts' pilots joined, the scans let go: after the parts' records are finished.
    ServerRoster Join();

    const PilotChoice& Choice() const { return choice_; }

  private:
    // Whether a pilot asked for flies as the scan ends.
    bool ChosenFlying(const ServerScan& scan) const;

    const RunOptions& options_;
    const CodePage& codePage_;
    PilotChoice choice_;
    std::vector<std::unique_ptr<ServerScan>> scans_;
    std::optional<std::size_t> failedFile_;
};

}  // namespace sortiebook
