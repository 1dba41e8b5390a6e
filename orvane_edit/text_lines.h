#pragma once
#include <QString>
#include <QStringList>

class QFont;
class QPaintDevice;

namespace orvane::edit {

// `text` broken at word boundaries (inside a word only when one word is wider than `width`)
// into at most `maxLines` lines of `width` pixels in `font`, each trimmed; when the text does
// not fit, the last line takes the rest cut short with "…". `device` measures as that device
// does (a picture drawn at its own resolution); none measures as the screen.
QStringList wrapLines(const QString& text, const QFont& font, double width, int maxLines,
                      QPaintDevice* device = nullptr);

} // namespace orvane::edit
