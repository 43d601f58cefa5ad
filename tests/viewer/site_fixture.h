#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_writer.h"

// Builds compiled sites for tests and benchmarks the way the compile does:
// the viewer's bytes followed by an archive under ProjectSignatures holding
// "WebPrefs", "def.avi", "Pages" and the site's tree.
namespace quorvex::testing {

struct TestSite {
  std::filesystem::path viewer;  // the program the archive is appended to
  std::filesystem::path site;    // the site's folder
  std::filesystem::path out;     // the executable to write
  // "WebPrefs" lines in this order; written as KEY=VALUE CR LF.
  std::vector<std::pair<std::string, std::string>> webprefs;
  // When not empty, encrypts "WebPrefs" and every file of the site with it
  // (a protected page with its own password instead).
  std::string site_password;
  // Pages relative to `site` ("/" separators) and their passwords.
  std::vector<std::pair<std::string, std::string>> protect;
  // The cipher of every encrypted entry: AES as the compile writes it, or
  // the traditional one of programs compiled before.
  EntryCipher cipher = EntryCipher::kAes256;
  // "def.avi" from this file; a small generated animation when absent.
  std::optional<std::filesystem::path> avi;
};

// Writes `site.out` with execute permission, replacing any file of that
// name. Installs ProjectSignatures for the process. Throws
// std::runtime_error with a one-line message on any failure (a missing
// protected page, an unreadable file), leaving no partial output.
void BuildTestSite(const TestSite& site);

// Where the stored data of an entry lies in a compiled site: its offset from
// the file's start and its size (an encryption header included).
struct DataSpan {
  size_t offset;
  size_t size;
};
// The data of entry `stored_name` ("\" separators) of the compiled site
// `program`. Installs ProjectSignatures; throws when there is no such entry.
DataSpan EntryDataSpan(const std::filesystem::path& program, const std::string& stored_name);

// `count` wrong passwords for the encrypted entry `stored_name` ("\"
// separators) of the compiled site `program` that its encryption header
// refuses outright. (One wrong password in 256 passes the traditional
// header's check byte, one in 65 536 the AES verifier, and can then only be
// told from damaged data by the CRC or code; tests that expect "wrong
// password" use these.) Installs ProjectSignatures.
std::vector<std::string> RefusedPasswords(const std::filesystem::path& program,
                                          const std::string& stored_name, int count);

// The animation "def.avi" gets when none is given: a few frames of a small
// coloured square.
std::vector<uint8_t> DefaultTestAnimation();

}  // namespace quorvex::testing
