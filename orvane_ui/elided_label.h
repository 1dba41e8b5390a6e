#pragma once
#include "orvane_ui/icons.h"

#include <QWidget>
#include <optional>

namespace orvane::ui {

// Text in at most `maxLines` lines, the last one cut with an ellipsis when it does not fit.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setMaxLines(int lines);
    // The text's colour by its role in the theme, taken when painted.
    void setInk(Ink ink);
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the present width (for tests and accessibility).
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QStringList linesFor(int width) const;
    QString m_text;
    int m_maxLines;
    std::optional<Ink> m_ink;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace orvane::ui
