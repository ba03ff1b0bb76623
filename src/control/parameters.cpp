#include "control/parameters.h"

#include "textio/read_number.h"
#include "textio/write_items.h"

namespace wegplot {

std::string PrepareCommandTail(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string tail;
  for (std::size_t i = start; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r' || c == '\0') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    tail.push_back(c);
  }
  return tail;
}

ParameterValue FindParameter(std::string_view command_tail, std::string_view keyword) {
  std::size_t at = command_tail.find(keyword);
  if (at == std::string_view::npos) return {};
  std::size_t start = at + keyword.size();
  std::size_t end = command_tail.find(' ', start);
  if (end == std::string_view::npos) end = command_tail.size();
  return {std::string(command_tail.substr(start, end - start)), true};
}

namespace {

void ShowScaleRangeError(Console& console, std::string_view value) {
  console.Bell();
  console.PlaceCursor(2, 1);
  WriteText(console, "Scale Range Error: ");
  WriteText(console, "< ");
  WriteText(console, value);
  WriteText(console, " >");
  EndLine(console);
  WriteText(console, "Scale must be in the range of 0.1:1 to 1:1,000,000.");
  EndLine(console);
  console.PlaceCursor(5, 1);
}

}  // namespace

ParametersResult ReadParameters(std::string_view command_tail, Settings& settings,
                                Console& console) {
  const ParameterValue units = FindParameter(command_tail, "UNITS=");
  if (units.value == "KM") {
    settings.units_code = "KM";
    settings.units_name = "Kilometers";
  } else if (units.value == "NM") {
    settings.units_code = "NM";
    settings.units_name = "Nautical Miles";
  } else if (units.value == "FT") {
    settings.units_code = "FT";
    settings.units_name = "Feet";
  } else {
    settings.units_code = "SM";
    settings.units_name = "Statute Miles";
  }

  const ParameterValue scale = FindParameter(command_tail, "SCALE=");
  settings.scale_denominator = 1.0;
  if (scale.found) {
    settings.scale_denominator = ReadNumber(scale.value);
    if (settings.scale_denominator < kMinScaleDenominator ||
        settings.scale_denominator > kMaxScaleDenominator) {
      ShowScaleRangeError(console, scale.value);
      return ParametersResult::kScaleRangeError;
    }
  }

  const ParameterValue plot_mode = FindParameter(command_tail, "PLOTMODE=");
  if (plot_mode.value == "CROSS" || plot_mode.value == "CIRCLE") {
    settings.plot_mode = plot_mode.value;
  } else {
    settings.plot_mode = "POINT";
  }

  settings.connect_lines = FindParameter(command_tail, "LINE=").value != "OFF";
  return ParametersResult::kRead;
}

}  // namespace wegplot
