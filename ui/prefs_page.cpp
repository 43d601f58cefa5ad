/*
 * Builds the preferences page from constant tables and carries a PreferenceValues to and from its
 * widgets. Each row of kBoxes ties a check box to one member, and SetValues and Values walk that
 * same table, so a flag added there is both shown and read back. A second table names the controls
 * that a box enables, and ApplyRule finds them by object name. The constructor therefore creates
 * and names the widgets before it disables any or sets the tab order. Code that loads values calls
 * SetValues first and ApplyDependentRules after it.
 */
#include "ui/prefs_page.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/web_prefs.h"
#include "ui/sheet.h"

namespace quorvex::ui {
namespace {

// The flag boxes: name, place, caption, hint and the value each stands for.
struct BoxRow {
  // The widget's object name and also its key in boxes_, so it must be unique: a second row with
  // the same name would take over the first one's entry.
  const char* name;
  QRect place;
  const char* caption;
  const char* hint;
  // The row makes the link, not the name: the box "HomePage" stands for AllowHome, and
  // "SeperateData" for WebSeperateData.
  bool PreferenceValues::*value;
};

// An "&" in a caption marks the letter after it as the keyboard mnemonic, so "Pro&vide Timeout"
// takes the V.
constexpr BoxRow kBoxes[] = {
    {"InstallFile",
     {18, 7, 132, 17},
     "Create Installation &File",
     "Create a single executable that will\r\ninstall your project on the target "
     "machine\r\nwith ease, including shortcuts etc",
     &PreferenceValues::InstallFile},
    {"SeperateData",
     {18, 27, 138, 17},
     "&Use Seperate Data File",
     "Create seperate executable\r\nand data file (allows easier\r\nupdates, just supply new "
     "data file)",
     &PreferenceValues::WebSeperateData},
    {"Overwrite",
     {221, 7, 147, 17},
     "Overwrite Without &Asking",
     "Overwrite compiled project if\r\nexists (no confirmation required)",
     &PreferenceValues::Overwrite},
    {"TimeOut",
     {221, 27, 107, 17},
     "Pro&vide Timeout",
     "Provide a timeout of the site\r\nencouraging updates etc",
     &PreferenceValues::TimeOut},
    {"CustomAVI",
     {18, 70, 109, 17},
     "Use Cus&tom AVI",
     "Use a custom 60x39\r\nAVI file for top right\r\ncorner of the browser",
     &PreferenceValues::CustomAVI},
    {"CustomIcon",
     {18, 110, 109, 17},
     "Use Custom &Icon",
     "Use a custom 32x32\r\n16 colour icon for\r\nyour compiled project",
     &PreferenceValues::CustomIcon},
    {"AllowFind",
     {18, 152, 81, 17},
     "&Allow Find",
     "Allow 'find on this page'",
     &PreferenceValues::AllowFind},
    {"AllowSearch",
     {18, 171, 91, 17},
     "Allow &Search",
     "Allow user to search the web",
     &PreferenceValues::AllowSearch},
    {"AllowPrint",
     {18, 190, 77, 17},
     "Allow &Print",
     "Allow printing of the currently\r\ndisplayed page",
     &PreferenceValues::AllowPrint},
    {"HomePage",
     {147, 152, 118, 17},
     "Allow &Home Page",
     "Allow home page button\r\nto be displayed",
     &PreferenceValues::AllowHome},
    {"AllowMenu",
     {147, 171, 118, 17},
     "Allow Popup &Menu",
     "Allow popup context menu to be used\r\n(NOTE: this will allow saving of source etc.)",
     &PreferenceValues::AllowMenu},
    {"Maximize",
     {147, 190, 123, 17},
     "Ma&ximize On Startup",
     "Maximize the browser\r\nwindow on startup",
     &PreferenceValues::Maximize},
    {"AllowMail",
     {302, 152, 76, 17},
     "Allo&w Mail",
     "Allow user to check\r\nand send e-mail",
     &PreferenceValues::AllowMail},
    {"AllowSource",
     {302, 171, 90, 17},
     "Allow Sou&rce",
     "Allow viewing (and therefore\r\nsaving) of the pages source code",
     &PreferenceValues::AllowSource},
    {"AllowFavorites",
     {302, 190, 98, 17},
     "Allow Favorit&es",
     "Allow access to users favorite sites",
     &PreferenceValues::AllowFavorites},
    {"ProvideLinks",
     {18, 211, 123, 17},
     "Provide &Link Buttons",
     "Provide buttons with direct links",
     &PreferenceValues::ProvideLinks},
};

// The push buttons.
constexpr ButtonRow kButtons[] = {
    {"SetupPrefsBtn",
     {154, 4, 69, 23},
     "Install Prefs",
     "Set the preferences\r\nfor the Installer",
     false},
    {"FetchAVIFile", {141, 67, 70, 23}, "Fetch AVI", "Select AVI file\r\nfor browser", false},
    {"ClearAVIFile",
     {211, 67, 70, 23},
     "Clear AVI",
     "Clear custom AVI file\r\nand use default",
     false},
    {"IconBtn",
     {140, 108, 70, 23},
     "Fetch Ico&n",
     "Load the icon for\r\nthe compiled project",
     false},
    {"ClearBtn",
     {210, 108, 70, 23},
     "Clear Icon",
     "Clear the stored icon\r\nfrom the project",
     false},
    {"LinkBtn",
     {150, 208, 69, 25},
     "Set &Buttons",
     "Set the captions and URL's\r\nfor the link buttons",
     false},
    {"SetPasswords",
     {306, 208, 94, 25},
     "Set Passwords",
     "Provide passwords for the whole site\r\nand/or some of the pages",
     false},
    {"OKBtn",
     {7, 245, 68, 30},
     "&OK",
     "Accept changes made to ALL\r\npreferences (including installer etc)",
     true},
    {"DefaultBtn",
     {157, 245, 96, 30},
     "Save As &Default",
     "Save current preferences as default",
     true},
    {"CancelBtn",
     {334, 245, 68, 30},
     "&Cancel",
     "Ignore changes made to ALL\r\npreferences (including installer etc)",
     true},
};

// Each box that governs other controls, and the controls it enables while
// it is checked.
struct DependentRow {
  // Must be a name from kBoxes, because AddBoxes and ApplyRule look it up with at(), which throws
  // for an unknown key.
  const char* box;
  // Object names of children of the page. ApplyRule uses what findChild returns without a test, so
  // each must name a widget that exists by the time the rule runs.
  std::vector<const char*> controls;
};

// The rows hold vectors, so they cannot be a constexpr table like the others; the static is built
// on the first call and then shared.
const std::vector<DependentRow>& DependentRows() {
  static const std::vector<DependentRow> rows = {
      {"InstallFile", {"SetupPrefsBtn"}},
      {"TimeOut", {"DaysLbl", "Days"}},
      {"CustomAVI", {"FetchAVIFile", "ClearAVIFile"}},
      {"CustomIcon", {"IconBtn", "ClearBtn"}},
      {"ProvideLinks", {"LinkBtn"}},
  };
  return rows;
}

// The frames that divide the page, and those around the animation and the
// icon.
constexpr QRect kFrames[] = {
    {2, 0, 406, 146}, {5, 53, 400, 90}, {2, 149, 406, 89}, {315, 56, 68, 45}, {330, 102, 38, 38},
};

}  // namespace

PrefsPage::PrefsPage(BalloonHint& hints, QWidget* parent)
    : QWidget(parent), default_icon_(":/art/default-icon.png") {
  setObjectName("PrefsSheet");
  UseWallpaper(*this);
  for (const QRect& place : kFrames) AddFrame(*this, place);
  AddBoxes(hints);
  AddDays(hints);
  AddButtons(*this, kButtons, hints);

  preview_ = new AviPlayer(this);
  preview_->setObjectName("Animate1");
  preview_->setGeometry(319, 59, 60, 39);
  hints.Attach(preview_, "The AVI that will be\r\ndisplayed by your browser");

  icon_ = new QLabel(this);
  icon_->setObjectName("Icon");
  icon_->setGeometry(333, 105, 32, 32);
  hints.Attach(icon_, "The icon that will be\r\nused by your compiled project");
  ShowIcon(default_icon_);

  // As designed until a project's preferences are opened.
  PreferenceValues designed;
  // The assignments chain from the right, so all nine flags become true; members not named here
  // keep the defaults that PreferenceValues gives them.
  designed.AllowFind = designed.AllowSearch = designed.AllowPrint = designed.AllowHome =
      designed.AllowMenu = designed.Maximize = designed.AllowMail = designed.AllowSource =
          designed.AllowFavorites = true;
  SetValues(designed);
  // These buttons are disabled directly, not through ApplyDependentRules, so Days and its label
  // stay as they were created until that method first runs.
  for (const char* name :
       {"FetchAVIFile", "ClearAVIFile", "IconBtn", "ClearBtn", "LinkBtn", "SetupPrefsBtn"}) {
    Button(name).setEnabled(false);
  }
  // The order the keyboard focus moves in. Days follows its box, so that
  // the keyboard reaches every field the mouse does.
  SetTabOrder(*this,
              {"AllowFind",      "InstallFile", "SeperateData",  "Overwrite",    "TimeOut",
               "Days",           "CustomIcon",  "IconBtn",       "ClearBtn",     "HomePage",
               "AllowSearch",    "AllowPrint",  "AllowMail",     "AllowSource",  "AllowMenu",
               "AllowFavorites", "Maximize",    "ProvideLinks",  "OKBtn",        "DefaultBtn",
               "CancelBtn",      "LinkBtn",     "SetupPrefsBtn", "SetPasswords", "CustomAVI",
               "FetchAVIFile",   "ClearAVIFile"});
}

// Fills boxes_ completely before the second loop connects anything, since that loop fetches its
// boxes from the map.
void PrefsPage::AddBoxes(BalloonHint& hints) {
  for (const BoxRow& row : kBoxes) {
    auto* box = new QCheckBox(row.caption, this);
    box->setObjectName(row.name);
    box->setGeometry(row.place);
    FitCaption(*box);
    hints.Attach(box, row.hint);
    // The page owns the box as its Qt parent; the map only keeps a pointer for lookup by name.
    boxes_[row.name] = box;
  }
  // A click applies the box's own row; setting the boxes does not.
  for (const DependentRow& row : DependentRows()) {
    // QCheckBox emits clicked for the user's action but not for setChecked, which is why SetValues
    // triggers no rule. Capturing the bare pointer is enough, because the names are string
    // literals and live as long as the program.
    connect(boxes_.at(row.box), &QCheckBox::clicked, this,
            [this, box = row.box] { ApplyRule(box); });
  }
}

// The wide range has to be in place before a value arrives. A QSpinBox starts with 0 to 99, so a
// stored 365 would be shown as 99, and Values would then hand back 99.
void PrefsPage::AddDays(BalloonHint& hints) {
  days_ = new QSpinBox(this);
  days_->setObjectName("Days");
  days_->setGeometry(360, 28, 43, 21);
  // Any number a project holds is shown as it is, never made to fit; OK
  // refuses one outside 1 to kMaxDays (DaysProblem).
  days_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  hints.Attach(days_, "Number of days\r\nbefore timout");
  days_lbl_ = new QLabel("(Da&ys)", this);
  days_lbl_->setObjectName("DaysLbl");
  days_lbl_->setGeometry(326, 29, 31, 14);
  FitCaption(*days_lbl_, days_lbl_->text(), days_lbl_->width());
  // A label cannot take the focus itself; with the buddy set, its mnemonic Y moves to the spin
  // box.
  days_lbl_->setBuddy(days_);
}

void PrefsPage::SetValues(const PreferenceValues& values) {
  // Member access binds tighter than ".*", so this reads as values.*(row.value): the member that
  // the row points to.
  for (const BoxRow& row : kBoxes) boxes_.at(row.name)->setChecked(values.*row.value);
  days_->setValue(values.Days);
}

// Takes the widgets as they stand, without checking them; DaysProblem is the separate test. Days
// is returned even while TimeOut is off, so switching the box off does not lose the number.
PreferenceValues PrefsPage::Values() const {
  PreferenceValues values;
  for (const BoxRow& row : kBoxes) values.*row.value = boxes_.at(row.name)->isChecked();
  values.Days = days_->value();
  return values;
}

std::optional<std::string> PrefsPage::DaysProblem() const {
  const int days = days_->value();
  // The count matters only while TimeOut is checked, and both ends are allowed. With the box on, 0
  // is refused and 1 and kMaxDays pass; with it off, even a negative number passes.
  if (!boxes_.at("TimeOut")->isChecked() || (days >= 1 && days <= kMaxDays)) return std::nullopt;
  return "The site cannot expire after " + std::to_string(days) +
         " days: give a whole number of days from 1 to " + std::to_string(kMaxDays) + ".";
}

// Needed after SetValues, whose setChecked calls do not reach the clicked handlers.
void PrefsPage::ApplyDependentRules() {
  for (const DependentRow& row : DependentRows()) ApplyRule(row.box);
}

void PrefsPage::ApplyRule(const char* box) {
  for (const DependentRow& row : DependentRows()) {
    // Compares the characters, not the pointers, since equal literals need not share an address. A
    // box without a row matches nothing and changes nothing.
    if (std::string_view(row.box) != box) continue;
    for (const char* control : row.controls) {
      // Works in both directions: unchecking TimeOut disables DaysLbl and Days, and checking it
      // enables them again. Their contents are not touched.
      findChild<QWidget*>(control)->setEnabled(boxes_.at(box)->isChecked());
    }
  }
}

// Fits the picture into 32×32 without distorting it, so one of 64×32 is shown at 32×16. Only the
// label changes; the image passed in and default_icon_ stay as they are.
void PrefsPage::ShowIcon(const QImage& icon) {
  icon_->setPixmap(
      QPixmap::fromImage(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QPushButton& PrefsPage::Button(const char* name) const { return FindButton(*this, name); }

QCheckBox& PrefsPage::Box(const char* name) const {
  // Uses find because operator[] would insert a null box for an unknown name and cannot be called
  // in a const method. A wrong name is a mistake in the calling code, hence logic_error.
  const auto found = boxes_.find(name);
  if (found == boxes_.end()) throw std::logic_error(std::string("no check box ") + name);
  return *found->second;
}

}  // namespace quorvex::ui
