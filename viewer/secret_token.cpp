/*
 * Turns random bytes into hex text and compares two texts without stopping at the first mismatch.
 */
#include "viewer/secret_token.h"

#include <array>
#include <cstdint>

#include "platform/file_system.h"

namespace quorvex::viewer {

std::string NewSecretToken() {
  std::array<uint8_t, 32> bytes{};
  FillRandom(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t byte : bytes) {
    // High half first: byte 0x3A gives "3a".
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0F];
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Gathers the differing bits; volatile keeps the compiler from ending the loop early.
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference = difference | static_cast<uint8_t>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace quorvex::viewer
