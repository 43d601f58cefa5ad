#include "cli/zip_invocation.h"

#include "cli/password_file.h"

namespace quorvex {

std::string ZipInvocation::OperandsFrom(size_t first) const {
  std::string text;
  for (size_t i = first; i < arguments.Operands().size(); ++i) {
    text += (i == first ? "" : " ") + arguments.Operands()[i];
  }
  return text;
}

void ZipInvocation::PrepareReader(TZipReader& reader) const {
  reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  reader.SetZipName(Archive());
  if (const auto path = arguments.Value("password-file")) reader.Password = ReadPasswordFile(*path);
}

}  // namespace quorvex
