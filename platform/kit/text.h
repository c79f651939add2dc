#pragma once
// The kit's text tokenizer, used for the text tags models carry in their
// user data.
#include <string_view>
#include <vector>

namespace kit {

// The words of a text, split at spaces, tabs, line feeds and carriage
// returns; empty words are dropped. The views point into text.
std::vector<std::string_view> Tokenize(std::string_view text);

}  // namespace kit
