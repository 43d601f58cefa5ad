/*
 * Edits the installer's settings on a page whose state lies partly in widgets and partly in
 * members. The mail address, the password and the licence path have no field of their own: three
 * buttons change them, and mail_address_, installer_password_ and licence_path_ hold them
 * meanwhile. Load fills both kinds of state from a SettingsList, and StoreIn checks them and lets
 * Write put everything back. Until then the list is untouched, so edits can be dropped by not
 * calling StoreIn. Load also supplies the working directory that the licence editor needs, so it
 * has to run before that editor is opened.
 */
#include "ui/setup_prefs_page.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <array>

#include "project/password_rules.h"
#include "project/project_files.h"
#include "project/setting_keys.h"
#include "ui/licence_window.h"
#include "ui/sheet.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

// The destinations as projects store them, and what the list shows for each:
// where the installer puts the program on this system
// (installer/install_places.cpp).
struct Destination {
  // Load looks for this spelling and Write stores it, so changing it would make projects that hold
  // the old one fall back to the first row.
  const char* stored;
  // Only displayed, never stored, so it can be reworded freely.
  const char* shown;
};
// The first row doubles as the default: Load falls back to index 0 for an unknown destination, and
// Reset selects it.
constexpr std::array<Destination, 4> kDestinations = {{
    {"Program Files", "Applications (~/.local/opt)"},
    {"Desktop", "Desktop"},
    {"Windows", "Shared data (~/.local/share)"},
    {"Setup Directory", "Beside the installation package"},
}};
// An installation package on Linux is a program: no extension is added.
constexpr const char* kPackageFilter = "Installation Package|*";

// SetupWork's spelling of an installer key.
std::string_view SetupName(std::string_view key) {
  // Load and Write both go through this lookup, so a value is read and written under the same
  // name.
  for (const InstallerKey& installer_key : kInstallerKeys) {
    if (installer_key.prefs_name == key) return installer_key.setup_work_name;
  }
  // A key without a row in the table is used under its own name.
  return key;
}

// The text form in which Write stores a check box; Load reads it back through Flag.
const char* FlagText(const QCheckBox& box) { return box.isChecked() ? "1" : "0"; }

// A label at (left, top) as wide as its text, whose mnemonic moves to `field`.
void AddLabel(QWidget* page, const char* text, QPoint place, QWidget* field) {
  auto* label = new QLabel(text, page);
  label->move(place);
  // The room for the caption runs from the label's left edge to 4 pixels before the field: for
  // "Setup File" that is 120 - 49 - 4 = 67 pixels. The field must therefore have its geometry
  // before this is called.
  FitCaption(*label, text, field->x() - place.x() - 4);
  label->adjustSize();
  label->setBuddy(field);
}

// Compares with four plain characters instead of calling isspace, so the result does not depend on
// the locale, and bytes of non-ASCII UTF-8 letters are never taken for blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` without the blanks around it.
std::string Trimmed(const std::string& text) {
  // `first` is the first character to keep and `last` is one past the final one, which is what
  // base() gives for a reverse iterator. For " a b " they are 1 and 4, leaving "a b" with its
  // inner blank.
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  // In an empty or all-blank text `first` is the end and `last` the beginning, so the comparison
  // fails and the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

// An address is one word with a single "@" and text on both sides of it.
bool IsMailAddress(const std::string& address) {
  // Accepts "a@b" and refuses "@b", "a@", "a@b@c" and "a b@c". The test for npos is essential:
  // without an "@", at + 1 wraps round to 0 and the length tests alone would let the text through.
  const size_t at = address.find('@');
  return std::none_of(address.begin(), address.end(), IsBlank) && at != std::string::npos &&
         at > 0 && at + 1 < address.size() && address.find('@', at + 1) == std::string::npos;
}

}  // namespace

// Creates each field before its label, because AddLabel needs the field's position and makes it
// the label's buddy. The buttons that depend on a check box get their first state from the last
// call.
SetupPrefsPage::SetupPrefsPage(UserQuestions& questions, BalloonHint& hints, QWidget* parent)
    : QWidget(parent), questions_(questions), hints_(hints) {
  setObjectName("SetupPrefsSheet");
  UseWallpaper(*this);

  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setGeometry(1, 60, 408, 164);
  auto* picture = new QLabel(this);
  picture->setGeometry(3, 8, 32, 32);
  picture->setPixmap(QPixmap(":/art/default-icon.png"));

  // The controls, top to bottom, which is also their keyboard order.
  file_name_box_ = new QLineEdit(this);
  file_name_box_->setObjectName("FileNameBox");
  file_name_box_->setGeometry(120, 16, 273, 22);
  hints_.Attach(file_name_box_, "The full path and file name\r\nof the installation package");
  // The action appears as a small button inside the right end of the field and opens the save
  // dialog.
  QAction* chooser =
      file_name_box_->addAction(QIcon(":/art/glyph-program.png"), QLineEdit::TrailingPosition);
  chooser->setObjectName("FileNameBoxBtn");
  connect(chooser, &QAction::triggered, this, &SetupPrefsPage::FileNameBoxBtnClick);
  AddLabel(this, "Setup &File", QPoint(49, 20), file_name_box_);

  setup_seperate_data_ =
      AddCheckBox("SetupSeperateData", "&Seperate Data File (Setup.dat)", QRect(2, 72, 169, 17),
                  "Create a seperate Setup\r\ndata file for the installer");
  encrypt_install_ =
      AddCheckBox("EncryptInstall", "&Encrypt Installation Data", QRect(174, 72, 144, 17),
                  "Encrypt the installer, so only\r\nthe provision of the "
                  "correct\r\npassword will allow the installation");
  password_btn_ = AddButton("PasswordBtn", "Set &Password", QRect(326, 68, 75, 25),
                            "Set the password for the encryption\r\nof the installation data");
  user_details_ = AddCheckBox("UserDetails", "&Request User Details", QRect(2, 105, 131, 17),
                              "Ask your user to provide some\r\ninformation about themselves");
  mail_btn_ = AddButton("MailBtn", "Set &Mail Address For User Details", QRect(180, 101, 222, 25),
                        "Set the e-mail address your user should\r\nuse when returning their "
                        "user details");
  show_licence_ = AddCheckBox("ShowLicence", "Display User &Licence", QRect(2, 136, 132, 17),
                              "Display a user licence\r\nprior to installation");
  edit_licence_btn_ =
      AddButton("EditLicenceBtn", "Set or Edit Licence Text", QRect(180, 132, 222, 25), "");
  edit_licence_btn_->setIcon(QIcon(":/art/glyph-page.png"));

  dir_name_ = new QLineEdit(this);
  dir_name_->setObjectName("DirName");
  dir_name_->setGeometry(179, 163, 223, 21);
  hints_.Attach(dir_name_,
                "The name of the directory your\r\ncompiled application should reside within");
  AddLabel(this, "Program Directory &Name", QPoint(17, 166), dir_name_);

  destination_ = new QComboBox(this);
  destination_->setObjectName("Destination");
  destination_->setGeometry(180, 191, 224, 22);
  for (const Destination& item : kDestinations) {
    // The stored spelling travels as the item's user data, where Load finds it with findData and
    // Write fetches it with currentData. Neither depends on the shown text.
    destination_->addItem(item.shown, QString(item.stored));
    // Gives the row just added, at count() - 1, a height hint of 16 pixels.
    destination_->setItemData(destination_->count() - 1, QSize(0, 16), Qt::SizeHintRole);
  }
  hints_.Attach(destination_, "The default target directory the \r\ninstaller should use");
  AddLabel(this, "Program &Destination Directory", QPoint(17, 195), destination_);

  // The constructor connects no handler to this button or to Cancel; it wires up only the controls
  // that act within the page.
  ok_btn_ = AddButton("SetupPrefsOkBtn", "&OK", QRect(7, 245, 68, 30),
                      "Accept the changes to the \r\ninstaller preferences");
  MakeRounded(*ok_btn_);
  cancel_btn_ = AddButton("SetUpPrefsCancelBtn", "&Cancel", QRect(334, 245, 68, 30),
                          "Ignore any changes to\r\nthe installer preferences");
  MakeRounded(*cancel_btn_);

  connect(password_btn_, &QPushButton::clicked, this, &SetupPrefsPage::PasswordBtnClick);
  connect(mail_btn_, &QPushButton::clicked, this, &SetupPrefsPage::MailBtnClick);
  connect(edit_licence_btn_, &QPushButton::clicked, this, &SetupPrefsPage::EditLicenceBtnClick);
  // toggled also fires when setChecked changes a box, so the buttons follow both the user's clicks
  // and the values Load sets.
  for (QCheckBox* box : {encrypt_install_, user_details_, show_licence_})
    connect(box, &QCheckBox::toggled, this, &SetupPrefsPage::ApplyDependentControls);
  // No box has been toggled yet, so the buttons would otherwise start enabled beside unchecked
  // boxes.
  ApplyDependentControls();
}

QCheckBox* SetupPrefsPage::AddCheckBox(const char* name, const char* caption, QRect place,
                                       const char* hint) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(name);
  box->setGeometry(place);
  FitCaption(*box);
  hints_.Attach(box, hint);
  return box;
}

QPushButton* SetupPrefsPage::AddButton(const char* name, const char* caption, QRect place,
                                       const char* hint) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setGeometry(place);
  FitCaption(*button);
  hints_.Attach(button, hint);
  return button;
}

// Replaces everything the page holds, including edits that were not stored. Run it each time the
// page is opened, or values from the previous visit remain.
void SetupPrefsPage::Load(const SettingsList& setup_work, const std::string& work_dir) {
  work_dir_ = work_dir;
  file_name_box_->setText(ToQString(setup_work.Value(SetupName(kSetupExe))));
  setup_seperate_data_->setChecked(setup_work.Flag(SetupName(kSetupSeperateData)));
  encrypt_install_->setChecked(setup_work.Flag(SetupName(kEncryptInstall)));
  user_details_->setChecked(setup_work.Flag(SetupName(kUserDetails)));
  show_licence_->setChecked(setup_work.Flag(SetupName(kShowLicence)));
  dir_name_->setText(ToQString(setup_work.Value(SetupName(kProgramDir))));
  const int destination = destination_->findData(ToQString(setup_work.Value(SetupName(kDestDir))),
                                                 Qt::UserRole, Qt::MatchExactly);
  // findData gives -1 for a destination that is not in the list, and max turns that into 0, the
  // first row. A later StoreIn then writes "Program Files" in place of the unknown value.
  destination_->setCurrentIndex(std::max(destination, 0));
  // These three have no widget that shows them; the members keep them until Write, and the
  // buttons' dialogs start from them.
  mail_address_ = setup_work.Value(SetupName(kMailAddr));
  installer_password_ = setup_work.Value(SetupName(kInstPasswordStr));
  licence_path_ = setup_work.Value(SetupName(kLicencePath));
  ApplyDependentControls();
}

// Both checks come before Write, so a refusal changes nothing in `setup_work`, and false tells the
// caller that nothing was stored. Only the first problem found is shown; the second appears on the
// next try.
bool SetupPrefsPage::StoreIn(SettingsList& setup_work) {
  // A password is required only while encryption is on; with the box off, an empty one is
  // accepted.
  if (encrypt_install_->isChecked() && installer_password_.empty()) {
    questions_.ShowError(
        "The installation data cannot be encrypted without a password.\r\n"
        "Use \"Set Password\" to give one, or turn off \"Encrypt Installation Data\".");
    return false;
  }
  if (user_details_->isChecked() && mail_address_.empty()) {
    questions_.ShowError(
        "Your user cannot return their details without an e-mail address.\r\n"
        "Use \"Set Mail Address For User Details\" to give one, or turn off "
        "\"Request User Details\".");
    return false;
  }
  Write(setup_work);
  return true;
}

// Writes every value, even one whose box is off. A mail address given earlier thus survives
// turning "Request User Details" off and is there again when it is turned back on.
void SetupPrefsPage::Write(SettingsList& setup_work) const {
  setup_work.SetValue(SetupName(kSetupExe), FromQString(file_name_box_->text()));
  setup_work.SetValue(SetupName(kSetupSeperateData), FlagText(*setup_seperate_data_));
  setup_work.SetValue(SetupName(kUserDetails), FlagText(*user_details_));
  setup_work.SetValue(SetupName(kShowLicence), FlagText(*show_licence_));
  setup_work.SetValue(SetupName(kLicencePath), licence_path_);
  setup_work.SetValue(SetupName(kProgramDir), FromQString(dir_name_->text()));
  setup_work.SetValue(SetupName(kEncryptInstall), FlagText(*encrypt_install_));
  setup_work.SetValue(SetupName(kMailAddr), mail_address_);
  setup_work.SetValue(SetupName(kInstPasswordStr), installer_password_);
  // Stores the project's spelling, not the caption: choosing "Shared data (~/.local/share)" writes
  // "Windows".
  setup_work.SetValue(SetupName(kDestDir), FromQString(destination_->currentData().toString()));
}

// Touches only the two texts and the destination. The check boxes, mail address, password and
// licence path keep their values until the next Load.
void SetupPrefsPage::Reset() {
  file_name_box_->clear();
  dir_name_->clear();
  destination_->setCurrentIndex(0);
}

// Sets all three buttons from the boxes' present state, so the same slot serves whichever box was
// toggled and can be called at any time.
void SetupPrefsPage::ApplyDependentControls() {
  password_btn_->setEnabled(encrypt_install_->isChecked());
  mail_btn_->setEnabled(user_details_->isChecked());
  edit_licence_btn_->setEnabled(show_licence_->isChecked());
}

void SetupPrefsPage::FileNameBoxBtnClick() {
  // The present path is proposed in the dialog; an empty field proposes no name at all.
  const std::string current = FromQString(file_name_box_->text());
  const std::optional<std::string> package = questions_.ChooseSaveFile(FileDialogOptions{
      .title = "Installation Package",
      .filter = kPackageFilter,
      .default_extension = "",
      .initial_directory = std::nullopt,
      .file_name = current.empty() ? std::nullopt : std::optional<std::string>(current),
      .must_exist = false,
  });
  // Only the field changes here; the path reaches the settings when StoreIn runs.
  if (package) file_name_box_->setText(ToQString(*package));
}

void SetupPrefsPage::PasswordBtnClick() {
  const std::optional<std::string> answer = questions_.AskPassword(
      "Installation Password", "Enter password for installer", installer_password_);
  if (!answer) return;
  // An empty answer skips the check and clears the password. StoreIn then refuses the page for as
  // long as "Encrypt Installation Data" is checked.
  if (!answer->empty()) {
    if (const std::optional<std::string> problem = PasswordProblem(*answer)) {
      questions_.ShowError(*problem);
      // The earlier password stays in force, and the user has to press the button again for
      // another try.
      return;
    }
  }
  installer_password_ = *answer;
}

void SetupPrefsPage::MailBtnClick() {
  const std::optional<std::string> answer = questions_.AskText(
      "User Details Address", "E-mail address for your user's details", mail_address_);
  if (!answer) return;
  // Trimming comes first, because IsMailAddress refuses any blank and a pasted address often
  // carries one at its end.
  const std::string address = Trimmed(*answer);
  // Empty is allowed and removes the address; whether one is needed is decided in StoreIn, which
  // knows the state of the box.
  if (!address.empty() && !IsMailAddress(address)) {
    questions_.ShowError("\"" + address +
                         "\" is not an e-mail address: give one word with a single \"@\" "
                         "and text on both sides of it, like name@example.com.");
    return;
  }
  mail_address_ = address;
}

void SetupPrefsPage::EditLicenceBtnClick() {
  // Without a licence chosen so far, the editor gets the default file in the working directory.
  // The two parts are simply joined, so work_dir_ has to end with a slash.
  const std::string licence =
      licence_path_.empty() ? work_dir_ + kDefaultLicenceFile : licence_path_;
  auto* editor = new LicenceWindow(questions_, work_dir_, licence, this);
  // Qt deletes the editor when it closes, so no pointer to it is kept and each click creates a new
  // one.
  editor->setAttribute(Qt::WA_DeleteOnClose);
  // The path is taken over only when the editor reports a save; otherwise the earlier one stays.
  // Naming `this` as the receiver ends the connection if the page is destroyed first.
  connect(editor, &LicenceWindow::LicenceSaved, this,
          [this](const std::string& path) { licence_path_ = path; });
  editor->open();
}

}  // namespace quorvex::ui
