/*
 * Shows the video with a crop rectangle over it and hands the user's choice back to whoever called
 * open(). CropDrawing turns mouse events into press(), drag() and release(), which change m_state
 * and then call refresh() to bring the drawing and buttons up to date. The buttons end in
 * finish(), which pops the page with its result, and open() resumes with that value. The outcome
 * has three forms: a result with a rectangle sets the crop, a result without one removes it, and
 * no result leaves things as they were. The player belongs to the caller's side too, so leave()
 * disconnects from it and pauses it when the page goes away.
 */
#include "orvane_video_editor_minimal/crop_page.h"

#include "orvane_ui/app_bar.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_minimal/video_scrubber.h"
#include "platform/video_player/video_player.h"
#include "platform/video_view/video_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvane::video {
namespace {

// The crop-free mark of the icon font (a frame of corner marks).
constexpr ui::Icon kCropFreeIcon = ui::Icon(0xe3c2);

constexpr int kPictureInset = 16;

QColor white(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

// An outlined button drawn light on dark, for the page's black background.
class LightOutlinedButton : public QPushButton {
public:
    LightOutlinedButton(ui::Icon icon, const QString& label, QWidget* parent = nullptr)
        : QPushButton(label, parent), m_icon(icon) {
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        ui::Typography::style(this, ui::TextRole::labelLarge);
    }

    // Left padding, icon, gap, text and right padding: a label 80 wide gives 16 + 18 + 8 + 80 + 24
    // = 146.
    QSize sizeHint() const override {
        const int text = fontMetrics().horizontalAdvance(text_());
        return {16 + kIcon + 8 + text + 24, 40};
    }
    // Equal to the hint, so a layout does not squeeze the label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        const QColor ink = on ? QColor(Qt::white) : white(0.38);
        // Half the 1.5 pen width on each side keeps the whole outline inside the widget.
        const QRectF body = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const double radius = body.height() / 2;
        if (on && (underMouse() || isDown())) {
            p.setPen(Qt::NoPen);
            p.setBrush(white(isDown() ? 0.12 : 0.08));
            p.drawRoundedRect(body, radius, radius);
        }
        p.setPen(QPen(on ? white(0.7) : white(0.24), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body, radius, radius);

        const int textWidth = fontMetrics().horizontalAdvance(text_());
        const double contentWidth = kIcon + 8 + textWidth;
        double x = (width() - contentWidth) / 2;
        p.drawPixmap(QPointF(x, (height() - kIcon) / 2.0),
                     ui::iconPixmap(m_icon, kIcon, ink, devicePixelRatioF()));
        x += kIcon + 8;
        p.setPen(ink);
        p.setFont(font());
        // horizontalAdvance is a whole number, so one extra unit leaves room for a fraction it may
        // have lost.
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text_());
    }

private:
    QString text_() const { return text(); }
    static constexpr int kIcon = 18;
    ui::Icon m_icon;
};

// Calls back whenever it is resized: the picture box is laid out by hand inside it.
class FitArea : public QWidget {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

} // namespace

// Draws the crop over the picture and takes every drag on the picture box, also where the
// picture has not been drawn yet.
class CropDrawing : public QWidget {
public:
    // The translucent background lets the video beneath show through, and mouse tracking brings
    // move events with no button held, which the cursor shapes need.
    explicit CropDrawing(CropPage* page, QWidget* parent) : QWidget(parent), m_page(page) {
        setAttribute(Qt::WA_TranslucentBackground);
        setMouseTracking(true);
        setAccessibleName("Crop box");
    }

    // Repaints only when the rectangle differs from the one painted last.
    void showCrop(const edit::CropRect& crop) {
        // m_painted is empty until the first paint, so a call before that asks for an update.
        if (m_painted && *m_painted == crop)
            return;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Records what is really painted, so showCrop compares against the screen and not against
        // the last request.
        m_painted = m_page->state().rect;
        edit::paintCropBox(painter, QSizeF(size()), *m_painted);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // The first move after a press measures its distance from here.
        m_last = event->position();
        m_page->press(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Without a grip the pointer is just hovering, or the press missed the box. The cursor
        // then shows what a press here would take, found by the same pickCropGrip call that
        // press() makes.
        if (!m_page->state().grip) {
            const auto grip =
                edit::pickCropGrip(m_page->state().rect, QSizeF(size()), event->position());
            setCursor(!grip                           ? Qt::ArrowCursor
                      : *grip == edit::CropGrip::move ? Qt::SizeAllCursor
                      : *grip == edit::CropGrip::topLeft || *grip == edit::CropGrip::bottomRight
                          ? Qt::SizeFDiagCursor
                          : Qt::SizeBDiagCursor);
            return;
        }
        // The distance is from the previous event, not from the press: positions 100, 104 and 110
        // send 4 and then 6. Updating m_last each time keeps a step from being counted twice.
        const QPointF delta = event->position() - m_last;
        m_last = event->position();
        m_page->drag(delta);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_page->release();
    }

private:
    CropPage* m_page;
    // The rectangle drawn by the last paintEvent.
    std::optional<edit::CropRect> m_painted;
    QPointF m_last;
};

// An aspect that is zero, negative or NaN becomes 1, so place() has a usable shape. Without a crop
// the box starts at edit::defaultCrop, while m_hadCrop remembers that there was none.
CropPage::CropPage(platform::VideoPlayer* player, double aspect, PictureShape shape,
                   std::optional<edit::CropRect> crop, QWidget* parent)
    : ui::Page(parent), m_player(player), m_aspect(aspect > 0 ? aspect : 1.0),
      m_hadCrop(crop.has_value()) {
    m_state.rect = crop.value_or(edit::defaultCrop);
    // paintEvent fills the whole page with black, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The rectangle is read when OK is pressed, not now. OK is ready from the start, so pressing
    // it without a drag returns the starting rectangle, even when that is the default one.
    m_ok = new ui::OrvaneBarConfirm("OK", ui::Icon::check,
                                    [this] { finish(CropResult{m_state.rect}); });
    m_ok->setReady(true);
    std::vector<ui::BarItem> actions;
    actions.push_back(m_ok);
    column->addWidget(new ui::OrvaneAppBar("Crop", true, std::move(actions)));

    auto* area = new FitArea;
    // The layout decides the area's size, so the picture box is placed again whenever that
    // changes. place() uses the box, the view and the drawing, which is why they are made before
    // the area joins the layout.
    area->onResize = [this] { place(); };
    m_area = area;
    m_box = new QWidget(m_area);
    m_view = new platform::VideoView(player, m_box);
    // The crop is kept in fractions of the mirrored and turned picture, so the view has to show
    // that picture under the box.
    m_view->setShape(shape.mirrored, shape.quarterTurns);
    // Made after the view so that it stacks above it and receives the mouse.
    m_drawing = new CropDrawing(this, m_box);
    column->addWidget(m_area, 1);

    auto* below = new QVBoxLayout;
    below->setContentsMargins(16, 0, 16, 12);
    below->setSpacing(4);
    m_hint = new QLabel("Drag the box to move it, its corners to size it. Play or drag the line "
                        "to see it over the whole video.");
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    ui::Typography::style(m_hint, ui::TextRole::bodySmall);
    m_hint->setStyleSheet(QString("color: %1;").arg(white(0.7).name(QColor::HexArgb)));
    below->addWidget(m_hint);

    m_scrubber = new VideoScrubber(player, false);
    below->addWidget(m_scrubber);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_remove = new LightOutlinedButton(kCropFreeIcon, "Remove crop");
    // An empty CropResult means remove the crop; Cancel passes no CropResult at all. The two must
    // stay distinct for the caller.
    connect(m_remove, &QPushButton::clicked, this, [this] { finish(CropResult{std::nullopt}); });
    m_play = new QToolButton;
    m_play->setFixedSize(32, 32);
    m_play->setIconSize(QSize(20, 20));
    m_play->setCursor(Qt::PointingHandCursor);
    // The click does not touch the icon; refresh() sets it from the player's own state.
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (!m_player)
            return;
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    });
    m_cancel = new LightOutlinedButton(ui::Icon::close, "Cancel");
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    row->addWidget(m_remove);
    row->addStretch(1);
    row->addWidget(m_play);
    row->addStretch(1);
    row->addWidget(m_cancel);
    below->addLayout(row);
    column->addLayout(below);

    // The page can be built without a player; the play button then stays disabled.
    if (player)
        connect(player, &platform::VideoPlayer::changed, this, &CropPage::refresh);
    connect(&ui::Theme::instance(), &ui::Theme::changed, this, &CropPage::restyle);
    // Comes last because it runs refresh(), which uses the buttons and the drawing made above.
    restyle();
}

// Covers a page destroyed without having been hidden first; after an earlier leave() this does
// nothing.
CropPage::~CropPage() {
    leave();
}

// Completes with nothing when there is no navigator, just as on Cancel, so the caller keeps its
// present crop in both cases.
QCoro::Task<std::optional<CropResult>> CropPage::open(QWidget* context,
                                                      platform::VideoPlayer* player, double aspect,
                                                      PictureShape shape,
                                                      std::optional<edit::CropRect> crop) {
    ui::Navigator* navigator = ui::Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // The builder may run after the player is gone; the QPointer is then null and the page opens
    // without one.
    QPointer<platform::VideoPlayer> shared(player);
    ui::PageBuilder builder = [shared, aspect, shape, crop]() -> QWidget* {
        return new CropPage(shared, aspect, shape, crop);
    };
    ui::RouteSettings settings;
    settings.name = QStringLiteral("/crop");
    auto task = navigator->push(std::move(builder), std::move(settings), ui::RouteKind::result);
    const std::optional<QVariant> result = co_await std::move(task);
    // A pop that brings no value, or a value of another type, counts as no choice.
    if (!result || !result->canConvert<CropResult>())
        co_return std::nullopt;
    co_return result->value<CropResult>();
}

QWidget* CropPage::pictureBox() const {
    return m_box;
}

QWidget* CropPage::cropArea() const {
    return m_drawing;
}

void CropPage::refresh() {
    const bool playing = m_player && m_player->isPlaying();
    // The icon is rebuilt when the state differs from the one shown, so the refresh on each drag
    // step does not make a new one.
    if (!m_shownPlaying || *m_shownPlaying != playing) {
        m_shownPlaying = playing;
        const QString what = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
        m_play->setIcon(
            ui::makeIcon(playing ? ui::Icon::pause : ui::Icon::play, ui::Ink::onPrimary, 20));
        m_play->setToolTip(what);
        m_play->setAccessibleName(what);
    }
    m_play->setEnabled(m_player && m_player->isInitialised());
    // Depends on the crop the page was opened with; dragging the box does not enable it.
    m_remove->setEnabled(m_hadCrop);
    m_drawing->showCrop(m_state.rect);
}

void CropPage::restyle() {
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    // The radius of 16 is half the button's fixed 32, which makes it round.
    m_play->setStyleSheet(
        QString("QToolButton { background: %1; border: none; border-radius: 16px; padding: 0; }"
                "QToolButton:hover { background: %2; }"
                "QToolButton:disabled { background: %3; }")
            .arg(scheme.primary.name(), ui::mix(scheme.primary, scheme.onPrimary, 0.08).name(),
                 white(0.12).name(QColor::HexArgb)));
    m_shownPlaying.reset(); // the icon's colour comes from the theme too
    refresh();
}

void CropPage::place() {
    const QRect inner =
        m_area->rect().adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
    const QRectF fit = edit::cropLetterbox(QSizeF(inner.size()), m_aspect);
    // The fit is relative to the inset rectangle, so its corner is added back: an inner left of 16
    // and a fit left of 175 put the box at 191. Rounding gives whole pixels.
    const QRect box(inner.left() + qRound(fit.left()), inner.top() + qRound(fit.top()),
                    qRound(fit.width()), qRound(fit.height()));
    m_box->setGeometry(box);
    // Both are children of the box, so they start at its corner. They share one size so that a
    // point on the drawing is the same point of the picture.
    m_view->setGeometry(QRect(QPoint(), box.size()));
    m_drawing->setGeometry(QRect(QPoint(), box.size()));
}

void CropPage::resizeEvent(QResizeEvent* event) {
    ui::Page::resizeEvent(event);
    place();
}

void CropPage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void CropPage::hideEvent(QHideEvent* event) {
    ui::Page::hideEvent(event);
    // Hidden because it left its navigator (not merely covered): it is going away.
    const ui::Navigator* navigator = ui::Navigator::of(this);
    // leave() is not undone when the page is shown again, so a page that is only covered must not
    // reach it.
    if (!navigator || !navigator->routeOf(this))
        leave();
}

// Runs its work once, whether hideEvent or the destructor gets here first.
void CropPage::leave() {
    if (m_left)
        return;
    m_left = true;
    if (m_player) {
        // Disconnected before the pause, so a change signalled by pausing no longer calls
        // refresh() on a page that is going away.
        disconnect(m_player, nullptr, this, nullptr);
        m_player->pause();
    }
}

// The first choice wins: once a pop has begun, further clicks are ignored.
void CropPage::finish(std::optional<CropResult> result) {
    if (m_closing)
        return;
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        return;
    // Set after the navigator is found, so an attempt without one does not block a later try, and
    // before the pop, so a call made during it returns at once.
    m_closing = true;
    std::optional<QVariant> value;
    if (result)
        value = QVariant::fromValue(*result);
    navigator->pop(this, std::move(value));
}

// The point is in the drawing's own pixels, matching the size passed along. A press that hits
// nothing leaves the grip empty, and drag() then ignores the moves.
void CropPage::press(QPointF at) {
    m_state.grip = edit::pickCropGrip(m_state.rect, QSizeF(m_drawing->size()), at);
    refresh();
}

void CropPage::drag(QPointF delta) {
    if (!m_state.grip)
        return;
    // The movement and the size are both in the drawing's pixels, while the rectangle is in
    // fractions. The grip chosen at the press holds until release(), even if the pointer passes
    // over another corner.
    m_state.rect = edit::dragCrop(m_state.rect, *m_state.grip, delta, QSizeF(m_drawing->size()));
    refresh();
}

// The rectangle stays as dragged; clearing the grip returns mouse moves to choosing the cursor.
void CropPage::release() {
    m_state.grip.reset();
    refresh();
}

} // namespace orvane::video
