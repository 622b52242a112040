#include "ui/mbar_demo.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QPointer<mbar_demo>& sharedSlot() {
    static QPointer<mbar_demo> slot;
    return slot;
}

} // namespace

mbar_demo* mbar_demo::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot = new mbar_demo();
    }
    return slot;
}

void mbar_demo::releaseUnowned() {
    auto& slot = sharedSlot();
    if (slot && !slot->parent()) {
        delete slot.data();
    }
}

mbar_demo::mbar_demo() : QMenuBar(nullptr) {
    setObjectName(QStringLiteral("mbar_demo"));
    Untitled0();
    Untitled1();
}

void mbar_demo::addNamedMenu(std::string_view name) {
    for (const auto& record : hashdemo::menus::kMenus) {
        if (record.name == name) {
            QMenu* menu = addMenu(qs(record.text));
            menu->setObjectName(qs(record.name));
            // A menu is a window of its own: it takes the font of the window
            // that shows the bar, like every other control.
            menu->setAttribute(Qt::WA_WindowPropagation);
        }
    }
    for (const auto& item : hashdemo::menus::kItems) {
        if (item.menu == name) {
            addItem(item);
        }
    }
}

void mbar_demo::addItem(const hashdemo::menus::ItemRecord& item) {
    using hashdemo::menus::ItemKind;
    // Each item finds its menu again by name, so the table alone decides
    // where it stands.
    auto* menu = findChild<QMenu*>(qs(item.menu));
    auto* action = new QAction(menu);
    action->setObjectName(qs(item.name));
    action->setEnabled(true);
    if (item.kind == ItemKind::Separator) {
        action->setSeparator(true);
    } else {
        action->setText(qs(item.text));
        // Spelled out: QKeySequence::Quit is empty on some platforms
        // (offscreen among them).
        action->setShortcut(QKeySequence(qs(item.shortcut)));
    }
    if (item.kind == ItemKind::Quit) {
        action->setMenuRole(QAction::QuitRole);
        // Straight to the application: quitting runs no handler of ours.
        connect(action, &QAction::triggered, qApp, &QCoreApplication::quit);
    } else {
        action->setMenuRole(QAction::NoRole);
    }
    menu->addAction(action);
}

void mbar_demo::Untitled0() {
    addNamedMenu("menu_file");
}

void mbar_demo::Untitled1() {
    addNamedMenu("menu_edit");
}
