// Unlocking a compiled site's whole-site password and its page passwords, and
// the keys kept for what was opened.
#include "viewer/site_locks.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/viewer/viewer_test_site.h"
#include "viewer/name_lookup.h"

namespace quorvex::viewer {
namespace {

const AttemptLimiter::Session kSession = "window";

class SiteLocksTest : public testing::ViewerSiteTest {
 protected:
  void Open(EntryCipher cipher) {
    testing::TestSite site = Site();
    site.site_password = kSitePassword;
    site.cipher = cipher;
    site_.emplace(Build(site));
    locks_.emplace(*site_, [this] { return now_; });
  }
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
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

    EXPECT_EQ(locks_->UnlockSite("open sesame", kSession).outcome, SiteLocks::Outcome::kWrongPassword);
    EXPECT_EQ(locks_->UnlockSite(kSitePassword, kSession).outcome, SiteLocks::Outcome::kOpened);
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
    EXPECT_EQ(locks_->UnlockPage(page, kSitePassword, kSession).outcome, SiteLocks::Outcome::kWrongPassword);
    EXPECT_EQ(locks_->UnlockPage(page, "open sesame", kSession).outcome, SiteLocks::Outcome::kOpened);
    const std::shared_ptr<const EntryKey> page_key = locks_->KeyFor(page);
    ASSERT_NE(page_key, nullptr);
    EXPECT_EQ(locks_->KeyFor(page), page_key);
    EXPECT_EQ(UnlockedBytes(page, *page_key), kSecret);
  }
}

TEST_F(SiteLocksTest, WrongGuessesDelayOnlyTheSessionThatMadeThem) {
  Open(EntryCipher::kAes256);
  const SiteEntry& page = Entry("sub/Secret.html");
  const AttemptLimiter::Session guesser = "another window";
  // The guesser runs into waits of its own...
  std::chrono::seconds guessers_wait{0};
  for (int guess = 0; guess < 12; ++guess) {
    const SiteLocks::Attempt attempt =
        locks_->UnlockPage(page, "guess " + std::to_string(guess), guesser);
    if (attempt.outcome == SiteLocks::Outcome::kTooSoon) guessers_wait = attempt.wait;
    now_ += std::chrono::milliseconds(100);
  }
  EXPECT_GT(guessers_wait.count(), 0);
  // ...which do not hold up the window's wrong and right password.
  EXPECT_EQ(locks_->UnlockPage(page, "a slip", kSession).outcome,
            SiteLocks::Outcome::kWrongPassword);
  EXPECT_EQ(locks_->UnlockPage(page, "open sesame", kSession).outcome, SiteLocks::Outcome::kOpened);
  // The guesser's right password waits for its own wait; then it counts.
  Open(EntryCipher::kAes256);
  const SiteEntry& again = Entry("sub/Secret.html");
  for (int guess = 0; guess < 6; ++guess) locks_->UnlockPage(again, "guess", guesser);
  const SiteLocks::Attempt early = locks_->UnlockPage(again, "open sesame", guesser);
  ASSERT_EQ(early.outcome, SiteLocks::Outcome::kTooSoon);
  now_ += early.wait;
  EXPECT_EQ(locks_->UnlockPage(again, "open sesame", guesser).outcome,
            SiteLocks::Outcome::kOpened);
}

}  // namespace
}  // namespace quorvex::viewer
