// quorvex_art OUTPUT_DIR: draws the program's art into OUTPUT_DIR at build
// time. The GUI's pictures go there as PNG files with the resource file
// quorvex-art.qrc that lists them; the support archive's page pictures as BMP
// files under their entry names, and the default animation as def.avi.
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "media/avi_writer.h"
#include "tools/art/default_animation.h"
#include "tools/art/gui_art.h"
#include "tools/art/page_pictures.h"
#include "tools/art/typeface.h"

namespace quorvex::art {
namespace {

// Writes through a temporary file, so a failed run never leaves half a file.
template <typename WriteTo>
void Save(const QDir& directory, const QString& name, WriteTo write_to) {
  QSaveFile file(directory.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || !write_to(file) || !file.commit()) {
    throw std::runtime_error("cannot write " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
  }
}

void SavePicture(const QDir& directory, const QString& name, const QImage& picture,
                 const char* format) {
  Save(directory, name, [&](QSaveFile& file) { return picture.save(&file, format); });
}

void DrawAll(const QString& output) {
  RequireTypeface();
  if (!QDir().mkpath(output)) throw std::runtime_error("cannot create " + output.toStdString());
  const QDir directory(output);

  const std::vector<NamedPicture> gui = DrawGuiArt();
  for (const NamedPicture& named : gui)
    SavePicture(directory, named.file_name, named.picture, "PNG");
  Save(directory, QStringLiteral("quorvex-art.qrc"),
       [&](QSaveFile& file) { return file.write(ResourceFileFor(gui)) >= 0; });

  for (const PagePicture& page : PagePictures()) {
    SavePicture(directory, QString::fromStdString(page.entry), DrawPagePicture(page.subject),
                "BMP");
  }

  const std::vector<uint8_t> avi = WriteAvi(MakeDefaultAnimation(), AviEncoding::kRle8);
  Save(directory, QStringLiteral("def.avi"), [&](QSaveFile& file) {
    return file.write(reinterpret_cast<const char*>(avi.data()), static_cast<qint64>(avi.size())) ==
           static_cast<qint64>(avi.size());
  });
}

}  // namespace
}  // namespace quorvex::art

int main(int argc, char** argv) {
  // Drawn without a display: the offscreen platform still gives fonts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvex_art OUTPUT_DIR\n");
    return 2;
  }
  try {
    quorvex::art::DrawAll(QString::fromLocal8Bit(argv[1]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvex_art: %s\n", error.what());
    return 1;
  }
  return 0;
}
