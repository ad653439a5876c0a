// Where a minimised window draws its icon.
#pragma once

namespace sortiebook {

// The icon's offset along one axis: centred, truncating toward zero.
constexpr int CentredIconOffset(int clientExtent, int iconExtent) {
    return (clientExtent - iconExtent + 1) / 2;
}

}  // namespace sortiebook
