// Several entries written from memory and others dropped in one run of the
// writer, as a project save does: the same archive as separate runs would
// leave, and all of the changes or none.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "archive/zip_errors.h"
#include "archive/zip_writer.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/file_size_limit.h"

namespace quorvex {
namespace {

using testing::ArchiveTest;
using testing::NamedData;
using testing::ReadFileBytes;

// Memory entries and the streams they read.
class Changes {
 public:
  // Each entry points at a stream owned by this object, so the object must outlive the
  // UpdateEntries call that reads it. A copy would still point into the original's streams.
  explicit Changes(const std::vector<NamedData>& entries) {
    for (const NamedData& entry : entries) {
      streams_.emplace_back(entry.data);
      entries_.push_back({entry.name, &streams_.back()});
    }
  }
  const std::vector<TZipWriter::MemoryEntry>& Entries() const { return entries_; }

 private:
  // A deque leaves existing elements where they are when it grows at the end. A vector could move
  // them and leave the pointers in entries_ dangling.
  std::deque<MemoryStream> streams_;
  std::vector<TZipWriter::MemoryEntry> entries_;
};

// Runs UpdateEntries against small archives and compares the result entry by entry, in archive
// order. Order counts here, so the names are not sorted: a replaced entry has to stay in its
// place.
class ZipUpdateEntriesTest : public ArchiveTest {
 protected:
  // Every entry of the archive at `path`, in order, with its data.
  static std::vector<NamedData> Contents(const std::string& path) {
    TZipReader reader;
    reader.SetZipName(path);
    std::vector<NamedData> contents;
    for (const std::string& name : StoredNames(reader)) {
      const auto [count, data] = Extract(reader, name);
      // The count has to be 1, so a name that yields no entry or several fails here instead of
      // passing on its data alone.
      EXPECT_EQ(count, 1) << name;
      contents.push_back({name, data});
    }
    return contents;
  }
};

TEST_F(ZipUpdateEntriesTest, LeavesWhatSeparateRunsWouldLeaveInOneRun) {
  const std::vector<NamedData> project = {
      {"PrefsList", "old prefs"}, {"def.avi", "old avi"}, {"Icon", "old icon"}, {"LinksList", ""}};
  struct Case {
    const char* what;
    std::vector<NamedData> before;  // empty: no archive yet
    std::vector<NamedData> writes;
    std::vector<std::string> drops;
    std::vector<NamedData> after;
    bool as_separate_runs = true;  // what separate runs leave too
  };
  // In the first case deflic is given first but lands after LinksList, because replaced entries
  // stay put and new ones are appended. The last case is not compared with separate runs: dropping
  // def.avi first and adding it again would put it at the end, not second.
  const Case cases[] = {
      {"a save: replaced entries keep their places, new ones follow in the order given",
       project,
       {{"deflic", "licence"},
        {"PrefsList", "new prefs"},
        {"Icon", "new icon"},
        {"PagePasswords", "pw"},
        {"LinksList", "links"}},
       {"def.avi"},
       {{"PrefsList", "new prefs"},
        {"Icon", "new icon"},
        {"LinksList", "links"},
        {"deflic", "licence"},
        {"PagePasswords", "pw"}}},
      {"a new archive holds the entries in the order given",
       {},
       {{"PrefsList", "p"}, {"Icon", ""}, {"LinksList", "l"}},
       {"def.avi"},
       {{"PrefsList", "p"}, {"Icon", ""}, {"LinksList", "l"}}},
      {"dropping an entry that is not there is no error",
       {{"PrefsList", "p"}},
       {{"PrefsList", "q"}},
       {"def.avi", "deflic"},
       {{"PrefsList", "q"}}},
      {"a dropped name is matched without regard to letter case",
       project,
       {},
       {"DEF.AVI"},
       {{"PrefsList", "old prefs"}, {"Icon", "old icon"}, {"LinksList", ""}}},
      {"a name both written and dropped is written, in its place",
       project,
       {{"def.avi", "new avi"}},
       {"def.avi"},
       {{"PrefsList", "old prefs"},
        {"def.avi", "new avi"},
        {"Icon", "old icon"},
        {"LinksList", ""}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = PathOf("p.qvx");
    const std::string separate = PathOf("separate.qvx");
    if (!c.before.empty()) {
      WriteArchive("p.qvx", c.before);
      WriteArchive("separate.qvx", c.before);
    }

    TZipWriter writer;
    writer.SetZipName(path);
    const Changes changes(c.writes);
    // The result counts written entries and leaves out dropped ones: 5 for the save, 0 for the
    // case that only drops.
    EXPECT_EQ(writer.UpdateEntries(changes.Entries(), c.drops), static_cast<int>(c.writes.size()));
    EXPECT_EQ(Contents(path), c.after);

    if (c.as_separate_runs) {
      // The same changes, one run each, drops first.
      TZipWriter one_by_one;
      one_by_one.SetZipName(separate);
      for (const std::string& drop : c.drops) {
        one_by_one.FilesList = {drop};
        // Where the case starts without an archive there is nothing to remove from, so the removal
        // run is left out.
        if (!c.before.empty()) one_by_one.RemoveEntries();
      }
      AddEntries(one_by_one, c.writes);
      EXPECT_EQ(Contents(separate), c.after) << "as separate runs leave it";
    }
    // The next case may start without an archive, so neither file may stay behind.
    std::filesystem::remove(path);
    std::filesystem::remove(separate);
  }
}

TEST_F(ZipUpdateEntriesTest, FiresTheEventsOfEachEntryAndCompletesOnce) {
  WriteArchive("p.qvx", {{"PrefsList", "old"}, {"def.avi", "avi"}, {"LinksList", ""}});
  TZipWriter writer;
  writer.SetZipName(PathOf("p.qvx"));
  std::vector<std::string> events;
  writer.OnUpdate = [&](TZipWriter&, int action, int index) {
    events.push_back("update " + std::to_string(action) + " " + std::to_string(index));
  };
  // The flag is left as it is, so the entry is really deleted; setting it would keep the entry.
  writer.OnDeleteEntry = [&](TZipWriter&, const std::string& name, bool&) {
    events.push_back("delete " + name);
  };
  writer.OnStartZipInfo = [&](TZipWriter&, int files, int64_t, const TEndCentral&, bool&) {
    events.push_back("info " + std::to_string(files));
  };
  writer.OnStartZip = [&](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
    events.push_back("start " + name);
  };
  writer.OnFilePercentDone = [&](TZipReader&, int percent) {
    // Just the final step is recorded, as the number of steps before it is of no interest here.
    if (percent == 100) events.push_back("100%");
  };
  writer.OnEndZip = [&](TZipWriter&, const std::string& name, int64_t size, int64_t, int64_t) {
    events.push_back("end " + name + " " + std::to_string(size));
  };
  writer.OnZipComplete = [&](TZipWriter&, int count) {
    events.push_back("complete " + std::to_string(count));
  };
  const Changes changes({{"PrefsList", "new prefs"}, {"Icon", "icon"}, {"PagePasswords", ""}});
  ASSERT_EQ(writer.UpdateEntries(changes.Entries(), {"def.avi"}), 3);
  // Existing entries are handled first, in archive order: PrefsList is replaced at index 0, then
  // def.avi is deleted, and the untouched LinksList fires nothing. The info event then counts the
  // 2 new entries, not all 3 written. PagePasswords is empty and so never reports 100%.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "update 0 0", "start PrefsList", "100%", "end PrefsList 9",
                        "delete def.avi", "info 2", "start Icon", "100%", "end Icon 4",
                        "start PagePasswords", "end PagePasswords 0", "complete 3"}));
}

TEST_F(ZipUpdateEntriesTest, TheDeleteEventMayKeepADroppedEntry) {
  WriteArchive("p.qvx", {{"def.avi", "avi"}, {"PrefsList", "old"}});
  TZipWriter writer;
  writer.SetZipName(PathOf("p.qvx"));
  // Setting skip refuses the deletion, so def.avi stays in first place while PrefsList is still
  // replaced; the result is 1.
  writer.OnDeleteEntry = [](TZipWriter&, const std::string&, bool& skip) { skip = true; };
  const Changes changes(std::vector<NamedData>{{"PrefsList", "new"}});
  ASSERT_EQ(writer.UpdateEntries(changes.Entries(), {"def.avi"}), 1);
  EXPECT_EQ(Contents(PathOf("p.qvx")),
            (std::vector<NamedData>{{"def.avi", "avi"}, {"PrefsList", "new"}}));
}

TEST_F(ZipUpdateEntriesTest, NothingToWriteOrDropTouchesNothing) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "p"}});
  const auto before = ReadFileBytes(path);
  TZipWriter writer;
  writer.SetZipName(path);
  MemoryStream stream(std::string_view("x"));
  // An entry with a blank name and one without a stream are both passed over, which leaves the run
  // with no work. The archive must then keep its exact bytes.
  const std::vector<TZipWriter::MemoryEntry> blank = {{"  ", &stream}, {"Icon", nullptr}};
  EXPECT_EQ(writer.UpdateEntries(blank), 0);
  EXPECT_EQ(ReadFileBytes(path), before);
  writer.SetZipName(PathOf("none.qvx"));
  EXPECT_EQ(writer.UpdateEntries({}), 0);
  // An empty run on a name that does not exist must not create an archive there.
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
}

TEST_F(ZipUpdateEntriesTest, AFailureAnywhereInTheRunLeavesTheOldArchive) {
  struct Case {
    const char* what;
    std::function<void(TZipWriter&)> arm;
  };
  // The cases fail at different depths. By the time LinksList starts, PrefsList and PagePasswords
  // have been written; the stop comes after the replacement and the drop but before new entries;
  // the throwing handler fires as PrefsList ends.
  const Case cases[] = {
      {"cancelled while the last entry is written",
       [](TZipWriter& writer) {
         writer.OnStartZip = [](TZipWriter& sender, const std::string& name, TZipHeaderInfo&,
                                bool&) {
           if (name == "LinksList") sender.RequestCancel();
         };
       }},
      {"stopped before the new entries",
       [](TZipWriter& writer) {
         writer.OnStartZipInfo = [](TZipWriter&, int, int64_t, const TEndCentral&, bool& stop) {
           stop = true;
         };
       }},
      {"an event handler that throws after the first entry",
       [](TZipWriter& writer) {
         writer.OnEndZip = [](TZipWriter&, const std::string&, int64_t, int64_t, int64_t) {
           throw std::runtime_error("handler failed");
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        WriteArchive("p.qvx", {{"PrefsList", "old"}, {"def.avi", "avi"}, {"Icon", "icon"}});
    const auto before = ReadFileBytes(path);
    TZipWriter writer;
    writer.SetZipName(path);
    c.arm(writer);
    const Changes changes({{"PrefsList", "new"},
                           {"PagePasswords", "pw"},
                           {"LinksList", std::string(100 * 1024, 'l')}});
    // Any exception will do, since a cancel, a stop and a handler's own error need not share a
    // type.
    EXPECT_ANY_THROW(writer.UpdateEntries(changes.Entries(), {"def.avi"}));
    EXPECT_EQ(ReadFileBytes(path), before);
    // The directory listing also shows that no temporary file is left after the failure.
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
  }
}

TEST_F(ZipUpdateEntriesTest, NoRoomForTheLastEntryLeavesTheOldArchive) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "old"}, {"def.avi", "avi"}});
  const auto before = ReadFileBytes(path);
  TZipWriter writer;
  // Level 0 stores data without compression. A run of 300 KB of one letter would otherwise shrink
  // far below the 64 KB limit and the write would succeed.
  writer.PackLevel = 0;
  writer.SetZipName(path);
  const Changes changes({{"PrefsList", "new"}, {"Icon", std::string(300 * 1024, 'i')}});
  {
    // The inner block ends the limit's lifetime before the files are checked. PrefsList fits under
    // the limit, so it is Icon that runs out of room, after the replacement is already done.
    testing::FileSizeLimit limit(64 * 1024);
    EXPECT_THROW(writer.UpdateEntries(changes.Entries(), {"def.avi"}), ENotEnoughRoom);
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
}

}  // namespace
}  // namespace quorvex
