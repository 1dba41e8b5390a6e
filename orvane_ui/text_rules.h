#pragma once
// The rules behind one-field questions, free of widgets: what each kind of text lets
// through, how it is trimmed, which sentence tells the user what to type, and the value a
// confirmed answer gives.

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace orvane::ui {

// The kind of text a question asks for; it decides the input filter, the trimming and the
// value returned.
enum class OrvaneTextKind { plain, name, message, password, pin, publicPin, number, phone, url };

// A text being edited: the text, the selection (base and extent, -1 when there is none)
// and the range an input method is composing (-1 when none). Positions are in UTF-16 units.
struct TextEdit {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    static TextEdit at(QString text, int cursor) { return {std::move(text), cursor, cursor}; }
    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// Rewrites an edit as it is typed (an input filter).
using TextFormatter = std::function<TextEdit(const TextEdit&)>;

// Gives symbols that have both a text and an emoji form their colour (emoji) form.
struct OrvaneEmoji {
    // `text` with U+FE0F after every emoji candidate that has no presentation selector,
    // skin tone or keycap after it. Returns `text` itself (shared, not copied) when nothing
    // needs adding.
    static QString colour(const QString& text);
    // Applies `colour` while typing and keeps the cursor after the same character.
    static TextEdit format(const TextEdit& edit);
    static TextFormatter formatter() { return &OrvaneEmoji::format; }
};

// PINs that are shown in public carry a "T" in front of their digits.
struct PublicPinInput {
    // "T" followed by the digits of `text`, or the empty text when it has none.
    static QString pin(const QString& text);
    // Lets only digits through.
    static TextFormatter formatters();
};

// Keeps only the characters `keep` accepts, moving every position to stay after the same
// kept character.
TextEdit keepOnly(const TextEdit& edit, const std::function<bool(QChar)>& keep);

// A limit or a number as the user reads it: "5", "14400", "0.2".
QString numberText(double x);

// What a one-field question asks, as far as its rules go.
struct TextQuestion {
    OrvaneTextKind kind = OrvaneTextKind::plain;
    bool allowEmpty = false;
    bool decimals = false;
    std::optional<double> lower;
    std::optional<double> upper;

    bool numeric() const { return kind == OrvaneTextKind::number || lower || upper; }
    // The input filter of the kind, or nothing when the kind lets everything through.
    TextFormatter inputFilter() const;
    // The text the rules look at: trimmed at both ends, except a password (as typed) and a
    // public PIN (its PIN).
    QString trimmed(const QString& text) const;
    // The sentence that says what is wrong with `text`, or the empty text when nothing is.
    QString error(const QString& text) const;
    // The answer `text` gives when it has no error: a number (qlonglong when typed as a
    // whole number, else double) for numeric questions, else the trimmed text.
    QVariant value(const QString& text) const;
};

} // namespace orvane::ui
