#pragma once
#include "orvane_ui/elided_label.h"
#include "orvane_ui/look.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace orvane::ui {

// A 34 px circle with a chevron that points down when closed and up when open.
class OrvaneFoldArrow : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneFoldArrow(bool open, QWidget* parent = nullptr);
    void setOpen(bool open);
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_turn; // 0 closed .. 0.5 open
    QVariantAnimation* m_animation;
};

// The visible part of a fold card: a header that toggles, and the child below it when open.
class OrvanePanel : public OrvaneBevel {
    Q_OBJECT
public:
    OrvanePanel(Icon icon, const QString& title, QWidget* child, QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    void setSubtitle(const QString& subtitle);
    void setAttention(bool attention);
    QString subtitle() const { return m_subtitleText; }
    // What the header shows below the title right now (empty when nothing).
    bool subtitleShown() const;
    QWidget* header() const { return m_header; }
    QWidget* child() const { return m_child; }

signals:
    void toggled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    QWidget* m_header;
    OrvaneBadge* m_badge;
    QLabel* m_title;
    QWidget* m_subtitleRow;
    IconView* m_errorIcon;
    ElidedLabel* m_subtitle;
    OrvaneFoldArrow* m_arrow;
    QWidget* m_body;
    QWidget* m_child;
    QString m_subtitleText;
    bool m_open = false;
    bool m_attention = false;
};

// A panel that opens and closes by its header and remembers that under its identifier.
// A forced value, when given, decides the state instead.
class OrvaneFoldCard : public OrvanePanel {
    Q_OBJECT
public:
    OrvaneFoldCard(QString identifier, Icon icon, const QString& title, QWidget* child,
                   QWidget* parent = nullptr, std::optional<bool> forced = std::nullopt);
    // A rebuild with a new forced value: it wins when it differs from the previous one.
    void setForced(std::optional<bool> forced);
    QString identifier() const { return m_identifier; }

private:
    QString m_identifier;
    std::optional<bool> m_forced;
};

} // namespace orvane::ui
