/*
 * Reads a file's archive directory and decides from where the archive starts and which entries it
 * lists whether it may be treated as a project file. When it does not open under the project
 * signatures, a second reader tries it under the support signatures, just to give a clearer error.
 */
#include "project/project_file_kind.h"

#include "archive/ascii.h"
#include "archive/scoped_signatures.h"
#include "archive/signatures.h"
#include "archive/site_keys.h"
#include "project/project_files.h"

namespace quorvex {
namespace {

// The support archive's entry that holds the viewer program.
constexpr const char* kViewerStubEntry = "[@@]header";

bool Holds(const TZipReader& zip, const char* name) {
  for (int i = 0; i < zip.EntryCount(); ++i) {
    if (AsciiEqualIgnoreCase(zip.Entry(i).StoredName(), name)) return true;
  }
  return false;
}

bool HoldsProjectEntries(const TZipReader& zip) {
  for (const char* name : {kPrefsListEntry, kIconEntry, kPagePasswordsEntry,
                           kPagesForPasswordsEntry, kLinksListEntry, kLicenceEntry}) {
    if (Holds(zip, name)) return true;
  }
  return false;
}

bool HoldsCompiledSite(const TZipReader& zip) {
  return Holds(zip, kWebPrefsEntry) || Holds(zip, kPagesEntry);
}

// True when `path` reads as an archive of the support format holding the
// viewer program.
bool IsSupportArchive(const std::string& path) {
  const ScopedSignatures support(SupportSignatures);
  try {
    TZipReader probe;
    probe.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
    probe.SetZipName(path);
    probe.OpenArchive();
    return Holds(probe, kViewerStubEntry);
  } catch (const std::exception&) {
    // A failed probe counts as "no", so the caller goes on to report its own error instead of the
    // probe's.
    return false;
  }
}

}  // namespace

void CheckIsProjectFile(TZipReader& zip, const std::string& path) {
  SetArchiveSignatures(ProjectSignatures);
  zip.SetZipName(path);
  try {
    zip.OpenArchive();
  } catch (const std::exception&) {
    if (IsSupportArchive(path)) {
      throw NotAProjectFileError(path +
                                 " is the support archive of Quorvex's programs, not a project "
                                 "file");
    }
    // Rethrows the error from opening `zip`; the one caught inside IsSupportArchive is already
    // finished with.
    throw;
  }
  // Bytes in front of the archive are enough for a refusal; the entries merely choose the wording.
  if (zip.ArchiveStart() > 0) {
    throw NotAProjectFileError(
        HoldsCompiledSite(zip)
            ? path + " is a compiled program, not a project file"
            : path + " is a program with an archive behind it, not a project file");
  }
  // A file with entries of both kinds passes, and so does one with neither, such as an archive
  // without entries.
  if (HoldsCompiledSite(zip) && !HoldsProjectEntries(zip)) {
    throw NotAProjectFileError(path +
                               " is the data file of a compiled program, not a project file");
  }
}

}  // namespace quorvex
