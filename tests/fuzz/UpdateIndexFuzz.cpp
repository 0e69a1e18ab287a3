// The update index reader: any body is either refused or gives, for every key, the
// value of the first member of that name; the index check through the About box is
// tested against a server elsewhere.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzTarget.h"
#include "UpdateIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto index = vistrel::UpdateIndex::Parse(body);
    QByteArray text = body;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Only a body that is one JSON object is accepted, and each such body is, unless it
    // carries a second byte order mark, which Qt would skip as well.
    FUZZ_CHECK(!index || document.isObject());
    FUZZ_CHECK(index || !document.isObject() || text.startsWith("\xEF\xBB\xBF"));
    if (!index) return 0;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto value = index->Value(it.key());
        FUZZ_CHECK(value.has_value());
        // Qt keeps the last of repeated keys, the index the first: only a key written
        // once and without escapes can be compared; a string member reads as its content.
        const bool once = !body.contains('\\') && body.count(it.key().toUtf8()) == 1;
        if (once && it.value().isString()) FUZZ_CHECK(*value == it.value().toString());
    }
    for (const char* key : {"file_name", "version", "website", "sha256"})
        FUZZ_CHECK(index->Value(QString::fromLatin1(key)).has_value() == object.contains(QLatin1String(key)));
    return 0;
}
