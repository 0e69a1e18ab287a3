#pragma once
// The update server's "index.json": one JSON object whose members name the file on
// offer ("file_name"), its version ("version") and a web page ("website").

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vistrel {

class UpdateIndex {
public:
    // The members of `body`, or nothing when it is not one JSON object.
    static std::optional<UpdateIndex> Parse(const QByteArray& body);

    // The value of the first member named exactly `key` (case counts), as text: a JSON
    // string gives its content, any other value its JSON text ("2", "true", "null",
    // "[1,2]"). Nothing when there is no such member.
    std::optional<QString> Value(const QString& key) const;

private:
    QList<QPair<QString, QString>> members_;  // in the order of the text, repeats kept
};

}  // namespace vistrel
