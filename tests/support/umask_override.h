#pragma once

#include <sys/stat.h>

namespace quorvex::testing {

// Sets the process's umask and puts the old one back when it goes.
class UmaskOverride {
 public:
  explicit UmaskOverride(mode_t mask) : old_(umask(mask)) {}
  UmaskOverride(const UmaskOverride&) = delete;
  UmaskOverride& operator=(const UmaskOverride&) = delete;
  ~UmaskOverride() { umask(old_); }

 private:
  mode_t old_;
};

}  // namespace quorvex::testing
