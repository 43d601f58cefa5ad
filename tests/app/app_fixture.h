#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/main_port.h"
#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "archive/zip_writer.h"
#include "media/avi_reader.h"
#include "media/avi_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/temp_dir.h"

namespace quorvex::testing {

// A 24-bit BMP of `width` x `height` pixels of one colour.
inline std::string MakeBmp(int width, int height, uint32_t rgb) {
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  const uint32_t pixels = stride * static_cast<uint32_t>(height);
  std::string bmp(54 + pixels, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(bmp.data());
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutU32(bytes + 2, static_cast<uint32_t>(bmp.size()));
  PutU32(bytes + 10, 54);
  PutU32(bytes + 14, 40);
  PutU32(bytes + 18, static_cast<uint32_t>(width));
  PutU32(bytes + 22, static_cast<uint32_t>(height));
  PutU16(bytes + 26, 1);
  PutU16(bytes + 28, 24);
  PutU32(bytes + 34, pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = bytes + 54 + static_cast<uint32_t>(y) * stride + 3 * x;
      pixel[0] = static_cast<uint8_t>(rgb);
      pixel[1] = static_cast<uint8_t>(rgb >> 8);
      pixel[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
  return bmp;
}

// True when `bytes` hold a BMP whose header agrees with its size.
inline bool IsBmp(const std::string& bytes) {
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return GetU32(data + 2) == bytes.size() && GetU32(data + 14) == 40;
}

// A real two-frame animation that the preview can play.
inline std::string MakeAvi() {
  AviAnimation animation;
  animation.width = 4;
  animation.height = 3;
  animation.microseconds_per_frame = 100000;
  animation.frames = {AviFrame{std::vector<uint32_t>(12, 0x102030)},
                      AviFrame{std::vector<uint32_t>(12, 0xA0B0C0)}};
  const std::vector<uint8_t> bytes = WriteAvi(animation, AviEncoding::kRle8);
  return std::string(bytes.begin(), bytes.end());
}

// The nine entries of a support archive, each with distinct contents.
inline std::vector<std::pair<std::string, std::string>> SupportEntries() {
  return {
      {"Project.bmp", MakeBmp(3, 2, 0xFF0000)},
      {"Prefs.bmp", MakeBmp(2, 2, 0x00FF00)},
      {"Pass.bmp", MakeBmp(1, 2, 0x0000FF)},
      {"AddPass.bmp", MakeBmp(2, 1, 0xFFFF00)},
      {"def.avi", MakeAvi()},
      {"[@@]header",
       "\x7f"
       "ELF viewer stub " +
           std::string(3000, 'v')},
      {"2", "data of entry two"},
      {"[@@]Support", "support data"},
      {"defaultlic", "Default licence text\r\n"},
  };
}

// Writes a support archive with the engine under the support signature set,
// one AddFromStream per entry, and puts the set in force before back.
inline void WriteSupportArchive(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
  const SignatureSet previous = ArchiveSignatures();
  SetArchiveSignatures(SupportSignatures);
  TZipWriter writer;
  writer.PackLevel = 9;
  writer.SetZipName(path);
  for (const auto& [name, data] : entries) {
    MemoryStream stream(data);
    ASSERT_EQ(writer.AddFromStream(&stream, name), 1) << name;
  }
  SetArchiveSignatures(previous);
}

// Answers from a script and records, in order, what the core asked of it.
// Pictures must be real BMPs and the preview's file a real AVI, as the
// window's controls demand.
class RecordingPort : public MainPort {
 public:
  // Everything the core did through the port, one line per call.
  std::vector<std::string> calls;
  std::vector<std::pair<PagePicture, std::string>> pictures;
  std::vector<std::string> messages;  // texts of Ask, in order
  std::vector<std::string> errors;    // texts of ShowError
  std::vector<FileDialogOptions> dialogs;
  std::vector<MessageAnswer> answers;  // answers to Ask, in order
  std::optional<std::string> preview;
  std::optional<std::string> help_file;  // what SetHelpFile was given
  bool compile_disabled = false;
  int screen_ppi = 96;
  WindowPlacement placement;
  std::optional<StoredPlacement> restored;
  // Runs for each Compile; may throw.
  std::function<void()> on_compile;
  // Runs when the preview is released.
  std::function<void()> on_release_preview;

  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override {
    calls.push_back("Ask");
    messages.emplace_back(text);
    last_kind = kind;
    last_caption = caption;
    last_buttons = buttons;
    if (answers.empty()) return MessageAnswer::kOk;
    const MessageAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override {
    calls.push_back("ChooseSaveFile");
    dialogs.push_back(options);
    return std::nullopt;
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override {
    calls.push_back("ChooseOpenFile");
    dialogs.push_back(options);
    return std::nullopt;
  }
  void LoadPagePicture(PagePicture page, const std::string& bmp_bytes) override {
    calls.push_back("LoadPagePicture");
    if (!IsBmp(bmp_bytes)) throw std::runtime_error("Bitmap image is not valid");
    pictures.emplace_back(page, bmp_bytes);
  }
  void PointPreviewAt(const std::string& path) override {
    calls.push_back("PointPreviewAt");
    ReadAviFile(path);
    preview = path;
  }
  void DisableCompile() override {
    calls.push_back("DisableCompile");
    compile_disabled = true;
  }
  void ShowError(std::string_view message) override {
    calls.push_back("ShowError");
    errors.emplace_back(message);
  }
  void SetHelpFile(const std::string& path) override { help_file = path; }
  int ScreenPixelsPerInch() override { return screen_ppi; }
  void RestoreWindowPosition(const StoredPlacement& stored) override {
    calls.push_back("RestoreWindowPosition");
    restored = stored;
  }
  WindowPlacement CurrentPlacement() override { return placement; }
  void AnimateProjectPage() override { calls.push_back("AnimateProjectPage"); }
  void PostDeferredStart() override { calls.push_back("PostDeferredStart"); }
  void Compile() override {
    calls.push_back("Compile");
    if (on_compile) on_compile();
  }
  void PostClose() override { calls.push_back("PostClose"); }
  void ReleasePreview() override {
    calls.push_back("ReleasePreview");
    if (on_release_preview) on_release_preview();
    preview.reset();
  }

  MessageKind last_kind = MessageKind::kInformation;
  std::string last_caption;
  MessageButtons last_buttons = MessageButtons::kOkCancel;
};

}  // namespace quorvex::testing
