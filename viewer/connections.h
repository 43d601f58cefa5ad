#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorvex::viewer {

// An open connection as the server's table of connections sees it.
class Connection {
 public:
  virtual ~Connection() = default;
  // Closes the connection; callable from any thread. The connection removes
  // itself from the table once its socket is closed.
  virtual void Drop() = 0;
};

// The open connections and what each is doing, so that a full house lets go
// of the one that matters least: the one idle longest of those that never
// had a trusted reply, else the oldest that has not sent a whole request yet
// (a browser sends its request at once), else the trusted one idle longest;
// never one busy with a request. Each counts until it has removed itself:
// the sockets held stay within the limit and a small allowance for those
// closing, so that a flood never takes the descriptors the viewer needs for
// its files. Thread-safe.
class Connections {
 public:
  enum class Phase {
    kNew,   // no whole request yet
    kIdle,  // waiting for the next request
    kBusy,  // a request is being answered
  };

  Connections(size_t limit, size_t closing_allowance);

  // Takes in `connection`, new, letting go of another when `limit`
  // connections are kept already. False when each of them is busy: the
  // caller then closes `connection`.
  [[nodiscard]] bool Add(const std::shared_ptr<Connection>& connection);
  // Forgets `connection`, once its socket is closed; may be called for one
  // not taken in.
  void Remove(const Connection* connection);
  void Set(const Connection* connection, Phase phase);
  // `connection` had a trusted reply: once idle, it is let go of last.
  void Trust(const Connection* connection);
  // Lets go of one connection, if any is not busy.
  void DropOne();
  // True when the sockets held, those let go of but not yet closed included,
  // leave no room for another: `resume` is then called (from the thread
  // that removes one) as soon as there is.
  [[nodiscard]] bool WaitForRoom(std::function<void()> resume);

 private:
  // Where a connection not busy waits to be let go of; the queues in the
  // order they are let go of, oldest first in each.
  enum Queue { kIdleNeverTrusted, kNewOnes, kIdleTrusted, kQueues, kNone = kQueues };
  struct Entry {
    std::weak_ptr<Connection> connection;
    Queue queue = kNone;
    std::list<const Connection*>::iterator place;
    bool trusted = false;
    bool dropped = false;
  };

  void EnqueueLocked(const Connection* connection, Entry& entry, Queue queue);
  void UnqueueLocked(Entry& entry);
  // Marks the connection to let go of; false when every one is busy.
  // `victim` is to be dropped once the lock is released; it is null when
  // the connection is ending already.
  bool LetGoLocked(std::shared_ptr<Connection>& victim);

  const size_t limit_;
  const size_t most_held_;  // `limit_` and the allowance for those closing
  std::mutex mutex_;
  std::unordered_map<const Connection*, Entry> entries_;
  std::array<std::list<const Connection*>, kQueues> queues_;
  size_t kept_ = 0;  // entries not let go of
  std::vector<std::function<void()>> waiting_for_room_;
};

}  // namespace quorvex::viewer
