#pragma once

#include <QDialog>
#include <QImage>
#include <QLocale>
#include <QString>
#include <functional>

#include "ui/system_facts.h"

namespace quorvex::ui {

// The about box: the product's icon and logo, the publisher's notice, the
// operating system and the physical memory.
class AboutBox : public QDialog {  // the designed name TAboutBox is its objectName
  Q_OBJECT
 public:
  // Fixed 342x258 client, caption "Quorvex", centred, controls at the designed places with object
  // names Image1, Image2, Copyright, OS, MemoryLabel, PhysMem, OKButton. `icon` (32x32), `logo`
  // (":/art/logo.png" — its white/silver/grey/black colour-table entries are mapped to palette()
  // Light, Button, Dark, ButtonText at creation), `notice` the Copyright label's text,
  // `on_notice_click` called when the notice is clicked (hand cursor). The label before PhysMem
  // reads "Memory Available to " + kernel name + ":" (the system's name replaces "Windows").
  // OKButton "&OK" is default and also closes on Esc.
  AboutBox(const SystemFacts& facts, const QLocale& locale, const QImage& icon, const QImage& logo,
           const QString& notice, std::function<void()> on_notice_click, QWidget* parent = nullptr);
};

// Creates the box, shows it modally, frees it when it closes.
// (uses ReadSystemFacts(), QLocale(), the application's window icon, ":/art/logo.png")
void ShowAboutBox(QWidget* parent, const QString& notice, std::function<void()> on_notice_click);

}  // namespace quorvex::ui
