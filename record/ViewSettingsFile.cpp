/*
 * Maps the view's Paint entry between the settings file and ViewSettings; reading opens the file
 * itself, while writing only fills a document that the caller writes as a whole.
 */
#include "ViewSettingsFile.h"

#include "ProfileDocument.h"
#include "ProfileFile.h"

namespace vistrel {

namespace {
constexpr const char* kView = "View";
}  // namespace

ViewSettings ReadViewSettings(const QString& settingsPath) {
    const ProfileFile file(settingsPath);
    ViewSettings settings;
    const std::optional<std::string> paint = file.ReadString(kView, "Paint");
    // Any other value, or none at all, keeps the default the struct starts with.
    if (paint && QString::fromStdString(*paint).compare(MarkPaintingName(MarkPainting::Counted), Qt::CaseInsensitive) == 0)
        settings.paint = MarkPainting::Counted;
    return settings;
}

void WriteViewSettings(ProfileDocument& document, const ViewSettings& settings) {
    document.SetValue(kView, "Paint", MarkPaintingName(settings.paint));
}

}  // namespace vistrel
