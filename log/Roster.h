// The pilot roster: every distinct name that takes a seat anywhere in a log.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/LogReader.h"

namespace sortiebook {

// Names already seen, compared byte for byte: Bob, bob and "Bob " are three pilots.
class SeenNames {
  public:
    // True when the name is new.
    bool Insert(std::string_view name);

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>()(s);
        }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> names_;
};

// Every distinct seated name of the rest of the log, as the log's bytes, in order of first
// appearance.
std::vector<std::string> CollectPilotNames(LogReader& reader);

// The same for one of the files of a log kept in several: appends to `names` the names not
// yet in `seen`.
void CollectPilotNames(LogReader& reader, SeenNames& seen, std::vector<std::string>& names);

}  // namespace sortiebook
