/*
 * Decides what a one-field question lets through while typing and what its finished text means.
 * While typing, inputFilter() picks a filter that either adds emoji selectors or drops characters,
 * and both kinds recompute the cursor and composing positions to fit the new text. For the
 * finished text, error() and value() both start from trimmed() and share parseNumber(), so a
 * numeric text that passes error() also yields a value. Nothing here keeps state between calls
 * apart from the two compiled patterns.
 */
#include "orvane_ui/text_rules.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringView>
#include <cmath>

namespace orvane::ui {
namespace {

// Every value accepted here is below 0x10000, so a candidate is one UTF-16 unit long.
bool isEmojiCandidate(char32_t c) {
    if ((c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B05 && c <= 0x2B07) ||
        (c >= 0x23E9 && c <= 0x23FA))
        return true;
    switch (c) {
    case 0x231A:
    case 0x231B:
    case 0x2328:
    case 0x23CF:
    case 0x25B6:
    case 0x25C0:
    case 0x2934:
    case 0x2935:
    case 0x2B1B:
    case 0x2B1C:
    case 0x2B50:
    case 0x2B55:
    case 0x3030:
    case 0x303D:
    case 0x3297:
    case 0x3299:
        return true;
    default:
        return false;
    }
}

// What may follow a candidate without it needing the colour selector.
bool settlesCandidate(char32_t c) {
    // Because 0xFE0F counts as settled, colouring a text a second time adds nothing, which matters
    // when the filter runs on each edit.
    return c == 0xFE0F || c == 0xFE0E || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3;
}

// The code point starting at `i` and its length in UTF-16 units; a lone surrogate stands
// for itself.
std::pair<char32_t, int> codePointAt(const QString& s, qsizetype i) {
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, s.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// QChar::isDigit would also accept the digits of other scripts, so the range is spelled out.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Trusted numbers only: an optional sign, digits with at most one decimal point, an
// optional exponent. Names like "nan" or "inf" never count as numbers here.
const QRegularExpression& decimalPattern() {
    // Matches "5.", ".5" and "-1.5e3", but not "." or "1e". The pattern is compiled once, on first
    // use.
    static const QRegularExpression re(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    return re;
}

const QRegularExpression& wholePattern() {
    static const QRegularExpression re(R"(^[+-]?\d+$)");
    return re;
}

// The number `text` stands for: whole when written as one, else real (when allowed).
std::optional<QVariant> parseNumber(const QString& text, bool decimals) {
    // A whole number too big for qlonglong, such as 9223372036854775808, falls through to the
    // double branch when decimals are allowed and is refused otherwise.
    if (wholePattern().match(text).hasMatch()) {
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
        if (!decimals)
            return std::nullopt;
    }
    if (!decimals || !decimalPattern().match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double real = text.toDouble(&ok);
    // "1e400" fits the pattern but no finite double holds it, so it gives no number.
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    return QVariant(real);
}

} // namespace

QString OrvaneEmoji::colour(const QString& text) {
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        const qsizetype next = i + length;
        bool needsSelector = false;
        // A candidate at the very end also needs the selector, and next must be checked before it
        // is read.
        if (isEmojiCandidate(c))
            needsSelector = next >= text.size() || !settlesCandidate(codePointAt(text, next).first);
        // Copying starts at the first missing selector: everything before it is taken over in one
        // go, and later code points are appended one by one. Text that needs nothing is never
        // copied.
        if (needsSelector && !changed) {
            out.reserve(text.size() + 4);
            out.append(QStringView(text).left(i));
            changed = true;
        }
        if (changed) {
            out.append(QStringView(text).mid(i, length));
            if (needsSelector)
                out.append(QChar(0xFE0F));
        }
        i = next;
    }
    return changed ? out : text;
}

TextEdit OrvaneEmoji::format(const TextEdit& edit) {
    QString coloured = colour(edit.text);
    if (coloured.size() == edit.text.size())
        return edit; // colour only ever adds characters
    // A position moves to the length of the coloured text before it. For U+2B50 followed by "a",
    // the cursor at 2 becomes 3, because one selector was added in front of it.
    const auto move = [&edit](int position) {
        const int clamped = std::min<int>(position, int(edit.text.size()));
        return int(colour(edit.text.left(clamped)).size());
    };
    TextEdit out = edit;
    out.text = std::move(coloured);
    if (edit.selectionBase >= 0 && edit.selectionExtent >= 0) {
        out.selectionBase = move(edit.selectionBase);
        out.selectionExtent = move(edit.selectionExtent);
    }
    if (edit.composingStart >= 0 && edit.composingEnd >= 0) {
        out.composingStart = move(edit.composingStart);
        out.composingEnd = move(edit.composingEnd);
    }
    return out;
}

QString PublicPinInput::pin(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (isAsciiDigit(c))
            digits.append(c);
    // The "T" is dropped with the other non-digits and put back, so "T123" and "12a3" both give
    // "T123" and a second pass changes nothing.
    return digits.isEmpty() ? QString() : "T" + digits;
}

TextFormatter PublicPinInput::formatters() {
    return [](const TextEdit& edit) { return keepOnly(edit, isAsciiDigit); };
}

TextEdit keepOnly(const TextEdit& edit, const std::function<bool(QChar)>& keep) {
    QString kept;
    kept.reserve(edit.text.size());
    // keptBefore[i]: how many characters of the first i survive.
    std::vector<int> keptBefore(size_t(edit.text.size()) + 1, 0);
    // For "1a2" with digits kept, keptBefore becomes 0, 1, 1, 2, so a cursor at 2 moves to 1 and
    // one at 3 moves to 2. The extra entry serves a position at the end of the text.
    for (qsizetype i = 0; i < edit.text.size(); ++i) {
        if (keep(edit.text.at(i)))
            kept.append(edit.text.at(i));
        keptBefore[size_t(i) + 1] = int(kept.size());
    }
    if (kept.size() == edit.text.size())
        return edit;
    // Negative positions mean "none" and pass through unchanged; those past the end are clamped
    // before the lookup.
    const auto move = [&](int position) {
        return position < 0 ? position
                            : keptBefore[size_t(std::min<int>(position, int(edit.text.size())))];
    };
    return {kept, move(edit.selectionBase), move(edit.selectionExtent), move(edit.composingStart),
            move(edit.composingEnd)};
}

QString numberText(double x) {
    // Below 1e15 a whole double converts to qlonglong exactly, so 14400.0 reads "14400". The
    // finite check comes first because converting infinity to an integer is undefined.
    if (std::isfinite(x) && x == std::floor(x) && std::abs(x) < 1e15)
        return QString::number(qlonglong(x));
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

TextFormatter TextQuestion::inputFilter() const {
    switch (kind) {
    case OrvaneTextKind::name:
    case OrvaneTextKind::message:
        return OrvaneEmoji::formatter();
    case OrvaneTextKind::pin:
    case OrvaneTextKind::publicPin:
        return PublicPinInput::formatters();
    case OrvaneTextKind::number:
        // The flag is captured by value, so the filter may outlive the question.
        return [decimals = decimals](const TextEdit& edit) {
            return keepOnly(edit, [decimals](QChar c) {
                // The filter checks single characters, not their order: "1-2" can be typed, and
                // error() then rejects it.
                return isAsciiDigit(c) || c == u'-' || (decimals && (c == u'.' || c == u','));
            });
        };
    case OrvaneTextKind::plain:
    case OrvaneTextKind::password:
    case OrvaneTextKind::phone:
    case OrvaneTextKind::url:
        break;
    }
    // An empty function tells the caller there is nothing to filter; GrowingTextEdit::format()
    // returns early on it.
    return {};
}

QString TextQuestion::trimmed(const QString& text) const {
    switch (kind) {
    case OrvaneTextKind::password:
        return text;
    case OrvaneTextKind::publicPin:
        return PublicPinInput::pin(text);
    default:
        return text.trimmed();
    }
}

QString TextQuestion::error(const QString& text) const {
    const QString t = trimmed(text);
    // A limit alone makes a question numeric, whatever its kind. allowEmpty counts only for the
    // others.
    if (!numeric())
        return t.isEmpty() && !allowEmpty ? QStringLiteral("Type something.") : QString();
    if (t.isEmpty())
        return QStringLiteral("Type a number.");
    const std::optional<QVariant> number = parseNumber(t, decimals);
    if (!number)
        return decimals ? QStringLiteral("A number.") : QStringLiteral("A whole number.");
    const double x = number->toDouble();
    // Both limits are inclusive: with 1 and 10 set, 10 passes and 11 gives "Use 1 to 10.". When
    // just one limit is set, it must be the one that was broken, so the sentences below need no
    // further comparison.
    if ((lower && x < *lower) || (upper && x > *upper)) {
        if (lower && upper)
            return "Use " + numberText(*lower) + " to " + numberText(*upper) + ".";
        if (upper)
            return "At most " + numberText(*upper) + ".";
        return "At least " + numberText(*lower) + ".";
    }
    return {};
}

QVariant TextQuestion::value(const QString& text) const {
    const QString t = trimmed(text);
    if (!numeric())
        return t;
    return parseNumber(t, decimals).value_or(QVariant());
}

} // namespace orvane::ui
