#include "drawing/crs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "drawing/proj_library.h"
#include "platform/failure.h"
#include "support/command.h"
#include "support/cs2cs.h"
#include "support/failure_code.h"
#include "support/loaded_proj.h"
#include "support/required_tool.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::LoadedProj;
using testing::Position;
using testing::Projected;

TEST(Crs, AcceptsProjectedSystemsOnlyWithProjsMessage) {
  struct Case {
    const char* text;
    const char* message;  // nullptr: accepted; else a part of the message
  };
  const Case cases[] = {
      {"utm", nullptr},
      {"UTM", nullptr},
      {"EPSG:2056", nullptr},
      {"ESRI:102100", nullptr},
      {"+proj=utm +zone=33 +datum=WGS84 +units=m +type=crs", nullptr},
      {R"(PROJCS["UTM 32N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],
          PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],
          PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],
          PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],
          PARAMETER["false_northing",0],UNIT["metre",1]])",
       nullptr},
      {"EPSG:4326", "EPSG:4326 is not a projected coordinate system"},
      {"EPSG:2056+5728", "is not a projected coordinate system"},
      {"EPSG:999999", "crs not found"},
      {"+proj=nosuch +type=crs", "Unknown projection"},
      {"25832", "unknown name; did you mean EPSG:25832?"},
      // PROJ would read the file named, whatever it is.
      {"+init=FILE:/etc/passwd +type=crs", "a CRS text may not name a file (+init=)"},
      {"+proj=utm +zone=32 +INIT =epsg:32632 +type=crs", "a CRS text may not name a file (+init=)"},
      {R"(PROJCS["x",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],
          PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Mercator_1SP"],
          UNIT["metre",1],EXTENSION["PROJ4","+init=FILE:/etc/passwd"]])",
       "a CRS text may not name a file (+init=)"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> error = CheckCrs(LoadedProj(), c.text);
    if (c.message == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.text << ": " << error.value_or("");
    } else {
      ASSERT_TRUE(error.has_value()) << c.text;
      EXPECT_NE(error->find(c.message), std::string::npos) << c.text << ": " << *error;
      EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    }
  }
}

// Without PROJ every system is refused with the reason, "utm" too, and no
// transform can be made.
TEST(Crs, WithoutProjEverySystemIsRefusedWithTheReason) {
  // A library name that cannot be loaded gives the state of a machine without PROJ. EPSG:4326
  // would be refused with PROJ as well, but here the reason must be the load error and not the
  // kind of system.
  const ProjLibrary none("libwegplot-none.so.0");
  for (const char* text : {"utm", "EPSG:2056", "EPSG:4326"}) {
    EXPECT_EQ(CheckCrs(none, text), none.Error()) << text;
  }
  EXPECT_EQ(testing::CodeOf([&] { CrsTransform(none, "EPSG:2056"); }), kIllegalFunctionCall);
}

// Zones are 6 degrees wide and start at 180 west: for 8.5 east, (8.5 + 180) / 6 is 31.4, so the
// zone is 32. Codes start with 326 in the north and 327 in the south, and the equator counts as
// north. Longitude 180.0 would come out as zone 61 and has to stay in 60.
TEST(Crs, UtmZoneOfAPosition) {
  struct Case {
    double latitude, longitude;
    const char* crs;
  };
  const Case cases[] = {
      {47.3, 8.5, "EPSG:32632"},   {-33.9, 18.4, "EPSG:32734"}, {0.0, -180.0, "EPSG:32601"},
      {-0.1, 179.99, "EPSG:32760"}, {10.0, 180.0, "EPSG:32660"}, {40.7, -74.0, "EPSG:32618"},
      {51.5, 0.0, "EPSG:32631"},   {51.5, -0.0001, "EPSG:32630"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtmCrsFor(c.latitude, c.longitude), c.crs) << c.latitude << " " << c.longitude;
  }
}

TEST(Crs, UnitNameWktAndAreaOfUse) {
  struct Case {
    const char* crs;
    // These are the DXF unit codes: 6 for metres, 2 for international feet and 21 for US survey
    // feet. The two feet differ by only 2 parts in a million, but at eastings of hundreds of
    // thousands of feet that becomes visible. The second number is 1 for metric and 0 for
    // imperial.
    int insunits, measurement;
    const char* wkt_name;
  };
  const Case cases[] = {
      {"EPSG:2056", 6, 1, "PROJCS[\"CH1903+_LV95\""},
      {"EPSG:2263", 21, 0, "PROJCS[\"NAD_1983_StatePlane_New_York_Long_Island_FIPS_3104_Feet\""},
      {"EPSG:2222", 2, 0, "PROJCS[\"NAD_1983_StatePlane_Arizona_East_FIPS_0201_Feet_Intl\""},
      {"EPSG:32632", 6, 1, "PROJCS[\"WGS_1984_UTM_Zone_32N\""},
  };
  for (const Case& c : cases) {
    const CrsTransform crs(LoadedProj(), c.crs);
    EXPECT_EQ(crs.Unit().insunits, c.insunits) << c.crs;
    EXPECT_EQ(crs.Unit().measurement, c.measurement) << c.crs;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(crs.EsriWkt().rfind(c.wkt_name, 0), 0u) << crs.EsriWkt();
    EXPECT_EQ(crs.EsriWkt().find('\n'), std::string::npos);
  }
  const CrsTransform swiss(LoadedProj(), "EPSG:2056");
  EXPECT_EQ(swiss.Name(), "CH1903+ / LV95");
  // Latitude comes first here, the reverse of the x and y order that Transform takes.
  EXPECT_TRUE(swiss.InAreaOfUse(46.9, 7.4));
  EXPECT_FALSE(swiss.InAreaOfUse(46.9, 12.0));
  EXPECT_FALSE(swiss.InAreaOfUse(0.0, 0.0));
  // An area across 180 degrees.
  const CrsTransform pacific(LoadedProj(), "EPSG:3832");
  // The western limit of such an area is the larger number, so a plain check for west <= longitude
  // <= east would refuse both this position and the next.
  EXPECT_TRUE(pacific.InAreaOfUse(0.0, 179.0));
  EXPECT_TRUE(pacific.InAreaOfUse(0.0, -160.0));
  EXPECT_FALSE(pacific.InAreaOfUse(0.0, 0.0));
  // Text without an area of use holds every position.
  const CrsTransform bare(LoadedProj(), "+proj=utm +zone=33 +datum=WGS84 +units=m +type=crs");
  EXPECT_TRUE(bare.InAreaOfUse(-80.0, -170.0));
}

// The unit comes from the CRS's axes however the CRS is written: its code,
// WKT 2, PROJJSON, the ESRI WKT of the .prj written beside a drawing, or a
// PROJ string; a unit the header has no number for is 0.
TEST(Crs, TheUnitWhateverFormTheCrsTakes) {
  REQUIRE_TOOL(std::system("command -v projinfo >/dev/null") == 0, "projinfo (proj-bin)");
  struct Case {
    const char* crs;
    const char* proj_string;  // the same system as a PROJ string, or ""
    int insunits, measurement;
  };
  const Case cases[] = {
      {"EPSG:2227", "+proj=lcc +lat_1=38.43 +lat_2=37.06 +lat_0=36.5 +lon_0=-120.5 +x_0=2000000.0001016 "
                    "+y_0=500000.0001016 +datum=NAD83 +units=us-ft +type=crs", 21, 0},
      {"EPSG:2222", "+proj=tmerc +lat_0=31 +lon_0=-110.1666 +k=0.9999 +x_0=213360 +datum=NAD83 "
                    "+units=ft +type=crs", 2, 0},
      {"EPSG:2056", "", 6, 1},
      {"EPSG:2066", "", 0, 1},  // Clarke's foot
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts = {c.crs, CrsTransform(LoadedProj(), c.crs).EsriWkt()};
    for (const char* form : {"WKT2_2019", "PROJJSON"}) {
      const testing::CommandResult text =
          testing::RunCommand(std::string("projinfo -q -o ") + form + " " + c.crs);
      ASSERT_EQ(text.status, 0);
      texts.push_back(text.output);
    }
    if (*c.proj_string != '\0') texts.push_back(c.proj_string);
    for (const std::string& text : texts) {
      const CrsTransform crs(LoadedProj(), text);
      EXPECT_EQ(crs.Unit().insunits, c.insunits) << text;
      EXPECT_EQ(crs.Unit().measurement, c.measurement) << text;
    }
  }
}

TEST(Crs, TheFirstPositionProjCannotTransformIsNamed) {
  const CrsTransform utm(LoadedProj(), "EPSG:32632", 4);
  std::vector<double> x = {8.0, 9.0, 8.5, 9.5};
  std::vector<double> y = {47.0, 48.0, 95.0, 47.5};
  // Latitude 95 does not exist, and it stands at index 2. The call below returns 1, the size of
  // its batch, because nothing failed.
  EXPECT_EQ(utm.Transform(x.data(), y.data(), x.size()), 2u);
  std::vector<double> fine_x = {9.0}, fine_y = {0.0};
  EXPECT_EQ(utm.Transform(fine_x.data(), fine_y.data(), 1), 1u);
  // 9 degrees east is the central meridian of zone 32, so the easting is exactly the false easting
  // of 500000, and on the equator the northing is 0.
  EXPECT_NEAR(fine_x[0], 500000.0, 1e-6);
  EXPECT_NEAR(fine_y[0], 0.0, 1e-6);
  // A batch large enough to be shared among threads: the first bad one
  // still, in a later part.
  std::vector<double> many_x(10000, 9.0), many_y(10000, 47.0);
  // With two bad positions the lower index must win, whichever thread reaches its own first.
  many_y[7000] = many_y[9000] = 95.0;
  EXPECT_EQ(utm.Transform(many_x.data(), many_y.data(), many_x.size()), 7000u);
  // The positions after a bad one are transformed all the same, down to the last.
  EXPECT_NEAR(many_x[9999], 500000.0, 1e-6);
  EXPECT_EQ(testing::CodeOf([] { CrsTransform(LoadedProj(), "EPSG:4326"); }), kIllegalFunctionCall);
}

// `count` positions spread evenly at random over a box of degrees.
std::vector<Position> RandomPositions(int count, double south, double north, double west,
                                      double east, unsigned seed) {
  // A fixed seed repeats the same positions on every run, so a failure can be reproduced.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> latitude(south, north), longitude(west, east);
  std::vector<Position> positions;
  // Values inside braces are evaluated from left to right, so the latitude is always drawn first;
  // in a function call the order would be open.
  for (int i = 0; i < count; ++i) positions.push_back({latitude(random), longitude(random)});
  return positions;
}

// Splits the positions into the two arrays Transform works on and pairs the results again in the
// same order. A failed position is recorded by EXPECT but does not stop the function, since ASSERT
// cannot be used in one that returns a value.
std::vector<Projected> TransformAll(const CrsTransform& crs, const std::vector<Position>& in) {
  std::vector<double> x, y;
  for (const Position& p : in) {
    x.push_back(p.longitude);
    y.push_back(p.latitude);
  }
  EXPECT_EQ(crs.Transform(x.data(), y.data(), x.size()), x.size());
  std::vector<Projected> out;
  for (std::size_t i = 0; i < x.size(); ++i) out.push_back({x[i], y[i]});
  return out;
}

// Every position within 1 mm of cs2cs on this installation, a few thousand
// inside each CRS's area of use, in one batch shared among threads: the
// same operations, grids included (EPSG:31467 through BETA2007, which
// differs by up to a metre from the operations without a grid). EPSG:31467
// gives its northing first.
TEST(Crs, WithinAMillimetreOfCs2csInsideTheAreaOfUse) {
  REQUIRE_TOOL(testing::Cs2csAvailable(), "cs2cs (proj-bin)");
  struct Case {
    const char* crs;
    double south, north, west, east;
    bool northing_first;
  };
  const Case cases[] = {
      {"EPSG:32632", 0.0, 84.0, 6.0, 12.0, false},
      {"EPSG:32734", -80.0, 0.0, 18.0, 24.0, false},
      {"EPSG:2056", 45.82, 47.81, 5.96, 10.49, false},
      {"EPSG:2263", 40.47, 41.3, -74.26, -71.8, false},
      {"EPSG:31467", 47.27, 55.09, 7.5, 10.5, true},
      {"EPSG:25832", 47.3, 55.0, 6.0, 12.0, false},
      {"EPSG:27700", 50.0, 58.5, -7.5, 1.7, false},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const std::vector<Position> in =
        RandomPositions(5000, c.south, c.north, c.west, c.east, seed++);
    const CrsTransform crs(LoadedProj(), c.crs);
    const std::vector<Projected> got = TransformAll(crs, in);
    const std::vector<Projected> want = testing::Cs2cs(c.crs, in, c.northing_first);
    ASSERT_EQ(want.size(), in.size()) << c.crs;
    // A millimetre in the CRS's unit.
    const double tolerance = crs.Unit().measurement == 1 ? 0.001 : 0.001 / 0.3048;
    double worst = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      worst = std::max({worst, std::abs(got[i].easting - want[i].easting),
                        std::abs(got[i].northing - want[i].northing)});
    }
    EXPECT_LE(worst, tolerance) << c.crs;
  }
}

// PROJ's settings in the environment and a proj.ini change nothing: no
// network, and the transverse Mercator of PROJ's own default, far from the
// central meridian too.
TEST(Crs, UserSettingsOfProjChangeNothing) {
  testing::ScratchDir dir;
  testing::WriteFile("proj.ini", "[general]\nnetwork = on\ntmerc_default_algo = evenden_snyder\n");
  // Zone 32 is centred on 9 east, so these positions lie 6 to 31 degrees away from it. There the
  // two transverse Mercator methods drift apart; close to the meridian they agree, and a switch
  // between them would go unseen.
  const std::vector<Position> in = RandomPositions(200, 40.0, 70.0, 15.0, 40.0, 7);
  // The reference has to be computed before the environment is changed.
  const std::vector<Projected> plain = TransformAll(CrsTransform(LoadedProj(), "EPSG:32632"), in);
  const std::string folder = dir.path().string();
  setenv("PROJ_DATA", folder.c_str(), 1);
  setenv("PROJ_LIB", folder.c_str(), 1);
  setenv("PROJ_NETWORK", "ON", 1);
  // A new CrsTransform is built on purpose: one made earlier might never look at the changed
  // environment.
  const std::vector<Projected> set = TransformAll(CrsTransform(LoadedProj(), "EPSG:32632"), in);
  // The environment belongs to the whole process, so the variables are removed before tests that
  // run later can inherit them.
  unsetenv("PROJ_DATA");
  unsetenv("PROJ_LIB");
  unsetenv("PROJ_NETWORK");
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Exact equality, with no tolerance, catches a change of method even where it moves a point by
    // less than a millimetre.
    EXPECT_EQ(plain[i].easting, set[i].easting);
    EXPECT_EQ(plain[i].northing, set[i].northing);
  }
}

}  // namespace
}  // namespace wegplot
