#include "LanguageSwitch.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

#include "CaptionTables.h"

namespace vistrel {

namespace {

constexpr const char* kKindProperty = "vistrelButtonKind";

// The Escape shortcut that gives a button of kind No its cancel role; one per button,
// made on first use.
QShortcut* CancelShortcutOf(QPushButton* button) {
    const QString name = button->objectName() + QStringLiteral("_cancel");
    for (QShortcut* shortcut : button->findChildren<QShortcut*>(name, Qt::FindDirectChildrenOnly))
        return shortcut;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), button);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled()) button->click();
    });
    return shortcut;
}

void SetCaption(QWidget* window, const char* item, const QString& text) {
    const QString name = QString::fromLatin1(item);
    if (auto* menu = window->findChild<QMenu*>(name)) return menu->setTitle(text);
    if (auto* action = window->findChild<QAction*>(name)) return action->setText(text);
    if (auto* group = window->findChild<QGroupBox*>(name)) return group->setTitle(text);
    if (auto* button = window->findChild<QAbstractButton*>(name)) return button->setText(text);
    if (auto* label = window->findChild<QLabel*>(name)) return label->setText(text);
}

}  // namespace

void SetButtonKind(QPushButton* button, ButtonKind kind) {
    QStyle* style = button->style();
    const bool ok = kind == ButtonKind::OK;
    button->setIcon(style->standardIcon(ok ? QStyle::SP_DialogOkButton : QStyle::SP_DialogNoButton,
                                        nullptr, button));
    button->setDefault(ok);
    if (!ok) button->setAutoDefault(false);
    CancelShortcutOf(button)->setEnabled(!ok);
    button->setProperty(kKindProperty, ok ? QStringLiteral("OK") : QStringLiteral("No"));
    // A style sheet may draw the kinds apart by this property: it is matched at polish.
    style->unpolish(button);
    style->polish(button);
    button->setText(ok ? QStringLiteral("OK") : QStringLiteral("&No"));
}

ButtonKind KindOf(const QPushButton* button) {
    return button->property(kKindProperty).toString() == QStringLiteral("No") ? ButtonKind::No : ButtonKind::OK;
}

void ShowStartForm(QPushButton* button) {
    SetButtonKind(button, ButtonKind::OK);
    button->setText(StartText(LanguageIdxOf(button)));
}

void ShowStopForm(QPushButton* button) {
    SetButtonKind(button, ButtonKind::No);
    button->setText(StopText(LanguageIdxOf(button)));
}

void SwitchLanguage(QWidget* window, int language) {
    language = LanguageOf(language);

    if (auto* button = window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))) {  // kept name: the Start/Stop button
        // "Running" is the view host's own enabled flag, as set by Start/Stop and by
        // loading a picture, not whether a camera captures (nor whether a parent of the
        // host is disabled).
        auto* view = window->findChild<QWidget*>(QStringLiteral("FireMonkeyContainer1"));  // kept name: the detection view's host
        const bool running = view && !view->testAttribute(Qt::WA_ForceDisabled);
        SetButtonKind(button, running ? ButtonKind::No : ButtonKind::OK);
        button->setText(CaptionText(language, running ? kStopTextRow : kStartTextRow));
    }

    SetLanguageIdx(window, language);
    ApplyCaptions(window, language);
}

void ApplyCaptions(QWidget* root, int language) {
    const auto& rows = CaptionRows();
    for (int row = kStopTextRow + 1; row < kCaptionRowCount; ++row)
        SetCaption(root, rows[std::size_t(row)].item, CaptionText(language, row));
}

const char* LanguageMenuItemFor(int stored) {
    switch (LanguageOf(stored)) {
        case kLanguageEnglishUS: return "English1";
        case kLanguageChineseTaiwan: return "English2";
        default: return "ChineseChina1";
    }
}

QFont GroupBoxFont() {
    QFont font;
    font.setFamilies({QStringLiteral("微軟正黑體"), QStringLiteral("Microsoft JhengHei"),
                      QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

}  // namespace vistrel
