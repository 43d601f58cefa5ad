#pragma once

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "project/preference_values.h"
#include "ui/widgets/avi_player.h"
#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// The preferences page: sixteen flag boxes and the day count that stand for
// the project's preference keys, the icon and animation with their choosers,
// the buttons to the installer, link and password pages, and OK, Save As
// Default and Cancel. The page only shows values and enables controls; the
// main window's handlers do what its buttons say.
class PrefsPage final : public QWidget {
  Q_OBJECT

 public:
  PrefsPage(BalloonHint& hints, QWidget* parent);

  // Sets the boxes and Days to `values`, leaving the dependent controls as
  // they are.
  void SetValues(const PreferenceValues& values);
  // What the boxes and Days show now.
  PreferenceValues Values() const;
  // Why OK cannot take the page's values, or none: a site that expires needs
  // from 1 to kMaxDays days.
  std::optional<std::string> DaysProblem() const;
  // Enables each box's dependent controls exactly while it is checked; a
  // click on a box applies its own row at once.
  void ApplyDependentRules();

  // Shows `icon` in the Icon picture.
  void ShowIcon(const QImage& icon);
  // The built-in default icon (BakImg).
  const QImage& DefaultIcon() const { return default_icon_; }

  // A control by its object name, for the handlers the main window connects.
  QPushButton& Button(const char* name) const;
  QCheckBox& Box(const char* name) const;
  // Animate1.
  AviPlayer& Preview() { return *preview_; }

 private:
  void AddBoxes(BalloonHint& hints);
  void AddDays(BalloonHint& hints);
  // Applies the row of the box named `box`.
  void ApplyRule(const char* box);

  std::map<std::string, QCheckBox*> boxes_;
  QLabel* days_lbl_ = nullptr;
  QSpinBox* days_ = nullptr;
  QLabel* icon_ = nullptr;
  QImage default_icon_;
  AviPlayer* preview_ = nullptr;
};

}  // namespace quorvex::ui
