/*
 * Runs short sequences of record kinds through the drawing rules and compares the outcome with
 * tables written by hand. For each record the step is worked out first, then the track run from
 * that step, and last the previous point, which the step may join to and replace. One set of these
 * objects serves a whole sequence, so a result can depend on the records before it.
 */
#include "drawing/record_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wegplot {
namespace {

constexpr RecordKind kT = RecordKind::kTrackPoint;
constexpr RecordKind kW = RecordKind::kWaypoint;
constexpr RecordKind kTitle = RecordKind::kRouteHeader;
constexpr RecordKind kR = RecordKind::kRouteWaypoint;
constexpr RecordKind kX = RecordKind::kUnknown;

// Each record's step and its run, as letters: j join, r remember, and for
// the runs c close, o open, v vertex; "-" for neither. Points are the
// records' indexes, so the joins name the records they go back to.
struct Steps {
  // A space follows each record's letters, so expected strings end in one: three track points give
  // "r jr jr ".
  std::string steps;
  std::string runs;
  std::vector<std::pair<int, int>> joins;  // (record, the record it is joined to)
};

Steps Follow(const std::vector<RecordKind>& kinds, bool connect_lines) {
  RecordRules rules(connect_lines);
  TrackRuns runs;
  PreviousPoint<int> previous;
  Steps out;
  for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
    const RecordStep step = rules.Next(kinds[i]);
    // The step alone does not settle the run: a route waypoint that is only remembered closes the
    // run of two track points before it, while a first record with the same step gives "-".
    const RunStep run = runs.Next(kinds[i], step);
    out.steps += std::string(step.join ? "j" : "") + (step.remember ? "r" : "") +
                 (!step.join && !step.remember ? "-" : "") + " ";
    out.runs += std::string(run.close ? "c" : "") + (run.open ? "o" : "") +
                (run.vertex ? "v" : "") + (!run.close && !run.open && !run.vertex ? "-" : "") + " ";
    // The callback gets the index remembered before this record takes its place, so the second of
    // two track points gives {1, 0}, not {1, 1}.
    previous.Apply(step, i, [&](int back) { out.joins.push_back({i, back}); });
  }
  // No record follows to close the last run, so it is shown as a final "open" with no space after
  // it.
  if (runs.Open()) out.runs += "open";
  return out;
}

TEST(RecordRules, JoinsRememberAndRuns) {
  struct Case {
    const char* name;
    std::vector<RecordKind> kinds;
    bool lines;
    Steps want;
  } cases[] = {
      {"track points joined each to the one before", {kT, kT, kT}, true,
       {"r jr jr ", "- ov v open", {{1, 0}, {2, 1}}}},
      {"lines off: no track joins, the previous point untouched", {kR, kT, kT, kR}, false,
       {"r - - jr ", "- - - - ", {{3, 0}}}},
      {"route waypoints always joined, across routes; only the file's first alone",
       {kTitle, kR, kR, kTitle, kR, kR}, false,
       {"- r jr - jr jr ", "- - - - - - ", {{2, 1}, {4, 2}, {5, 4}}}},
      {"a track point after route waypoints joins the last of them, a run from it",
       {kT, kT, kTitle, kR, kR, kT}, true,
       {"r jr - r jr jr ", "- ov - c - ov open", {{1, 0}, {4, 3}, {5, 4}}}},
      {"waypoints, titles and unknown records break no run", {kT, kT, kW, kX, kTitle, kT}, true,
       {"r jr - - - jr ", "- ov - - - v open", {{1, 0}, {5, 1}}}},
      {"a route waypoint after track points joins the last of them", {kT, kR, kR}, true,
       {"r r jr ", "- - - ", {{2, 1}}}},
      {"an unknown record alone draws nothing", {kX, kW}, true, {"- - ", "- - ", {}}},
  };
  for (const Case& c : cases) {
    const Steps got = Follow(c.kinds, c.lines);
    EXPECT_EQ(got.steps, c.want.steps) << c.name;
    EXPECT_EQ(got.runs, c.want.runs) << c.name;
    EXPECT_EQ(got.joins, c.want.joins) << c.name;
  }
}

}  // namespace
}  // namespace wegplot
