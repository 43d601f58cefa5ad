/*
 * Tracks connections in a table and queues those that are not busy, so that a victim can be taken
 * from the front of the first queue that has one. `kept_` leaves out entries marked dropped, while
 * `entries_` holds them until Remove: letting go of a connection makes place for Add at once, but
 * room for WaitForRoom only when it is removed. One mutex guards all of this state. Drop and the
 * resume calls run after it is released, so they can call back into this class without a deadlock.
 */
#include "viewer/connections.h"

#include <iterator>
#include <utility>

namespace quorvex::viewer {

Connections::Connections(size_t limit, size_t closing_allowance)
    : limit_(limit), most_held_(limit + closing_allowance) {}

bool Connections::Add(const std::shared_ptr<Connection>& connection) {
  std::shared_ptr<Connection> victim;
  {
    const std::lock_guard lock(mutex_);
    if (kept_ >= limit_ && !LetGoLocked(victim)) return false;
    Entry& entry = entries_[connection.get()];
    entry.connection = connection;
    EnqueueLocked(connection.get(), entry, kNewOnes);
    ++kept_;
  }
  if (victim) victim->Drop();
  return true;
}

void Connections::Remove(const Connection* connection) {
  std::vector<std::function<void()>> resume;
  {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(connection);
    if (found == entries_.end()) return;
    UnqueueLocked(found->second);
    // LetGoLocked has already taken a dropped entry off the count.
    if (!found->second.dropped) --kept_;
    entries_.erase(found);
    // All waiters are taken even when one place is free, so a resumed caller may find it gone
    // again.
    if (entries_.size() < most_held_) resume.swap(waiting_for_room_);
  }
  for (const std::function<void()>& call : resume) call();
}

void Connections::Set(const Connection* connection, Phase phase) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(connection);
  // Queueing a dropped entry again would let it be chosen twice and lower `kept_` twice.
  if (found == entries_.end() || found->second.dropped) return;
  Entry& entry = found->second;
  UnqueueLocked(entry);
  switch (phase) {
    case Phase::kNew:
      EnqueueLocked(connection, entry, kNewOnes);
      break;
    case Phase::kIdle:
      EnqueueLocked(connection, entry, entry.trusted ? kIdleTrusted : kIdleNeverTrusted);
      break;
    case Phase::kBusy:
      break;
  }
}

void Connections::Trust(const Connection* connection) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(connection);
  // An entry already queued keeps its place; the flag counts at the next Set to kIdle.
  if (found != entries_.end()) found->second.trusted = true;
}

void Connections::DropOne() {
  std::shared_ptr<Connection> victim;
  {
    const std::lock_guard lock(mutex_);
    LetGoLocked(victim);
  }
  if (victim) victim->Drop();
}

bool Connections::WaitForRoom(std::function<void()> resume) {
  const std::lock_guard lock(mutex_);
  if (entries_.size() < most_held_) return false;
  waiting_for_room_.push_back(std::move(resume));
  return true;
}

void Connections::EnqueueLocked(const Connection* connection, Entry& entry, Queue queue) {
  std::list<const Connection*>& list = queues_[queue];
  list.push_back(connection);
  entry.queue = queue;
  // List iterators survive changes to other elements, so UnqueueLocked can erase without a search.
  entry.place = std::prev(list.end());
}

void Connections::UnqueueLocked(Entry& entry) {
  if (entry.queue == kNone) return;
  queues_[entry.queue].erase(entry.place);
  entry.queue = kNone;
}

bool Connections::LetGoLocked(std::shared_ptr<Connection>& victim) {
  for (std::list<const Connection*>& queue : queues_) {
    if (queue.empty()) continue;
    Entry& entry = entries_.at(queue.front());
    UnqueueLocked(entry);
    entry.dropped = true;
    --kept_;
    // Null when the connection is ending already: it goes by itself.
    victim = entry.connection.lock();
    return true;
  }
  return false;
}

}  // namespace quorvex::viewer
