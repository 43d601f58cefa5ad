/*
 * Tests how the project page's fields, chooser buttons and labels follow the model and write back
 * to it. A test fills model_ and calls ShowProject to load the controls. A chooser or typed text
 * then changes both the field and Fields, and sets ProjectModified. Answers are queued in
 * questions_ before a chooser is triggered; its asked and dialogs lists then show what the page
 * requested.
 */
#include "ui/project_page.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include "tests/support/sibling_site.h"
#include "tests/ui/window_fixture.h"

namespace quorvex::testing {
namespace {

// The project page alone, over a model and scripted questions, with a site
// and its sibling (WriteSiteAndSibling).
class ProjectPageTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, which matters because hints_ loads its picture
  // from these resources during construction.
  static void SetUpTestSuite() { LoadArtResources(); }
  void SetUp() override {
    WriteSiteAndSibling(temp_.Path());
    page_.ShowProject();
  }
  std::string At(const std::string& name) const { return (temp_ / name).string(); }
  QLineEdit* Edit(const char* name) { return page_.findChild<QLineEdit*>(name); }
  // Presses the chooser button at the right end of a field.
  void Choose(const char* field) {
    // A chooser's action is named after its field with "Btn" added, so StartPageEdit leads to
    // StartPageEditBtn.
    QAction* button = page_.findChild<QAction*>(QString(field) + "Btn");
    ASSERT_NE(button, nullptr) << field;
    button->trigger();
  }

  TempDir temp_;
  ProjectModel model_;
  ScriptedQuestions questions_;
  ui::BalloonHint hints_{QImage(":/art/hint.png")};
  // Declared last because it takes references to the three members above: they are built before it
  // and destroyed after it.
  ui::ProjectPage page_{model_, questions_, hints_, nullptr};
};

TEST_F(ProjectPageTest, AStartPageOutsideTheWebDirectoryIsRefused) {
  const struct {
    const char* web_dir;
    const char* page;
    bool accepted;
  } cases[] = {
      {"site", "site/index.html", true},
      {"site", "site/sub/page.html", true},
      {"site", "site2/index.html", false},  // begins with the web directory's name
      {"site/sub", "site/index.html", false},
  };
  for (const auto& c : cases) {
    // The start page is emptied for each case, so a refusal has to leave the field empty and not
    // show the page accepted in an earlier case.
    model_.Fields = {At(c.web_dir), "", "", ""};
    model_.ProjectModified = false;
    page_.ShowProject();
    questions_.ExpectOpen(At(c.page));
    if (!c.accepted) questions_.ExpectAsk(MessageAnswer::kOk);
    // Empties only the record of past questions; the answers just queued stay. Entry 0 is then the
    // file chooser and entry 1 the refusal.
    questions_.asked.clear();
    Choose("StartPageEdit");

    EXPECT_EQ(Edit("StartPageEdit")->text().toStdString(), c.accepted ? At(c.page) : "") << c.page;
    EXPECT_EQ(model_.ProjectModified, c.accepted) << c.page;
    if (!c.accepted) {
      ASSERT_EQ(questions_.asked.size(), 2u);
      EXPECT_EQ(questions_.asked[1].text, At(c.page) +
                                              "\r\nis not within your stated Web Directory :"
                                              "\r\n\r\n" +
                                              At(c.web_dir));
    }
  }
  // The last dialog belongs to the last case, so the chooser is expected to start in that case's
  // web directory, site/sub.
  const FileDialogOptions& options = questions_.dialogs.back();
  EXPECT_EQ(options.title, "Choose The Initial Page To Show On Startup");
  EXPECT_EQ(options.initial_directory, At("site/sub"));
  EXPECT_EQ(options.filter,
            "HTML Documents         (*.htm, *.html)|*.htm;*.html|All Files                   "
            "      (*.*)|*.*");
  EXPECT_FALSE(options.default_extension.has_value());
}

TEST_F(ProjectPageTest, ChoosersFillTheirFieldsAndCancellingChangesNothing) {
  model_.Fields = {"/old/site", "/old/site/index.html", "Old", "/old/out"};
  page_.ShowProject();
  // An empty optional stands for a dialog the user cancelled. The three are queued in the order in
  // which the choosers are pressed.
  questions_.ExpectFolder(std::nullopt);
  questions_.ExpectOpen(std::nullopt);
  questions_.ExpectSave(std::nullopt);
  Choose("WebDirEdit");
  Choose("StartPageEdit");
  Choose("OutputEdit");
  EXPECT_EQ(model_.Fields, (ProjectFields{"/old/site", "/old/site/index.html", "Old", "/old/out"}));
  EXPECT_FALSE(model_.ProjectModified);

  questions_.ExpectFolder(At("site"));
  questions_.ExpectSave(At("alder"));
  Choose("WebDirEdit");
  Choose("OutputEdit");
  EXPECT_EQ(Edit("WebDirEdit")->text().toStdString(), At("site"));
  EXPECT_EQ(model_.Fields.web_dir, At("site"));
  EXPECT_EQ(model_.Fields.output_file, At("alder"));
  EXPECT_TRUE(model_.ProjectModified);
  // The cancelled round took entries 0 to 2, so entry 3 is the folder question of the second
  // round.
  EXPECT_EQ(questions_.asked[3].text, "Choose a root folder :");
  const FileDialogOptions& save = questions_.dialogs.back();
  EXPECT_EQ(save.title, "Your Compiled Web Executable");
  // A Linux program has no extension: the chooser adds none (not even the
  // one a use before set), and its filter names none.
  EXPECT_EQ(save.default_extension, "");
  EXPECT_EQ(save.filter.find(".exe"), std::string::npos);
}

TEST_F(ProjectPageTest, TheFirstEditKeepsTheCursorWhereTheUserTypes) {
  model_.Fields.title = "Harbour Cycles";
  page_.ShowProject();
  QLineEdit* title = Edit("TitleEdit");
  // Position 7 is just after "Harbour". Refilling the field at the first key would move the cursor
  // to the end, and the remaining letters would land after "Cycles".
  title->setCursorPosition(7);
  QTest::keyClicks(title, " Lane");
  EXPECT_EQ(title->text(), "Harbour Lane Cycles");
  EXPECT_EQ(model_.Fields.title, "Harbour Lane Cycles");
  EXPECT_TRUE(model_.ProjectModified);
}

TEST_F(ProjectPageTest, LabelsShowTheProject) {
  model_.ProjectFileName = "/home/a/projects/trips.qvx";
  model_.CompileDateLbl = "Unknown";
  page_.ShowProject();
  auto* name = page_.findChild<QLabel*>("ProjectLbl");
  auto* date = page_.findChild<QLabel*>("CompileDateLbl");
  EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(date->text(), "Unknown");

  // The file name stays the same, so the change from black to red comes from the modified flag
  // alone.
  model_.ProjectModified = true;
  model_.CompileDateLbl = "15/12/2026 10:00:00";
  page_.ShowProject();
  EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(date->text(), "15/12/2026 10:00:00");
  // The date is much longer than "Unknown", so the label has to grow with its text or the end
  // would be cut off.
  EXPECT_GE(date->width(), date->fontMetrics().horizontalAdvance(date->text()));
}

TEST_F(ProjectPageTest, TheKeyboardVisitsTheFieldsInOrder) {
  const char* order[] = {"WebDirEdit", "StartPageEdit", "TitleEdit", "OutputEdit", "PrefsBtn"};
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget* from = page_.findChild<QWidget*>(order[i]);
    ASSERT_NE(from, nullptr) << order[i];
    // Follows Qt's focus chain instead of sending key presses, so the page need not be shown or
    // hold the focus. Widgets that do not accept Tab are stepped over.
    QWidget* next = from->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    EXPECT_EQ(next->objectName(), order[i + 1]) << order[i];
  }
}

}  // namespace
}  // namespace quorvex::testing
