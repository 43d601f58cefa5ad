// A compiled output as others see it: its archive (re-signed to the standard
// signatures) read by Python's zipfile, which lists it and checks how each
// entry is stored, and by 7-Zip, which extracts each entry with its password
// and refuses it without; and the real viewer runs it.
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

// Checks every entry of an archive against the site it was compiled from and
// prints the entry names in order. zipfile reads the directory; 7-Zip the
// data. Arguments: archive, site directory, default animation, site password
// (every file of the site but the protected pages is encrypted with it; ""
// for none), then page=password pairs.
constexpr const char* kCheckScript = R"PY(
import os, subprocess, sys, zipfile
archive, site, animation, site_password = sys.argv[1:5]
page_passwords = dict(pair.split("=", 1) for pair in sys.argv[5:])

def extracted(name, password):
    """The entry's bytes as 7-Zip extracts them; None when it refuses."""
    run = subprocess.run(["7z", "x", "-so", "-p" + password, archive, name],
                         capture_output=True)
    return run.stdout if run.returncode == 0 else None

def aes_256(info):
    """Whether the entry is encrypted with AES-256 in the AE-2 form."""
    extra = info.extra
    while len(extra) >= 4:
        kind = int.from_bytes(extra[0:2], "little")
        size = int.from_bytes(extra[2:4], "little")
        data = extra[4:4 + size]
        if kind == 0x9901:
            return (info.compress_type == 99 and info.flag_bits & 1 == 1 and info.CRC == 0
                    and data[0:2] == b"\x02\x00" and data[2:4] == b"AE" and data[4] == 3)
        extra = extra[4 + size:]
    return False

def locked(name, password):
    """Checks that only `password` opens the entry; gives its bytes."""
    info = z.getinfo(name)
    assert aes_256(info), name
    for wrong in ("", "wrong password", password + "x"):
        assert extracted(name, wrong) is None, (name, wrong)
    return extracted(name, password)

with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        name = info.filename
        if name == "WebPrefs":
            text = locked(name, site_password).decode()
            assert text.startswith("ID=") and text.endswith("\r\n"), text
        elif name == "def.avi":
            assert info.flag_bits & 1 == 0, name
            assert extracted(name, "") == open(animation, "rb").read()
        elif name == "Pages":
            assert info.flag_bits & 1 == 0, name
            expected = "".join(p.replace("/", "\\") + "\r\n" for p in page_passwords)
            assert extracted(name, "").decode() == expected, name
        else:
            data = open(os.path.join(site, name), "rb").read()
            if name in page_passwords:
                assert locked(name, page_passwords[name]) == data, name
                if site_password:
                    assert extracted(name, site_password) is None, name
            elif site_password:
                # Nothing of the site reads without the site's password.
                assert locked(name, site_password) == data, name
            else:
                assert info.flag_bits & 1 == 0, name
                assert extracted(name, "") == data, name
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

TEST_F(CompileTest, PeersReadTheOutputWithItsPasswords) {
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
