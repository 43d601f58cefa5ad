#pragma once

#include "archive/signatures.h"

namespace quorvex {

// Installs a signature set for its lifetime and puts the one in force before
// back afterwards.
class ScopedSignatures {
 public:
  explicit ScopedSignatures(const SignatureSet& set) : previous_(ArchiveSignatures()) {
    SetArchiveSignatures(set);
  }
  ScopedSignatures(const ScopedSignatures&) = delete;
  ScopedSignatures& operator=(const ScopedSignatures&) = delete;
  ~ScopedSignatures() { SetArchiveSignatures(previous_); }

 private:
  SignatureSet previous_;
};

}  // namespace quorvex
