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
    std::string_view piece;
    // Only a piece that holds the seat token can name a pilot.
    const std::string_view needles[] = {kSeatToken};
    while (reader.NextPieceWith(needles, piece)) {
        const auto name = ExtractSeatedName(piece);
        if (name && seen.Insert(*name)) names.emplace_back(*name);
    }
    return names;
}

}  // namespace sortiebook
