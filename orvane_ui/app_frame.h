#pragma once
#include <QCoro/QCoroTask>
#include <QWidget>

namespace orvane::ui {

class Navigator;
class Overlay;

// The root of a window: the navigator with its pages and, above it, the overlay layer.
// It keeps theme, text size and the back key working for everything inside.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    explicit AppFrame(QWidget* parent = nullptr);
    Navigator* navigator() const { return m_navigator; }
    Overlay* overlay() const { return m_overlay; }

    // Back and Forward of the history, from the keys and the mouse's side buttons.
    void goBack();
    void goForward();
    // The hints of the page on top, from F1.
    void showHints();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    // Ctrl+Q: the page on top may keep the window open (unsaved work asks first).
    QCoro::Task<> quit();
    bool m_quitting = false;
    void fadeOutOldLook();
    void restyle();
    Navigator* m_navigator;
    Overlay* m_overlay;
};

} // namespace orvane::ui
