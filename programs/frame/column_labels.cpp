/*
 * Turns a result file's name into a fixed-width tag for column headings.
 */
#include "programs/frame/column_labels.hpp"

#include <algorithm>

namespace korva {

std::string file_tag(const std::string& trimmed_name) {
    constexpr std::size_t kTagChars = 8;
    const std::size_t dot = trimmed_name.find('.');
    std::string tag;
    if (dot != std::string::npos) tag = trimmed_name.substr(0, std::min(dot, kTagChars));
    // Only pads, as the cut is already made: "spectrum01.col" gives "spectrum".
    tag.resize(kTagChars, '_');
    return tag;
}

}  // namespace korva
