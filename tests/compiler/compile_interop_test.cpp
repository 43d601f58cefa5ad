// A compiled output as others see it: Python's zipfile reads its archive
// (re-signed to the standard signatures), passwords included, and the real
// viewer runs it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/stored_name.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/support/resign.h"

namespace quorvex {
namespace {

using testing::CompileTest;

// Reads an archive with zipfile and checks every entry against the site it
// was compiled from; prints the entry names in order. Arguments: archive,
// site directory, default animation, site password (every file of the site
// but the protected pages is encrypted with it; "" for none), then
// page=password pairs.
constexpr const char* kCheckScript = R"PY(
import os, sys, zipfile
archive, site, animation, site_password = sys.argv[1:5]
page_passwords = dict(pair.split("=", 1) for pair in sys.argv[5:])
with zipfile.ZipFile(archive) as z:
    infos = z.infolist()
    for info in infos:
        name = info.filename
        encrypted = bool(info.flag_bits & 1)
        if name == "WebPrefs":
            assert encrypted, name
            text = z.read(info, pwd=site_password.encode()).decode()
            assert text.startswith("ID=") and text.endswith("\r\n"), text
        elif name == "def.avi":
            assert z.read(info) == open(animation, "rb").read()
        elif name == "Pages":
            expected = "".join(p.replace("/", "\\") + "\r\n" for p in page_passwords)
            assert z.read(info).decode() == expected, z.read(info)
        else:
            data = open(os.path.join(site, name), "rb").read()
            if name in page_passwords:
                assert encrypted, name
                try:
                    z.read(info)
                    raise AssertionError(name + " read without its password")
                except RuntimeError:
                    pass
                assert z.read(info, pwd=page_passwords[name].encode()) == data, name
            elif site_password:
                # Nothing of the site reads without the site's password.
                assert encrypted, name
                try:
                    z.read(info)
                    raise AssertionError(name + " read without the site's password")
                except RuntimeError:
                    pass
                assert z.read(info, pwd=site_password.encode()) == data, name
            else:
                assert not encrypted, name
                assert z.read(info) == data, name
        print(name)
)PY";

std::string RunCommand(const std::string& command, int& status) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  status = pclose(pipe);
  return output;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST_F(CompileTest, PythonZipfileReadsTheOutputWithItsPasswords) {
  if (std::system("command -v python3 >/dev/null") != 0) GTEST_SKIP() << "python3 is missing";
  model_.PrefsList.SetValue(kEncryptWholeSite, "1");
  model_.PrefsList.SetValue(kWebPassword, "whole site");
  Protect(Path("site/members.htm"), "first password");
  Protect(Path("site/img/prices.htm"), "second password");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());

  std::vector<uint8_t> bytes = testing::ReadFileBytes(Path("out/site"));
  SetArchiveSignatures(ProjectSignatures);
  testing::Resign(bytes, StandardSignatures);
  testing::WriteFileBytes(Path("standard.zip"), bytes);
  std::ofstream(Path("check.py")) << kCheckScript;

  int status = 0;
  const std::string listed = RunCommand(
      "python3 " + Quoted(Path("check.py")) + " " + Quoted(Path("standard.zip")) + " " +
          Quoted(Path("site")) + " " + Quoted(Path("work/default.avi")) + " 'whole site' " +
          "'members.htm=first password' 'img/prices.htm=second password'",
      status);
  ASSERT_EQ(status, 0) << listed;
  std::string expected;
  for (const std::string& name : EntryNames(Path("out/site"))) {
    expected += StoredNameToDisk(name) + "\n";
  }
  EXPECT_EQ(listed, expected);
}

#ifdef QUORVEX_VIEWER_PATH
TEST_F(CompileTest, CompiledOutputRunsAsTheViewer) {
  std::filesystem::copy_file(QUORVEX_VIEWER_PATH, Path("work/[@@]header"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  int viewer_status = -1;
  const std::string viewer_version =
      RunCommand(Quoted(QUORVEX_VIEWER_PATH) + " --version", viewer_status);
  int output_status = -1;
  const std::string output_version =
      RunCommand(Quoted(Path("out/site")) + " --version", output_status);
  EXPECT_EQ(output_status, 0) << output_version;
  EXPECT_FALSE(output_version.empty());
  EXPECT_EQ(output_version, viewer_version);
}
#endif

}  // namespace
}  // namespace quorvex
