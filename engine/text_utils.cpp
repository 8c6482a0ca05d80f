/*
 * Cuts lists into trimmed, distinct pieces and passes wildcard tests on to the platform's matcher.
 */
#include "engine/text_utils.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/name_mask.h"

namespace corvid {

// The unsigned cast keeps UTF-8 bytes above 127 from comparing as negative and being trimmed.
std::string_view TrimControl(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

std::vector<std::string> SplitList(std::string_view text, char separator, TCaseRule rule) {
    std::vector<std::string> pieces;
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = TrimControl(text.substr(start, end - start));
        if (!piece.empty()) {
            // Keys serve only the comparison, so the first spelling is the one returned: "a;A;;b"
            // gives "a" and "b" under TCaseRule::Ignore.
            std::string key = rule == TCaseRule::Ignore ? FoldCase(piece) : std::string(piece);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(std::move(key));
                pieces.emplace_back(piece);
            }
        }
        // After the last piece this is size + 1, which ends the loop.
        start = end + 1;
    }
    return pieces;
}

bool WildcardMatch(std::string_view text, std::string_view pattern) {
    return WildcardMatchText(text, pattern);
}

}  // namespace corvid
