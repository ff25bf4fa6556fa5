#pragma once
// Whether a table file can hold a text as it is: what a value holds is then what a save
// writes and a read gives back, instead of the writer's U+FFFD for what it cannot write.

#include <string>
#include <string_view>

namespace table {

// Empty when a table file can hold `text`; else why not, to end a sentence about the value:
// "its byte 3 is not UTF-8", or "it holds the character U+0001, which XML does not allow".
std::string whyNoTableFileHolds(std::string_view text);

}  // namespace table
