/*
 * Plays an animation file by loading its frames into memory and stepping through them on a timer.
 * Open sets the interval but does not start playing; Play starts the timer, Advance moves on one
 * frame and paintEvent draws it unscaled at the top left.
 */
#include "ui/widgets/avi_player.h"

#include <QPainter>
#include <algorithm>
#include <limits>

#include "media/avi_reader.h"

namespace quorvex::ui {
namespace {

// The shortest time a frame is shown, and the time of a file that gives none.
constexpr int64_t kShortestFrameMilliseconds = 10;
constexpr int64_t kUntimedFrameMilliseconds = 100;

QImage PictureOf(const AviAnimation& animation, const AviFrame& frame) {
  QImage picture(animation.width, animation.height, QImage::Format_RGB32);
  for (int y = 0; y < animation.height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    // Pixels lie row after row without padding, so row y starts at y * width.
    std::copy_n(frame.pixels.begin() + static_cast<ptrdiff_t>(y) * animation.width,
                animation.width, line);
  }
  return picture;
}

}  // namespace

AviPlayer::AviPlayer(QWidget* parent) : QWidget(parent) {
  connect(&timer_, &QTimer::timeout, this, &AviPlayer::Advance);
}

void AviPlayer::Open(const std::string& path) {
  const AviAnimation animation = ReadAviFile(path);
  std::vector<QImage> frames;
  frames.reserve(animation.frames.size());
  for (const AviFrame& frame : animation.frames) frames.push_back(PictureOf(animation, frame));
  // The new frames are complete before the player changes, so an exception while reading or
  // converting leaves the old animation as it was.
  Stop();
  frames_ = std::move(frames);
  file_name_ = path;
  current_ = 0;
  const int64_t milliseconds = animation.microseconds_per_frame > 0
                                   ? animation.microseconds_per_frame / 1000
                                   : kUntimedFrameMilliseconds;
  // 66667 microseconds become 66 ms, while 5000 become 5 and are raised to 10.
  timer_.setInterval(static_cast<int>(std::clamp<int64_t>(
      milliseconds, kShortestFrameMilliseconds, std::numeric_limits<int>::max())));
  update();
}

void AviPlayer::Close() {
  Stop();
  frames_.clear();
  file_name_.clear();
  current_ = 0;
  update();
}

void AviPlayer::Play() {
  if (!frames_.empty()) timer_.start();
}

void AviPlayer::Stop() { timer_.stop(); }

void AviPlayer::Advance() {
  // Play does not start without frames, and Open and Close stop the timer before changing them, so
  // there is a frame to step to. After the last frame the index wraps to 0.
  current_ = (current_ + 1) % FrameCount();
  update();
}

void AviPlayer::paintEvent(QPaintEvent* /*event*/) {
  if (frames_.empty()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, frames_[static_cast<size_t>(current_)]);
}

}  // namespace quorvex::ui
