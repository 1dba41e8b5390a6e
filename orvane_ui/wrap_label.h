#pragma once
#include <QLabel>
#include <array>

namespace orvane::ui {

// A word-wrapped label that remembers the heights it gave for its last few widths. Nested
// layouts ask a wrapped label for its height at the same widths many times while a page is
// laid out, and QLabel lays its text out anew for each question: on the home screen that was
// a fifth of the start-up.
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text = {}, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Known {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Known, 4> m_known;
    mutable size_t m_next = 0;
    // The text and the look the heights were measured for; setText() is not virtual.
    mutable QString m_knownText;
    mutable int m_knownMargin = 0;
    mutable int m_knownIndent = 0;
};

} // namespace orvane::ui
