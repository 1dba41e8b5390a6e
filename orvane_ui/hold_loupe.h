#pragma once
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

namespace orvane::ui {

class LoupeLayer;

// On a touch screen the finger hides what it touches: holding a finger still for half a
// second shows two magnifying lenses, above and below it, that follow it. Over a focused text
// field a label says what letting go offers, and letting go opens the field's copy and paste
// menu. It only watches: every touch still reaches the widgets underneath. Mouse and pen are
// ignored.
class OrvaneHoldLoupe : public QWidget {
    Q_OBJECT
public:
    static constexpr int holdMs = 500;
    static constexpr double lensSize = 230;
    static constexpr double magnification = 1.5;
    static constexpr double lensGap = 70;    // between the finger and each lens
    static constexpr double driftLimit = 18; // a hold that moves further is abandoned

    // Fills this widget with `child` and lays the lenses over it.
    explicit OrvaneHoldLoupe(QWidget* child, int holdTimeMs = holdMs, QWidget* parent = nullptr);
    ~OrvaneHoldLoupe() override;

    QWidget* child() const { return m_child; }
    // The point under the finger while the lenses show, in this widget's coordinates.
    std::optional<QPointF> loupePosition() const { return m_position; }
    // "Release to copy", "Release to paste", "Release to copy/paste" or empty.
    QString hint() const { return m_hint; }
    QWidget* layer() const;

signals:
    void loupeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    friend class LoupeLayer;
    void pointerDown(int id, QPointF at);
    void pointerMove(int id, QPointF at);
    void pointerUp(int id, bool released);
    void held();
    void stop();
    void workOutHint();
    void openFieldMenu(QPointF at);
    void setPosition(std::optional<QPointF> at);
    void watchScrolling(bool on);

    QWidget* m_child;
    LoupeLayer* m_layer;
    int m_holdMs;
    std::optional<int> m_tracked;
    QPointF m_last;
    QTimer m_hold;
    std::optional<QPointF> m_position;
    QString m_hint;
    double m_scrolled = 0;
    bool m_clipboardHasText = false;
    QPixmap m_grab;   // the screen around the finger
    QPointF m_grabAt; // where the grab's top left corner lies
    std::vector<QMetaObject::Connection> m_scrollWatch;
};

} // namespace orvane::ui
