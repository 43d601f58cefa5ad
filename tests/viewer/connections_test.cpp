// Which connection a full house lets go of, and when accepting may go on.
#include "viewer/connections.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvex::viewer {
namespace {

using Phase = Connections::Phase;

class FakeConnection : public Connection {
 public:
  void Drop() override { ++drops; }
  int drops = 0;
};

// Connections with room for `limit` and `closing` more while they close,
// over fakes that note being let go of.
class ConnectionsTest : public ::testing::Test {
 protected:
  void Open(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      fakes_.push_back(std::make_shared<FakeConnection>());
      ASSERT_TRUE(connections_.Add(fakes_.back()));
    }
  }
  // The fakes let go of, by index.
  std::vector<size_t> Dropped() const {
    std::vector<size_t> dropped;
    for (size_t i = 0; i < fakes_.size(); ++i) {
      if (fakes_[i]->drops != 0) dropped.push_back(i);
    }
    return dropped;
  }

  static constexpr size_t kLimit = 3;
  Connections connections_{kLimit, 2};
  std::vector<std::shared_ptr<FakeConnection>> fakes_;
};

TEST_F(ConnectionsTest, FullHouseLetsGoOfTheLeastUseful) {
  struct Step {
    size_t connection;
    Phase phase;
    bool trusted = false;  // a trusted reply came before this step
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;  // in the order they happen, on connections 0 to 2
    std::vector<size_t> dropped;
  };
  const Case cases[] = {
      {"all new: the oldest", {}, {0}},
      {"idle never trusted before new",
       {{0, Phase::kBusy}, {0, Phase::kIdle}, {2, Phase::kBusy}, {2, Phase::kIdle}},
       {0}},
      {"of idle ones never trusted, the one idle longest",
       {{2, Phase::kBusy}, {2, Phase::kIdle}, {0, Phase::kBusy}, {0, Phase::kIdle}},
       {2}},
      {"new before trusted idle",
       {{0, Phase::kBusy, true}, {0, Phase::kIdle}, {1, Phase::kBusy}},
       {2}},
      {"trusted idle when nothing else, the one idle longest",
       {{1, Phase::kBusy, true},
        {1, Phase::kIdle},
        {0, Phase::kBusy, true},
        {0, Phase::kIdle},
        {2, Phase::kBusy}},
       {1}},
      {"trusted once stays trusted",
       {{0, Phase::kBusy, true},
        {0, Phase::kIdle},
        {0, Phase::kBusy},
        {0, Phase::kIdle},
        {1, Phase::kBusy},
        {1, Phase::kIdle},
        {2, Phase::kBusy}},
       {1}},
      {"busy with a trusted reply: never", {{0, Phase::kBusy, true}, {1, Phase::kBusy}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes_.clear();
    Connections connections(kLimit, 2);
    for (size_t i = 0; i < kLimit; ++i) {
      fakes_.push_back(std::make_shared<FakeConnection>());
      ASSERT_TRUE(connections.Add(fakes_.back()));
    }
    for (const Step& step : c.steps) {
      if (step.trusted) connections.Trust(fakes_[step.connection].get());
      connections.Set(fakes_[step.connection].get(), step.phase);
    }
    EXPECT_EQ(Dropped(), std::vector<size_t>{});
    fakes_.push_back(std::make_shared<FakeConnection>());
    EXPECT_TRUE(connections.Add(fakes_.back()));
    EXPECT_EQ(Dropped(), c.dropped);
  }
}

TEST_F(ConnectionsTest, AllBusyRefusesTheNewOne) {
  Open(kLimit);
  for (const auto& fake : fakes_) connections_.Set(fake.get(), Phase::kBusy);
  const auto refused = std::make_shared<FakeConnection>();
  EXPECT_FALSE(connections_.Add(refused));
  connections_.Remove(refused.get());  // as its end does: harmless
  EXPECT_EQ(Dropped(), std::vector<size_t>{});
  connections_.DropOne();
  EXPECT_EQ(Dropped(), std::vector<size_t>{});
  // One done and idle again: room for one more.
  connections_.Set(fakes_[1].get(), Phase::kIdle);
  EXPECT_TRUE(connections_.Add(std::make_shared<FakeConnection>()));
  EXPECT_EQ(Dropped(), std::vector<size_t>{1});
}

TEST_F(ConnectionsTest, ALetGoConnectionIsLetGoOfOnce) {
  Open(kLimit);
  connections_.DropOne();
  EXPECT_EQ(Dropped(), std::vector<size_t>{0});
  // It still counts until it has closed, but never again as a candidate,
  // whatever it reports meanwhile.
  connections_.Set(fakes_[0].get(), Phase::kIdle);
  Open(1);
  Open(1);
  EXPECT_EQ(Dropped(), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(fakes_[0]->drops, 1);
}

TEST_F(ConnectionsTest, AcceptingWaitsOnlyUntilALetGoConnectionHasClosed) {
  int resumed = 0;
  const auto resume = [&] { ++resumed; };
  Open(kLimit);
  EXPECT_FALSE(connections_.WaitForRoom(resume));
  Open(2);  // two let go of, still closing: the allowance is used up
  EXPECT_EQ(Dropped(), (std::vector<size_t>{0, 1}));
  EXPECT_TRUE(connections_.WaitForRoom(resume));
  EXPECT_EQ(resumed, 0);
  connections_.Remove(fakes_[0].get());
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(connections_.WaitForRoom(resume));
  connections_.Remove(fakes_[1].get());
  EXPECT_EQ(resumed, 1);  // called once
}

}  // namespace
}  // namespace quorvex::viewer
