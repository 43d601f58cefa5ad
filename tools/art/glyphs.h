#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// Line icons drawn as vectors into a square box, in one colour with round
// joints; strokes scale with the box, so one drawing serves every size.
namespace quorvex::art {

void DrawOpenFolder(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawClosedFolder(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawNewPage(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawDisk(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawDiskWithPen(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawPower(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawQuestion(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawCross(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawDash(QPainter& painter, const QRectF& box, const QColor& colour);
// A cog wheel with a play mark in its hub: build and run.
void DrawCompile(QPainter& painter, const QRectF& box, const QColor& colour);
// A web page: a sheet with a folded corner and text lines.
void DrawPage(QPainter& painter, const QRectF& box, const QColor& colour);
// An executable: a program window with a title bar.
void DrawProgramWindow(QPainter& painter, const QRectF& box, const QColor& colour);

// Filled pictures in two colours.
void DrawPadlock(QPainter& painter, const QRectF& box, const QColor& body, const QColor& shackle);
void DrawKey(QPainter& painter, const QRectF& box, const QColor& colour);
void DrawPlusBadge(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& mark);
// A globe with meridians; `turn` (0..1) rotates them about the axis.
void DrawGlobe(QPainter& painter, const QRectF& box, const QColor& sea, const QColor& lines,
               double turn = 0.0);

}  // namespace quorvex::art
