// The usage and version texts that --help (-h, or /? alone) and --version
// print (control/arguments.h says when they are asked for).
//
//   UsageText()   -> "Usage: wegplot [OPTION]... [KEYWORD]...\n..."
//   VersionText() -> "wegplot 1.1\n" and the author line
#pragma once

#include <string>
#include <string_view>

namespace wegplot {

std::string_view UsageText();
std::string VersionText();

}  // namespace wegplot
