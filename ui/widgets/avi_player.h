#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

namespace quorvex::ui {

// The preview animation: an AVI file that media/ can read, played frame by
// frame at its own pace and repeating without end, drawn at the widget's top
// left over its background (not transparent).
class AviPlayer final : public QWidget {
  Q_OBJECT

 public:
  explicit AviPlayer(QWidget* parent = nullptr);

  // Reads the file at `path` and shows its first frame, stopped. Throws
  // AviError ("Cannot open AVI") for a file it cannot play, keeping what it
  // had.
  void Open(const std::string& path);
  // Stops and lets go of the file: nothing is shown.
  void Close();
  // Plays from the frame shown, repeating; nothing happens without a file.
  void Play();
  // Stops on the frame shown.
  void Stop();

  bool Playing() const { return timer_.isActive(); }
  int CurrentFrame() const { return current_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  const std::string& FileName() const { return file_name_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Advance();

  std::vector<QImage> frames_;
  std::string file_name_;
  int current_ = 0;
  QTimer timer_;
};

}  // namespace quorvex::ui
