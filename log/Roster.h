// The pilot roster: every distinct name that takes a seat anywhere in a log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogReader.h"

namespace sortiebook {

// Names already seen, compared byte for byte: Bob, bob and "Bob " are three pilots. The
// roster asks this of every seat line, so it is an open-addressed table with a word-at-a-time
// hash rather than a node per name.
class SeenNames {
  public:
    // True when the name is new.
    bool Insert(std::string_view name);

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offset = 0;  // in bytes_
        std::size_t length = 0;
        bool used = false;
    };
    static std::uint64_t HashOf(std::string_view name);
    // The slot that holds `name`, or the free slot where it belongs.
    Slot& Find(std::string_view name, std::uint64_t hash);
    void Grow();

    std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two, at most half used
    std::size_t count_ = 0;
    std::string bytes_;  // every name, one after another
};

// Every distinct seated name of the rest of the log, as the log's bytes, in order of first
// appearance.
std::vector<std::string> CollectPilotNames(LogReader& reader);

}  // namespace sortiebook
