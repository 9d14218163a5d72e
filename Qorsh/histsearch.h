// Looking things up in the lines entered before (oldest first): the reverse
// search of Ctrl+R and the suggestion shown after what is typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

// The index of the newest line before index `before` that holds query,
// letters of any case matching; -1 when there is none. An empty query
// matches every line.
int findOlder(const std::vector<std::string>& lines, std::string_view query, int before);

// What the newest line that begins with typed (exactly) has after it;
// empty when no line is longer than typed and begins with it.
std::string suggestionFor(const std::vector<std::string>& lines, std::string_view typed);

}  // namespace qorsh
