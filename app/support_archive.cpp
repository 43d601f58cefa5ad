/*
 * Unpacks the support archive: the page pictures pass through memory to the port, and the other
 * entries become files in the working directory. LoadSupportArchive checks that the needed names
 * are all present before it delivers anything, but damage shows only on extraction, when some
 * pictures may already have reached the port. An archive that does not exist ends in a message and
 * a disabled compile, while later failures throw.
 */
#include "app/support_archive.h"

#include <array>
#include <set>
#include <utility>

#include "archive/ascii.h"
#include "archive/signatures.h"
#include "archive/zip_reader.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"

namespace quorvex {
namespace {

constexpr char kAnimationEntry[] = "def.avi";

constexpr std::array<std::pair<PagePicture, const char*>, 4> kPictureEntries{{
    {PagePicture::kProject, "Project.bmp"},
    {PagePicture::kPrefs, "Prefs.bmp"},
    {PagePicture::kPass, "Pass.bmp"},
    {PagePicture::kAddPass, "AddPass.bmp"},
}};

// Extracted into the working directory, in this order.
constexpr std::array<const char*, 5> kFileEntries{
    kAnimationEntry, kViewerStubName, "2", "[@@]Support", kDefaultLicenceName,
};

// Entry names are looked up as the reader matches them: letter case ignored.
bool HasEntry(const TZipReader& zip, std::string_view name) {
  for (int i = 0; i < zip.EntryCount(); ++i) {
    if (AsciiEqualIgnoreCase(zip.Entry(i).StoredName(), name)) return true;
  }
  return false;
}

void RequireEntries(const TZipReader& zip, const std::string& archive_path) {
  auto require = [&](const char* name) {
    if (!HasEntry(zip, name)) {
      throw SupportArchiveError("The support archive " + archive_path + " has no entry \"" + name +
                                "\"");
    }
  };
  // Stops at the first name that is absent, so the error names one entry even when several are
  // lacking.
  for (const auto& [page, name] : kPictureEntries) require(name);
  for (const char* name : kFileEntries) require(name);
}

[[noreturn]] void ThrowUnreadable(const std::string& archive_path, std::string_view name) {
  throw SupportArchiveError("Cannot read the entry \"" + std::string(name) +
                            "\" of the support archive " + archive_path);
}

}  // namespace

std::string SupportArchivePath(const std::string& program_path) {
  return WithExtension(program_path, ".dll");
}

bool LoadSupportArchive(const std::string& archive_path, const std::string& work_dir,
                        SupportPort& port) {
  // Takes effect even when the archive turns out to be missing and the function returns false.
  SetArchiveSignatures(SupportSignatures);
  if (!FileExists(archive_path)) {
    port.Ask(MessageKind::kError, "Error",
             "Unable to compile as " + FileNameOf(archive_path) + " is missing ",
             MessageButtons::kOk);
    port.DisableCompile();
    return false;
  }

  TZipReader zip;
  zip.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;  // never part of a set
  zip.SetZipName(archive_path);
  zip.OpenArchive();
  RequireEntries(zip, archive_path);

  {
    MemoryStream buffer;
    for (const auto& [page, name] : kPictureEntries) {
      // One buffer serves all the pictures; without clearing it, the next picture would follow the
      // bytes of the one before.
      buffer.Clear();
      if (zip.ExtractToStream(&buffer, name) != 1) ThrowUnreadable(archive_path, name);
      port.LoadPagePicture(page, std::string(buffer.Text()));
    }
  }

  // The names of the entries that arrived intact, as the reader reports them.
  std::set<std::string> extracted;
  // Names are lowered here and again in the check below, because the archive may store an entry in
  // another letter case than kFileEntries.
  zip.OnEndUnZip = [&extracted](TZipReader& sender, int index, const std::string&) {
    extracted.insert(AsciiLowered(sender.Entry(index).StoredName()));
  };
  zip.SetDestDir(work_dir);
  zip.OverwriteMode = TUZOverwriteMode::Always;
  zip.FilesList.assign(kFileEntries.begin(), kFileEntries.end());
  zip.ExtractFiles();
  // Success is judged entry by entry from what the handler collected; a name that never reached it
  // counts as unreadable.
  for (const char* name : kFileEntries) {
    if (!extracted.contains(AsciiLowered(name))) ThrowUnreadable(archive_path, name);
  }

  // Comes after the check, so the file is known to have been extracted, and before PointPreviewAt,
  // which is given the new name.
  RenameFile(work_dir + kAnimationEntry, work_dir + kDefaultAnimationName);
  port.PointPreviewAt(work_dir + kDefaultAnimationName);
  return true;
}

}  // namespace quorvex
