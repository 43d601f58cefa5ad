#pragma once

#include <QImage>
#include <string>
#include <vector>

// The four page pictures of the support archive, 418x285 (the page area):
// each shows what its page is for, on the cream of the page transition.
namespace quorvex::art {

enum class PageSubject { kProject, kPreferences, kPasswords, kAddPassword };

struct PagePicture {
  PageSubject subject;
  std::string entry;  // the support archive's entry name, e.g. "Project.bmp"
};

const std::vector<PagePicture>& PagePictures();

QImage DrawPagePicture(PageSubject subject);

}  // namespace quorvex::art
