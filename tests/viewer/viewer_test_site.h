/*
 * Gives viewer tests a fresh site directory and a way to compile it. SetUp writes the pages and a
 * placeholder program before each test body; a test may add files with WriteFile, then takes the
 * settings from Site, changes what it needs and passes them to Build. Files must be written before
 * Build, and Build returns the path of the result.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/signatures.h"
#include "tests/support/temp_dir.h"
#include "tests/viewer/site_fixture.h"

namespace quorvex::testing {

// A small site on disk and compiled sites made from it, behind a stand-in
// program (the viewer's bytes do not matter to the archive).
class ViewerSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile("site/index.html", kIndex);
    WriteFile("site/about.html", kAbout);
    WriteFile("site/sub/Secret.html", kSecret);
    // The 8-byte PNG signature and 300 filler bytes, 308 in all: enough to look like a PNG by its
    // first bytes, but not a decodable image.
    WriteFile("site/img/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x'));
    WriteFile("site/notes.txt", "");
    WriteFile("stub", "#!/bin/false\n" + std::string(1000, '\0'));
  }
  // The signatures outlive the fixture, so a test that swaps them would otherwise affect later
  // ones in the same process.
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  void WriteFile(const std::string& name, const std::string& data) const {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the data is flushed before the
    // caller goes on; an existing file is replaced.
    std::ofstream(path, std::ios::binary) << data;
  }

  // The defaults: the site above, a title, flags and sub/Secret.html protected.
  TestSite Site(const std::string& out_name = "site.run") const {
    TestSite site;
    site.viewer = dir_ / "stub";
    site.site = dir_ / "site";
    site.out = dir_ / out_name;
    site.webprefs = {{"ID", "1234567"},  {"Title", "Test <Site>"}, {"StartPage", "index.html"},
                     {"AllowFind", "1"}, {"AllowPrint", "0"},      {"AllowHome", "1"},
                     {"AllowMenu", "0"}, {"AllowSource", "1"},     {"AllowMail", "0"}};
    site.protect = {{"sub/Secret.html", "open sesame"}};
    return site;
  }

  std::string Build(const TestSite& site) const {
    BuildTestSite(site);
    return site.out.string();
  }

  static constexpr const char* kIndex =
      "<html><head><title>Home</title></head><body>Welcome home. "
      "Welcome home. Welcome home. Welcome home.</body></html>";
  static constexpr const char* kAbout = "<html><body>About us</body></html>";
  static constexpr const char* kSecret = "<html><body>The treasure is under the oak.</body></html>";
  static constexpr const char* kSitePassword = "whole site";

  TempDir dir_;
};

}  // namespace quorvex::testing
