/*
 * Breaks text into a bounded number of lines with Qt's layout engine, which picks the break
 * points, while font metrics for the same device shorten the last line.
 */
#include "orvane_edit/text_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace orvane::edit {

QStringList wrapLines(const QString& text, const QFont& font, double width, int maxLines,
                      QPaintDevice* device) {
    QStringList lines;
    if (maxLines <= 0)
        return lines;
    // Measured on the same device as the layout, or the cut would not agree with the breaks.
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    QTextLayout layout(text, font, device);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 3 this holds once two lines are stored; with 1 it holds at the first line.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest of the text, on one line, cut short when it is
            // longer than the line.
            const QString rest = text.mid(line.textStart()).simplified();
            if (line.textStart() + line.textLength() < text.size())
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
            else
                lines << rest;
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace orvane::edit
