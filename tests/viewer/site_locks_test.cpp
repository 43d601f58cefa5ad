// Unlocking a compiled site's whole-site password and its page passwords, and
// the keys kept for what was opened.
#include "viewer/site_locks.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/viewer/viewer_test_site.h"
#include "viewer/name_lookup.h"

namespace quorvex::viewer {
namespace {

class SiteLocksTest : public testing::ViewerSiteTest {
 protected:
  void Open(EntryCipher cipher) {
    testing::TestSite site = Site();
    site.site_password = kSitePassword;
    site.cipher = cipher;
    site_.emplace(Build(site));
    locks_.emplace(*site_, std::chrono::steady_clock::now);
  }
  const SiteEntry& Entry(const char* name) const { return *site_->Find(NameKey(name)); }

  std::optional<SiteArchive> site_;
  std::optional<SiteLocks> locks_;
};

TEST_F(SiteLocksTest, KeysAreMadeOncePerEntryWhileItsLockIsOpen) {
  for (const EntryCipher cipher : {EntryCipher::kAes256, EntryCipher::kTraditional}) {
    Open(cipher);
    const SiteEntry& index = Entry("index.html");
    const SiteEntry& page = Entry("sub/Secret.html");
    EXPECT_EQ(index.Aes(), cipher == EntryCipher::kAes256);
    EXPECT_EQ(locks_->KeyFor(index), nullptr);

    EXPECT_EQ(locks_->UnlockSite("open sesame").outcome, SiteLocks::Outcome::kWrongPassword);
    EXPECT_EQ(locks_->UnlockSite(kSitePassword).outcome, SiteLocks::Outcome::kOpened);
    const std::shared_ptr<const EntryKey> key = locks_->KeyFor(index);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->FitsHeader(index));
    // Kept: the next request gets the same key, not a new derivation.
    EXPECT_EQ(locks_->KeyFor(index), key);
    EXPECT_EQ(CheckKey(index, *key), PasswordCheck::kOpens);
    // Each entry has its own key (its own salt).
    EXPECT_NE(locks_->KeyFor(Entry("about.html")), key);

    // The site's password opens no protected page.
    EXPECT_EQ(locks_->KeyFor(page), nullptr);
    EXPECT_EQ(locks_->UnlockPage(page, kSitePassword).outcome, SiteLocks::Outcome::kWrongPassword);
    EXPECT_EQ(locks_->UnlockPage(page, "open sesame").outcome, SiteLocks::Outcome::kOpened);
    const std::shared_ptr<const EntryKey> page_key = locks_->KeyFor(page);
    ASSERT_NE(page_key, nullptr);
    EXPECT_EQ(locks_->KeyFor(page), page_key);
    EXPECT_EQ(UnlockedBytes(page, *page_key), kSecret);
  }
}

}  // namespace
}  // namespace quorvex::viewer
