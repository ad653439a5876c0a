// Names kept one after another in one text, each found by its index: a server's hundreds of
// thousands of pilots cost their bytes and an offset each, not a string each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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
    void reserve(std::size_t names, std::size_t bytes) {
        ends_.reserve(names);
        bytes_.reserve(bytes);
    }
    std::size_t Bytes() const { return bytes_.size(); }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

  private:
    std::string bytes_;
    std::vector<std::uint64_t> ends_;  // where each name ends in bytes_
};

}  // namespace sortiebook
