// Help and version: a command tail that is exactly "--help", "-h" or "/?"
// asks for the usage text, exactly "--version" for the version; any other
// tail is read by the keyword rules.
//
//   HelpText("--help")         -> the usage text
//   HelpText("--version")      -> "wegplot 1.1\n" and the author line
//   HelpText("--help LINE=OFF") -> nullopt (a conversion)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wegplot {

std::optional<std::string> HelpText(std::string_view raw_command_tail);

}  // namespace wegplot
