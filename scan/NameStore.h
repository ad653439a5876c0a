// Names kept one after another in one text, each found by its index: a server's hundreds of
// thousands of pilots cost their bytes and an offset each, not a string each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sortiebook {

class NameStore {
  public:
    class Iterator {
      public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const NameStore* store, std::size_t at) : store_(store), at_(at) {}
        std::string_view operator*() const { return (*store_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

      private:
        const NameStore* store_ = nullptr;
        std::size_t at_ = 0;
    };

    NameStore() = default;
    template <class Names>
    explicit NameStore(const Names& names) {
        for (const auto& name : names) push_back(name);
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Valid until the next name is added.
    std::string_view operator[](std::size_t i) const {
        // Every offset is within bytes_, so it fits a size_t.
        const auto at = static_cast<std::size_t>(i == 0 ? 0 : ends_[i - 1]);
        return std::string_view(bytes_.data() + at, static_cast<std::size_t>(ends_[i]) - at);
    }
    void push_back(std::string_view name) {
        bytes_.append(name);
        ends_.push_back(bytes_.size());
    }
    void clear() {
        bytes_.clear();
        ends_.clear();
    }
    void reserve(std::size_t names, std::size_t bytes) {
        ends_.reserve(names);
        bytes_.reserve(bytes);
    }
    std::size_t Bytes() const { return bytes_.size(); }
    // Whether names[i] is `name`; the short names most are compared in a few words, without a
    // call.
    bool Holds(std::size_t i, std::string_view name) const {
        const std::string_view held = (*this)[i];
        if (held.size() != name.size()) return false;
        const char* a = held.data();
        const char* b = name.data();
        const std::size_t n = name.size();
        if (n > 16) return std::memcmp(a, b, n) == 0;
        // Two words that may overlap cover 4 to 16 bytes.
        if (n >= 8) return Word<std::uint64_t>(a, b, 0) && Word<std::uint64_t>(a, b, n - 8);
        if (n >= 4) return Word<std::uint32_t>(a, b, 0) && Word<std::uint32_t>(a, b, n - 4);
        for (std::size_t k = 0; k < n; ++k) {
            if (a[k] != b[k]) return false;
        }
        return true;
    }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

  private:
    template <class W>
    static bool Word(const char* a, const char* b, std::size_t at) {
        W x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    }

    std::string bytes_;
    std::vector<std::uint64_t> ends_;  // where each name ends in bytes_
};

// The index of a name in a NameStore: an open-addressed table of indexes into the names,
// grown as names are added.
class NameIndex {
  public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kKeptSlots = 4096;

    explicit NameIndex(const NameStore& names) : names_(names) { slots_.assign(16, kNone); }
    // The index of the name, or kNone.
    [[gnu::always_inline]] std::uint32_t IndexOf(std::string_view name) const {
        return slots_[Find(name)];
    }
    // Adds names[index], which no other index holds.
    void Add(std::size_t index) {
        if ((count_ + 1) * 2 > slots_.size()) {
            std::vector<std::uint32_t> old(slots_.size() * 2, kNone);
            old.swap(slots_);
            for (const std::uint32_t i : old) {
                if (i != kNone) slots_[Find(names_[i])] = i;
            }
        }
        slots_[Find(names_[index])] = static_cast<std::uint32_t>(index);
        ++count_;
    }
    // Forgets every name (the store is cleared beside it).
    void clear() {
        if (count_ == 0) return;
        // A small table is kept for the next names; a large one goes.
        if (slots_.size() > kKeptSlots) {
            slots_.assign(16, kNone);
            slots_.shrink_to_fit();
        } else {
            std::fill(slots_.begin(), slots_.end(), kNone);
        }
        count_ = 0;
    }

  private:
    // The slot that holds the name, or the free slot where it belongs.
    [[gnu::always_inline]] std::size_t Find(std::string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == kNone || names_.Holds(slot, name)) return i;
        }
    }
    // A hash of a name, eight bytes at a time.
    static std::size_t Hash(std::string_view name) {
        std::uint64_t h = 0x9E3779B97F4A7C15u ^ name.size();
        std::size_t i = 0;
        for (; i + 8 <= name.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + i, sizeof word);
            h = (h ^ word) * 0xFF51AFD7ED558CCDu;
            h ^= h >> 32;
        }
        // The last bytes: the last eight of a longer name (some read twice), else one by one.
        std::uint64_t tail = 0;
        if (i < name.size() && name.size() >= 8) {
            std::memcpy(&tail, name.data() + name.size() - 8, sizeof tail);
        } else {
            for (std::size_t k = 0; i + k < name.size(); ++k) {
                tail |= std::uint64_t{static_cast<unsigned char>(name[i + k])} << (8 * k);
            }
        }
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53u;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    const NameStore& names_;
    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
};

}  // namespace sortiebook
