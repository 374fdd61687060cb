/*
 * Finds a short hint for the focused control and shows it when F11 is pressed. ControlHint tries,
 * in order, an edit's placeholder, the tooltip, the text of the label whose buddy is the control,
 * and for a radio button the title of its group box. The first non-empty one is passed to
 * ShowHintText. InstallHintKey binds the key per window.
 */
#include "dialogs/HintKey.h"

#include "dialogs/MsgDialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QTextEdit>

namespace tx {

namespace {

// Only these three edit classes carry a placeholder; any other widget gives an empty string, and
// the search moves on to the tooltip.
QString Placeholder(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->placeholderText();
    }
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(control)) {
        return edit->placeholderText();
    }
    if (auto* edit = qobject_cast<const QTextEdit*>(control)) {
        return edit->placeholderText();
    }
    return {};
}

// A label's text without its mnemonic marks ("&Name" gives "Name", "&&" gives "&").
QString WithoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An '&' followed by another character is dropped and the next character is kept, so
        // "Match &case" gives "Match case". A lone '&' at the end stays.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

QString BuddyLabelText(const QWidget* control) {
    // Searches every label in the control's top-level window, not just its siblings, and takes the
    // first whose buddy is the control.
    for (const QLabel* label : control->window()->findChildren<QLabel*>()) {
        if (label->buddy() == control) {
            return WithoutMnemonic(label->text());
        }
    }
    return {};
}

QString GroupTitle(const QWidget* control) {
    if (!qobject_cast<const QRadioButton*>(control)) {
        return {};
    }
    // Walks up the ancestors, so a radio button nested inside layouts or frames still finds its
    // group box; the nearest box wins.
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto* group = qobject_cast<const QGroupBox*>(w)) {
            return WithoutMnemonic(group->title());
        }
    }
    return {};
}

} // namespace

QString ControlHint(const QWidget* control) {
    if (!control) {
        return {};
    }
    // All four sources are computed before any is tested. For FindDlg's edit, which has no
    // placeholder or tooltip, the label gives "Find what:".
    for (const QString& hint :
         {Placeholder(control), control->toolTip(), BuddyLabelText(control), GroupTitle(control)}) {
        if (!hint.isEmpty()) {
            return hint;
        }
    }
    return {};
}

void ShowFocusedHint(QWidget* window) {
    // focusWidget can be null; ControlHint then returns empty and nothing is shown.
    const QString hint = ControlHint(window->focusWidget());
    if (!hint.isEmpty()) {
        ShowHintText(window, hint);
    }
}

void InstallHintKey(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F11), window);
    // The shortcut is a child of the window and is deleted with it. WindowShortcut makes it fire
    // only while that window is active.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window,
                     [window] { ShowFocusedHint(window); });
}

} // namespace tx
