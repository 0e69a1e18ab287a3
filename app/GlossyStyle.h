#pragma once
// The program's visual style "Glossy": a style sheet compiled into the program.

#include <QString>

class QApplication;

namespace vistrel {

inline constexpr const char* kGlossyStyleResource = ":/glossy/Glossy.qss";

// Applies the style sheet at `resource` to `app`. When it cannot be read, shows an
// error box and leaves the default look; returns whether the style is in force.
bool ApplyGlossyStyle(QApplication& app, const QString& resource = QString::fromLatin1(kGlossyStyleResource));

}  // namespace vistrel
