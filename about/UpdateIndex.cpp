/*
 * Parses the update index: the body, less a UTF-8 byte order mark, must first be accepted by
 * QJsonDocument as an object; MemberScanner then rereads the same text to list the top-level
 * members in order, each value as text, and Value returns the first member with a given key.
 * Because the text was validated first, the scanner only tracks quotes, escapes and bracket depth.
 */
#include "UpdateIndex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vistrel {

namespace {

// Walks the top level of a JSON object text that QJsonDocument has already accepted.
// QJsonDocument keeps the last of repeated keys; the index needs the first, so the
// members are taken from the text in order.
class MemberScanner {
public:
    explicit MemberScanner(const QByteArray& text) : text_(text) {}

    std::optional<QList<QPair<QString, QString>>> Members() {
        QList<QPair<QString, QString>> members;
        SkipSpace();
        if (!Take('{')) return std::nullopt;
        SkipSpace();
        if (Take('}')) return members;
        for (;;) {
            SkipSpace();
            const qsizetype keyStart = pos_;
            // SkipValue succeeded, so at least one byte lies at keyStart; a key must be a string.
            if (!SkipValue() || text_[keyStart] != '"') return std::nullopt;
            const auto key = StringToken(text_.mid(keyStart, pos_ - keyStart));
            SkipSpace();
            if (!key || !Take(':')) return std::nullopt;
            SkipSpace();
            const qsizetype valueStart = pos_;
            if (!SkipValue()) return std::nullopt;
            const auto value = ValueText(text_.mid(valueStart, pos_ - valueStart));
            if (!value) return std::nullopt;
            members.append({*key, *value});
            SkipSpace();
            if (Take('}')) return members;
            if (!Take(',')) return std::nullopt;
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    void SkipSpace() {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Take(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // A backslash skips the next byte, so in "a\"b" the escaped quote does not end the string.
    bool SkipString() {  // at the opening quote
        ++pos_;
        while (!AtEnd()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c == '\\') ++pos_;
        }
        return false;
    }
    // One depth counts both bracket kinds, relying on the prior validation that they pair; strings
    // are skipped whole, so in {"a":[1,"]"]} the quoted bracket is not counted.
    bool SkipValue() {
        if (AtEnd()) return false;
        const char first = text_[pos_];
        if (first == '"') return SkipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (!AtEnd()) {
                const char c = text_[pos_];
                if (c == '"') {
                    if (!SkipString()) return false;
                    continue;
                }
                ++pos_;
                if (c == '{' || c == '[') ++depth;
                if ((c == '}' || c == ']') && --depth == 0) return true;
            }
            return false;
        }
        // A number, true, false or null runs to the next separator or space: 12.5 ends before the
        // comma.
        const qsizetype start = pos_;
        while (!AtEnd() && !QByteArrayView(",}] \t\r\n").contains(text_[pos_])) ++pos_;
        return pos_ > start;
    }

    static std::optional<QString> StringToken(const QByteArray& token) {
        const QJsonDocument doc = QJsonDocument::fromJson('[' + token + ']');
        if (!doc.isArray() || !doc.array().at(0).isString()) return std::nullopt;
        return doc.array().at(0).toString();
    }
    static std::optional<QString> ValueText(const QByteArray& token) {
        if (token.startsWith('"')) return StringToken(token);
        if (token.startsWith('{') || token.startsWith('['))
            return QString::fromUtf8(QJsonDocument::fromJson(token).toJson(QJsonDocument::Compact));
        return QString::fromUtf8(token);  // number, true, false or null as written
    }

    const QByteArray& text_;
    qsizetype pos_ = 0;
};

}  // namespace

std::optional<UpdateIndex> UpdateIndex::Parse(const QByteArray& body) {
    QByteArray text = body;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);  // a UTF-8 byte order mark
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    // The scanner holds a reference to text, which outlives it within this expression.
    auto members = MemberScanner(text).Members();
    if (!members) return std::nullopt;
    UpdateIndex index;
    index.members_ = std::move(*members);
    return index;
}

// A linear search where the first match wins: for {"v":"1","v":"2"}, Value("v") gives "1".
std::optional<QString> UpdateIndex::Value(const QString& key) const {
    for (const auto& [name, value] : members_)
        if (name == key) return value;
    return std::nullopt;
}

}  // namespace vistrel
