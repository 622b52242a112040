#pragma once
// The program's one menu bar: File with Quit, Edit with the standard editing
// commands. None of the items has a handler of ours: Quit goes straight to
// QCoreApplication::quit, and the Edit items act only where Qt's own editing
// applies (the window has no text input, so nowhere).

#include <QMenuBar>

#include <array>
#include <string_view>

class QAction;
class QMenu;

namespace hashdemo::menus {

enum class ItemKind { Quit, Item, Separator };

struct MenuRecord {
    std::string_view name;
    std::string_view text; // "&" marks the access letter
};

struct ItemRecord {
    std::string_view name;
    std::string_view menu; // name of the menu it stands in
    ItemKind kind;
    std::string_view text;     // "-" for a separator line
    std::string_view shortcut; // portable text ("Ctrl+Q" shows as Command-Q on macOS)
};

using enum ItemKind;

// clang-format off
inline constexpr std::array<MenuRecord, 2> kMenus = {{
    {"menu_file", "&File"},
    {"menu_edit", "&Edit"},
}};

inline constexpr std::array<ItemRecord, 9> kItems = {{
//   name             menu         kind       text            shortcut
    {"FileQuit",      "menu_file", Quit,      "&Quit",        "Ctrl+Q"},
    {"EditUndo",      "menu_edit", Item,      "&Undo",        "Ctrl+Z"},
    {"UntitledMenu1", "menu_edit", Separator, "-",            ""},
    {"EditCut",       "menu_edit", Item,      "Cu&t",         "Ctrl+X"},
    {"EditCopy",      "menu_edit", Item,      "&Copy",        "Ctrl+C"},
    {"EditPaste",     "menu_edit", Item,      "&Paste",       "Ctrl+V"},
    {"EditClear",     "menu_edit", Item,      "&Delete",      ""},
    {"UntitledMenu0", "menu_edit", Separator, "-",            ""},
    {"EditSelectAll", "menu_edit", Item,      "Select &All",  "Ctrl+A"},
}};
// clang-format on

} // namespace hashdemo::menus

class mbar_demo : public QMenuBar {
    Q_OBJECT
public:
    // The shared instance, built on first use. The window that installs it
    // takes ownership; once that window is gone the next request builds a
    // fresh bar.
    static mbar_demo* shared();
    // Deletes the shared bar if no window has taken it (end of the program).
    static void releaseUnowned();

    void Untitled0(); // the File menu
    void Untitled1(); // the Edit menu

private:
    mbar_demo();
    // The menu of that name and its items, all from the tables above.
    void addNamedMenu(std::string_view name);
    void addItem(const hashdemo::menus::ItemRecord& item);
};
