// A site's favourite pages as the viewer keeps them in its state directory.
#include "viewer/favourites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace quorvex::viewer {
namespace {

using testing::TempDir;

// Follows a favourite from the checks on its path and title, through the list in memory, to the
// file on disk and the JSON text. The file holds one favourite per line, path and title parted by
// a tab, which is why control characters must not survive in either. Reading applies the same
// limits again, so a damaged file cannot bring in what adding would refuse. ReadText opens the
// file in binary mode, so the written bytes are compared exactly.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FavouritesTest, OnlyPagesOfTheSiteArePaths) {
  // A path must start with "/site/" and have no "." or ".." segment, whether plain or
  // percent-encoded in either case; dots inside a name, as in "a..b", are fine. Encoded slashes,
  // backslashes, spaces, control characters, quotes, angle brackets and raw non-ASCII bytes are
  // refused. "/site/" takes 6 bytes, so kMostPathBytes - 6 more letters just reach the limit and
  // one more goes over it.
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {
      {"/site/index.html", true},
      {"/site/about/team.html?tab=2", true},
      {"/site/Start%20Here/first%20page.html", true},
      {"/site/a..b.html", true},
      {"/site/", true},
      {"/qv/favourites", false},
      {"/site", false},
      {"site/index.html", false},
      {"https://example.org/site/index.html", false},
      {"/site/../qv/open", false},
      {"/site/about/..", false},
      {"/site/./index.html", false},
      {"/site/%2e%2e/qv/open", false},
      {"/site/%2E%2E/qv/open", false},
      {"/site/a%2fb", false},
      {"/site/a\\..\\b", false},
      {"/site/a b.html", false},
      {"/site/a\tb.html", false},
      {"/site/a\nb.html", false},
      {"/site/\"onmouseover=\".html", false},
      {"/site/<b>.html", false},
      {"/site/caf\xc3\xa9.html", false},
      {"/site/" + std::string(kMostPathBytes - 6, 'a'), true},
      {"/site/" + std::string(kMostPathBytes - 5, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSitePath(c.path), c.accepted) << c.path;
}

TEST(FavouritesTest, TitlesAreTidiedAndCutAtACharacter) {
  // Each control character becomes one space and runs are not merged, so the carriage return and
  // the DEL leave two spaces before the "!".
  EXPECT_EQ(TidiedTitle("Trips\tand\nTides\r\x7f!"), "Trips and Tides  !");
  EXPECT_EQ(TidiedTitle(std::string(kMostTitleBytes + 50, 'x')), std::string(kMostTitleBytes, 'x'));
  // A two-byte character across the limit is left out whole.
  const std::string accented = std::string(kMostTitleBytes - 1, 'x') + "\xc3\xa9" + "tail";
  // The limit falls between the two bytes of the accented letter. The result is one byte short of
  // the limit, and nothing from "tail" moves up to fill it.
  EXPECT_EQ(TidiedTitle(accented), std::string(kMostTitleBytes - 1, 'x'));
}

TEST(FavouritesTest, AddReplacesTheTitleOfAKnownPathAndStopsWhenFull) {
  std::vector<Favourite> list;
  EXPECT_EQ(AddFavourite(list, {"/site/a.html", "A"}), FavouriteChange::kDone);
  EXPECT_EQ(AddFavourite(list, {"/site/b.html", "B"}), FavouriteChange::kDone);
  EXPECT_EQ(AddFavourite(list, {"/site/a.html", "A again"}), FavouriteChange::kDone);
  // The new title lands in the old entry, which keeps its place ahead of b.html.
  EXPECT_EQ(list, (std::vector<Favourite>{{"/site/a.html", "A again"}, {"/site/b.html", "B"}}));
  RemoveFavourite(list, "/site/a.html");
  // Removing a path that is not in the list changes nothing.
  RemoveFavourite(list, "/site/absent.html");
  EXPECT_EQ(list, (std::vector<Favourite>{{"/site/b.html", "B"}}));

  // One favourite is left at this point, so the paths run from "/site/1" upwards and each is new
  // to the list.
  while (list.size() < kMostFavourites) {
    ASSERT_EQ(AddFavourite(list, {"/site/" + std::to_string(list.size()), "n"}),
              FavouriteChange::kDone);
  }
  EXPECT_EQ(AddFavourite(list, {"/site/one-more.html", "x"}), FavouriteChange::kFull);
  // A known page still takes a new title when the list is full.
  EXPECT_EQ(AddFavourite(list, {"/site/b.html", "B2"}), FavouriteChange::kDone);
  EXPECT_EQ(list.size(), kMostFavourites);
}

TEST(FavouritesTest, WrittenFileIsReadBackInOrderAndPrivate) {
  TempDir dir;
  const std::string file = FavouritesFile((dir / "state/quorvex-viewer").string(), "1234567");
  EXPECT_EQ(file, (dir / "state/quorvex-viewer/favourites-1234567").string());
  // Neither the file nor its directory exists yet; that reads as an empty list, and
  // WriteFavourites below has to create both.
  EXPECT_TRUE(ReadFavourites(file).empty());
  const std::vector<Favourite> list = {{"/site/trips.html", "Trips \xe2\x80\x93 summer"},
                                       {"/site/index.html", ""}};
  ASSERT_TRUE(WriteFavourites(file, list));
  EXPECT_EQ(ReadFavourites(file), list);
  // An empty title still gets its tab, since a line without one is dropped on reading.
  EXPECT_EQ(ReadText(file), "/site/trips.html\tTrips \xe2\x80\x93 summer\n/site/index.html\t\n");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "state/quorvex-viewer").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "state/quorvex-viewer"),
                          std::filesystem::directory_iterator()),
            1);
  // An ID that is not plain digits cannot name a file elsewhere.
  EXPECT_EQ(FavouritesFile("/s", "../x"), "/s/favourites-x2e2e2f78");
}

TEST(FavouritesTest, DamagedFileIsReadDefensively) {
  TempDir dir;
  const std::string file = (dir / "favourites-1").string();
  // Only three of these lines yield an entry: good.html, ctl.html and long.html. When a path comes
  // twice in the file the first title stays, unlike AddFavourite, where the later one wins.
  std::string text =
      "/site/good.html\tGood\n"
      "no tab at all\n"
      "/qv/open\tNot a page\n"
      "/site/../secret\tClimbing\n"
      "/site/good.html\tThe same path again\n"
      "/site/ctl.html\tBell\x07here\r\n"
      "\n"
      "/site/long.html\t" +
      std::string(kMostTitleBytes + 10, 't') + "\n";
  // With three entries already taken, the list fills up before these lines run out, and the rest
  // are ignored.
  for (size_t i = 0; i < kMostFavourites + 20; ++i) text += "/site/" + std::to_string(i) + "\tn\n";
  std::ofstream(file, std::ios::binary) << text;
  const std::vector<Favourite> list = ReadFavourites(file);
  ASSERT_EQ(list.size(), kMostFavourites);
  EXPECT_EQ(list[0], (Favourite{"/site/good.html", "Good"}));
  // The bell and the carriage return each turn into a space, hence the one at the end.
  EXPECT_EQ(list[1], (Favourite{"/site/ctl.html", "Bell here "}));
  EXPECT_EQ(list[2], (Favourite{"/site/long.html", std::string(kMostTitleBytes, 't')}));
  // The first numbered path comes fourth, so the refused lines used up no places.
  EXPECT_EQ(list[3].path, "/site/0");

  // A directory where the file should be reads as no favourites, and
  // writing fails rather than throwing.
  std::filesystem::create_directories(dir / "favourites-2");
  EXPECT_TRUE(ReadFavourites((dir / "favourites-2").string()).empty());
  // The list itself is valid, so it is the directory in the way that makes writing fail.
  EXPECT_FALSE(WriteFavourites((dir / "favourites-2").string(), list));
}

TEST(FavouritesTest, JsonEscapesEveryTitle) {
  EXPECT_EQ(FavouritesJson({}), "[]");
  EXPECT_EQ(
      FavouritesJson(
          {{"/site/a.html", "Say \"hi\" \\ <b>&</b>\x01"}, {"/site/b.html?x=1", "caf\xc3\xa9"}}),
      "[{\"path\":\"/site/a.html\",\"title\":\"Say \\\"hi\\\" \\\\ \\u003cb\\u003e\\u0026"
      "\\u003c/b\\u003e\\u0001\"},{\"path\":\"/site/b.html?x=1\",\"title\":\"caf\xc3\xa9\"}]");
}

}  // namespace
}  // namespace quorvex::viewer
