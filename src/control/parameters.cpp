/*
 * Reads the run's settings out of the command tail by plain text search. PrepareCommandTail has to
 * come first, because keywords and values are compared in capitals only. Each setting gets its
 * default before its value is looked at, so an unknown value falls back silently; a scale out of
 * range is the one reported to the caller.
 */
#include "control/parameters.h"

#include "textio/read_number.h"

namespace wegplot {

std::string_view TrackMarkKeyword(TrackMark mark) {
  switch (mark) {
    case TrackMark::kCircle: return "CIRCLE";
    case TrackMark::kCross: return "CROSS";
    case TrackMark::kPoint: break;
  }
  return "POINT";
}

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

// A plain substring search with no word boundary: "XSCALE=5" also answers to "SCALE=". In "SCALE=
// 500" the value is empty but found is true.
ParameterValue FindParameter(std::string_view command_tail, std::string_view keyword) {
  std::size_t at = command_tail.find(keyword);
  if (at == std::string_view::npos) return {};
  std::size_t start = at + keyword.size();
  std::size_t end = command_tail.find(' ', start);
  if (end == std::string_view::npos) end = command_tail.size();
  return {std::string(command_tail.substr(start, end - start)), true};
}

std::optional<ScaleRangeError> ReadParameters(std::string_view command_tail, Settings& settings) {
  const ParameterValue units = FindParameter(command_tail, "UNITS=");
  settings.units = &kStatuteMiles;
  // Only an exact match counts, so "UNITS=KMS" stays at statute miles. The pointer stays valid
  // because the table has static storage.
  for (const DistanceUnit& unit : kDistanceUnits) {
    if (units.value == unit.keyword) settings.units = &unit;
  }

  const ParameterValue scale = FindParameter(command_tail, "SCALE=");
  settings.scale_denominator = 1.0;
  settings.scale_given = scale.found;
  if (scale.found) {
    settings.scale_denominator = ReadNumber(scale.value);
    // Both limits themselves are accepted. On the early return, track_mark and connect_lines keep
    // what they held before the call.
    if (settings.scale_denominator < kMinScaleDenominator ||
        settings.scale_denominator > kMaxScaleDenominator) {
      return ScaleRangeError{scale.value};
    }
  }

  const ParameterValue plot_mode = FindParameter(command_tail, "PLOTMODE=");
  settings.track_mark = TrackMark::kPoint;
  // POINT needs no lookup, being the default already set.
  for (TrackMark mark : {TrackMark::kCross, TrackMark::kCircle}) {
    if (plot_mode.value == TrackMarkKeyword(mark)) settings.track_mark = mark;
  }

  // Lines are drawn unless the value is exactly OFF; a missing LINE= gives an empty value and so
  // leaves them on.
  settings.connect_lines = FindParameter(command_tail, "LINE=").value != "OFF";
  return std::nullopt;
}

}  // namespace wegplot
