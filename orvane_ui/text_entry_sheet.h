#pragma once
#include "orvane_edit/text_choice.h"
#include "orvane_ui/sheets.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;

namespace orvane::ui {

class GrowingTextEdit;

// An on/off switch with a check mark on its thumb when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The editor for words drawn on a picture: the words in a live preview, colour swatches,
// the box switch and the size slider; "OK", "Cancel" and, when changing text, "Remove".
// It closes its sheet with a edit::TextChoice, or dismisses it.
class TextEntrySheet : public QWidget {
    Q_OBJECT
public:
    explicit TextEntrySheet(std::optional<edit::TextChoice> start, QWidget* parent = nullptr);

    const edit::TextEntryState& state() const { return m_state; }
    GrowingTextEdit* field() const { return m_field; }
    const std::vector<QAbstractButton*>& swatches() const { return m_swatches; }
    QAbstractButton* boxSwitch() const { return m_box; }
    QSlider* sizeSlider() const { return m_slider; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* removeButton() const { return m_remove; } // nullptr when adding text

    // The slider works in hundredths of the size factor.
    static constexpr int sliderScale = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void done();

    edit::TextEntryState m_state;
    QWidget* m_preview = nullptr; // the box around the words
    GrowingTextEdit* m_field = nullptr;
    std::vector<QAbstractButton*> m_swatches;
    QAbstractButton* m_box = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_remove = nullptr;
};

// Opens the text entry sheet (changing `start` when given, else adding new text) and
// completes with the choice, or with nothing when the user cancels.
QCoro::Task<std::optional<edit::TextChoice>>
askForText(const QWidget* context, std::optional<edit::TextChoice> start = std::nullopt);

} // namespace orvane::ui
