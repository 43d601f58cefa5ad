#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "project/project_port.h"

namespace quorvex {

// The project operations' port for quorvexc, which asks nothing: its
// commands open a project, change it and save it, so the unsaved-changes
// question never comes up. Were a question asked all the same, it is
// cancelled; file choosers choose nothing. The window steps do nothing.
class CliProjectPort final : public ProjectPort {
 public:
  MessageAnswer Ask(MessageKind, std::string_view, std::string_view, MessageButtons) override {
    return MessageAnswer::kCancel;
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions&) override {
    return std::nullopt;
  }
};

}  // namespace quorvex
