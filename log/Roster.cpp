#include "log/Roster.h"

#include "log/LogRules.h"

namespace sortiebook {

bool SeenNames::Insert(std::string_view name) {
    if (names_.find(name) != names_.end()) return false;
    names_.emplace(name);
    return true;
}

std::vector<std::string> CollectPilotNames(LogReader& reader) {
    std::vector<std::string> names;
    SeenNames seen;
    CollectPilotNames(reader, seen, names);
    return names;
}

void CollectPilotNames(LogReader& reader, SeenNames& seen, std::vector<std::string>& names) {
    std::string_view piece;
    // Only a piece that holds the seat token can name a pilot.
    const std::string_view needles[] = {kSeatToken};
    reader.TrackPreviousPiece(false);
    while (reader.NextPieceWith(needles, piece)) {
        const auto name = ExtractSeatedName(piece);
        if (name && seen.Insert(*name)) names.emplace_back(*name);
    }
}

}  // namespace sortiebook
