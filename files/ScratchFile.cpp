/*
 * Keeps the size, the bounds and the failure state around the platform's own opening, reading and
 * writing.
 */
#include "files/ScratchFile.h"

namespace sortiebook {

ScratchFile::~ScratchFile() {
    if (open_) Close();
}

bool ScratchFile::Append(std::string_view bytes) {
    if (failure_) return false;
    if (!open_ && !Open()) return false;
    if (!WriteAt(bytes, size_)) return false;
    size_ += bytes.size();
    return true;
}

bool ScratchFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) {
    if (failure_) return false;
    if (size == 0) return offset <= size_;
    // The offset is checked first, so the subtraction cannot wrap: of 10 bytes, 3 from offset 8
    // are refused.
    return open_ && offset <= size_ && size <= size_ - offset && ReadBytesAt(buffer, size, offset);
}

}  // namespace sortiebook
