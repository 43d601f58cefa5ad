#pragma once

#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <string>
#include <vector>

// The project's icon made of a picture, with Qt's picture readers and its
// icon writer, as the window's Fetch Icon and quorvexc icon make it. Needs no
// QGuiApplication.
namespace quorvex {

// The side, in pixels, of the icon a project keeps.
inline constexpr int kProjectIconSide = 32;

// The picture of `reader` best for 32×32 (an icon file may hold several): the
// smallest at least 32×32, else the largest; of two the same size the one
// with more colours. A null picture when it holds none that can be read.
QImage BestIconPicture(QImageReader& reader);

// `picture` scaled smoothly into 32×32 with its proportions and its
// transparency, centred on a transparent square.
QImage AtIconSize(const QImage& picture);

// The bytes of a 32×32 icon file (.ico, one picture of 32-bit colour, stored
// as a bitmap, which every reader of icon files takes) made of the picture of
// `reader` best for 32×32. Throws std::runtime_error naming `name` when it
// holds no picture that can be read.
std::vector<uint8_t> IconFileOf(QImageReader& reader, const std::string& name);

}  // namespace quorvex
