#include "compiler/compile_date.h"

#include <locale.h>

#include <array>

namespace quorvex {
namespace {

// The user's time locale for the life of one call; the C locale when the
// environment names none that the system has.
class UserTimeLocale {
 public:
  UserTimeLocale() : locale_(newlocale(LC_TIME_MASK, "", nullptr)) {
    if (locale_ == nullptr) locale_ = newlocale(LC_TIME_MASK, "C", nullptr);
  }
  UserTimeLocale(const UserTimeLocale&) = delete;
  UserTimeLocale& operator=(const UserTimeLocale&) = delete;
  ~UserTimeLocale() {
    if (locale_ != nullptr) freelocale(locale_);
  }

  locale_t Get() const { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace

std::string CompileDateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  const UserTimeLocale locale;
  std::array<char, 256> text{};
  const size_t length = locale.Get() == nullptr
                            ? strftime(text.data(), text.size(), "%x %X", &local)
                            : strftime_l(text.data(), text.size(), "%x %X", &local, locale.Get());
  return std::string(text.data(), length);
}

}  // namespace quorvex
