/*
 * Splits a text into views by jumping from the next non-separator to the next separator.
 */
#include "kit/text.h"

namespace kit {

std::vector<std::string_view> Tokenize(std::string_view text) {
    constexpr std::string_view kSeparators = " \t\n\r";
    std::vector<std::string_view> tokens;
    size_t at = text.find_first_not_of(kSeparators);
    while (at != std::string_view::npos) {
        size_t end = text.find_first_of(kSeparators, at);
        tokens.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        // After the last word end is npos, which becomes at and stops the loop.
        at = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
    }
    return tokens;
}

}  // namespace kit
