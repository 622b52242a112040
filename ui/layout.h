/*
 * Holds the window's geometry, texts and starting states as compile-time constants. Each row of
 * the control table gives a control its box, its page and its tab position, and the members of a
 * control array share one name and differ by index. The same rows feed the font choice:
 * fixedTextsFit measures their texts, and layoutFont starts from the window record's pixel size.
 * The Page values, the rows' page column and the order of the navigation rows all rest on the same
 * page numbers, so they have to change together.
 */
#pragma once
// The main window's layout as data: one record for the window and one per
// control, in the order the controls are built. CreateControls walks
// kControls from top to bottom; nothing else places a control.

#include "analysis/coll_test.h"
#include "analysis/stat_test.h"
#include "run/timing_test.h"

#include <array>
#include <string_view>

namespace hashdemo::layout {

// kWindow fills this with designated initializers, which C++ requires in declaration order. Moving
// a field here means moving it there too, and a field left out of kWindow silently becomes zero,
// false or empty.
struct WindowRecord {
    std::string_view title;
    // With kWindow's 500 by 375, the page panel ends at 180 + 300 = 480 across and 20 + 330 = 350
    // down, which leaves margins of 20 and 25 pixels. A wider or taller panel has to stay within
    // these.
    int width, height; // content area below the menu bar, in pixels
    // The lower limit must not exceed the upper one, and the starting size has to lie between
    // them: 500 by 375 is well inside 64 to 32000.
    int minWidth, minHeight;
    int maxWidth, maxHeight;
    bool resizeable;
    bool closeButton, minimizeButton, maximizeButton;
    bool visible; // a new window stays hidden until it is shown
    bool menuBarVisible;
    // layoutFont counts down from this value: 11 makes it test 11, 10 and 9, then settle on 8. At
    // 8 or below its loop does not run at all, and the result is 8 pixels whatever stands here.
    int fontPixels; // the system font at this pixel size, or smaller if a fixed text needs it
};

// clang-format off
inline constexpr WindowRecord kWindow = {
    .title = "Demonstrating Hash",
    .width = 500, .height = 375,
    .minWidth = 64, .minHeight = 64,
    .maxWidth = 32000, .maxHeight = 32000,
    .resizeable = false,
    .closeButton = false, .minimizeButton = false, .maximizeButton = false,
    .visible = false,
    .menuBarVisible = true,
    .fontPixels = 11,
};
// clang-format on

enum class Kind {
    // fixedTextsFit measures Label, Field and the two button kinds and skips the others. A new
    // kind that shows a fixed text has to be added there, or its text has no say in the font size.
    ListBox,
    // The panel's row stands ahead of every row that lies on a page. Keep it there, since the
    // table is walked from top to bottom and the page controls are placed relative to the panel.
    PagePanel,
    Label,
    Popup,
    // Both button kinds lose 12 pixels of width to frame and padding when their caption is
    // measured: "Choose a file" has 150 - 12 = 138 pixels, "Run Test" has 100 - 12 = 88.
    BevelButton,
    PushButton,
    // The timer's row carries an empty box and no text; only its name and kind tell anything about
    // it.
    Timer,
    // Fields start out as "0", and that is the text the font choice measures. A longer result
    // written later does not change the font, so it may be wider than the box.
    Field,
    Progress
};

// The page a control lies on; kOnWindow for the two controls outside the
// page panel (and for the timer, which is not drawn at all).
enum Page : int {
    // Being negative, this value must be ruled out before a page number is used as an array index.
    kOnWindow = -1,
    kSetup = 0,
    kStatistics = 1,
    kCollisions = 2,
    kTiming = 3,
    // Cascade has the highest number because it has no navigation row. Rows 0 to 3 then match
    // Setup, Statistics, Collisions and Timing; a page without a row placed earlier would shift
    // the rows after it onto the wrong pages.
    kCascade = 4
};
// Counts the pages 0 to 4 and leaves out kOnWindow. It is not derived from the enum, so a new page
// needs it raised by hand.
inline constexpr int kPageCount = 5;

// All four enums, Kind, Align, Style and Lines, are opened into this namespace by the using enum
// lines below, so no two of them may share an enumerator name. That is why the empty choices read
// NoAlign and NoLines rather than one common word.
enum class Align { NoAlign, Left, Right };
// fixedTextsFit tests for Bold and Underlined by name, so a further style would be measured as if
// it were Plain.
enum class Style { Plain, Bold, Underlined };
// Only Multi lets a text wrap when it is measured; NoLines counts as a single line. The two Multi
// labels on the Statistics page are 35 pixels high, room for two lines of at most 17 pixels each.
enum class Lines { NoLines, Single, Multi };

// Real indexes start at 0, so -1 cannot collide with a member of a control array.
inline constexpr int kNoIndex = -1; // not a member of a control array

// The two labels the window writes to: the loaded file's report and the
// status line of a test run.
inline constexpr int kFileInfoLabel = 3;
// These are values of the index column under lbl_demo, not positions in kControls: label 3 is
// element 7 of the array, and label 30 is element 56.
inline constexpr int kStatusLabel = 30;
// Lower than every real tab value, so rows that carry it must be skipped rather than sorted, or
// they would come first. The timer and the progress bar use it.
inline constexpr int kNoTab = -1; // outside tab navigation

// The rows of kControls are filled by position, so the field order here is the column order there.
// Swapping two neighbouring int fields would still compile and would quietly misplace every
// control.
struct ControlRecord {
    std::string_view name;
    // Name and index together identify a control, and each pair may occur only once. Labels are
    // numbered through across all pages, 0 to 31, while each fld_ array starts again at 0.
    int index;
    Kind kind;
    // A plain int that takes the unscoped Page values without a cast, so the compiler does not
    // reject a number that is no page.
    int page;
    // For a control on a page the panel's corner has to be subtracted: label 9 at 200, 180 lies at
    // 20, 160 within the panel.
    int left, top, width, height; // window content coordinates, also on pages
    // Independent of the row's place in the table: the last two rows continue the Collisions page
    // with 11 and 12. Gaps occur too, as Setup goes from 6 to 8.
    int tab;                      // order within the page (or the window)
    // Read as UTF-8. The view does not own its characters, so it must point at text that lives as
    // long as the program, such as a literal.
    std::string_view text;
    Align align;
    Style style;
    Lines lines;
    // False only for btn_demo, so the test cannot be started from it until something enables it.
    bool enabled;
    // The control's own starting state, apart from which page is showing: the headings of all five
    // pages are marked visible at the same spot, 200, 30. Only the progress bar starts hidden.
    bool visible;
};

// The result pages' headings and labels are the core's own (kStatLabels...),
// so that the window and the batch tool show the same words.

// Where the page panel sits; controls on a page are placed relative to it.
inline constexpr int kPageLeft = 180;
// Both numbers repeat the page_demo row's left and top. If the panel moves, change them along with
// that row, or the controls shift within the panel.
inline constexpr int kPageTop = 20;

inline constexpr int kTimerPeriodMs = 500; // tmr_updt: single shot, armed when built
// Loops can report more than this. On a bar with this maximum, ProgressBar shows 104 as 100 while
// latest() still returns 104.
inline constexpr int kProgressMaximum = 100;

using enum Kind;
using enum Align;
using enum Style;
using enum Lines;

// clang-format off
inline constexpr std::array<ControlRecord, 60> kControls = {{
//   name          index            kind          page           left   top  wide  high      tab text                                         align     style        lines     enabled visible
    {"list_demo",  kNoIndex,        ListBox,      kOnWindow,      20,   20,  150,  100,       2, "",                                          NoAlign,  Plain,       NoLines,  true,   true},
    {"page_demo",  kNoIndex,        PagePanel,    kOnWindow,     180,   20,  300,  330,       3, "",                                          NoAlign,  Plain,       NoLines,  true,   true},
    {"lbl_demo",   0,               Label,        kSetup,        200,   30,  200,   20,       0, "SETUP PANEL",                               Left,     Bold,        Single,   true,   true},
    {"lbl_demo",   1,               Label,        kSetup,        200,   60,  100,   20,       1, "Hash function",                             Right,    Plain,       Single,   true,   true},
    {"pop_hash",   kNoIndex,        Popup,        kSetup,        310,   60,  150,   20,       2, "",                                          NoAlign,  Plain,       NoLines,  true,   true},
    {"lbl_demo",   2,               Label,        kSetup,        200,   90,  100,   20,       3, "Test File",                                 Right,    Plain,       Single,   true,   true},
    {"btn_file",   kNoIndex,        BevelButton,  kSetup,        310,   90,  150,   22,       4, "Choose a file",                             NoAlign,  Plain,       NoLines,  true,   true},
    {"lbl_demo",   kFileInfoLabel,  Label,        kSetup,        200,  125,  260,   75,       5, "no file selected",                          Left,     Plain,       Multi,    true,   true},
    {"btn_demo",   kNoIndex,        PushButton,   kSetup,        350,  300,  100,   20,       6, "Run Test",                                  NoAlign,  Plain,       NoLines,  false,  true},
    {"tmr_updt",   kNoIndex,        Timer,        kOnWindow,       0,    0,    0,    0,  kNoTab, "",                                          NoAlign,  Plain,       NoLines,  true,   true},
    {"lbl_demo",   4,               Label,        kStatistics,   200,   30,  200,   20,       0, kStatHeading,                                Left,     Bold,        Single,   true,   true},
    {"lbl_demo",   5,               Label,        kStatistics,   200,   60,  100,   20,       1, kStatLabels[0],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   6,               Label,        kStatistics,   200,   85,  100,   20,       2, kStatLabels[1],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   7,               Label,        kStatistics,   200,  120,  100,   20,       3, kStatLabels[2],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   8,               Label,        kStatistics,   200,  145,  100,   20,       4, kStatLabels[3],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   9,               Label,        kStatistics,   200,  180,  100,   35,       5, kStatLabels[4],                              Right,    Underlined,  Multi,    true,   true},
    {"lbl_demo",   10,              Label,        kStatistics,   200,  220,  100,   35,       6, kStatLabels[5],                              Right,    Underlined,  Multi,    true,   true},
    {"fld_stat",   0,               Field,        kStatistics,   310,   60,  150,   20,       7, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_stat",   1,               Field,        kStatistics,   310,   85,  150,   20,       8, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_stat",   2,               Field,        kStatistics,   310,  120,  150,   20,       9, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_stat",   3,               Field,        kStatistics,   310,  145,  150,   20,      10, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_stat",   4,               Field,        kStatistics,   310,  180,  150,   20,      11, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_stat",   5,               Field,        kStatistics,   310,  220,  150,   20,      12, "0",                                         Left,     Plain,       Single,   true,   true},
    {"lbl_demo",   11,              Label,        kCollisions,   200,   30,  200,   20,       0, kCollHeading,                                Left,     Bold,        Single,   true,   true},
    {"lbl_demo",   12,              Label,        kCollisions,   200,   60,  150,   20,       1, kCollLabels[0],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   13,              Label,        kCollisions,   200,   85,  150,   20,       2, kCollLabels[1],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   14,              Label,        kCollisions,   200,  125,  150,   20,       3, kCollLabels[2],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   15,              Label,        kCollisions,   200,  150,  150,   20,       4, kCollLabels[3],                              Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   16,              Label,        kCollisions,   200,  185,  150,   20,       5, kCollLabels[4],                              Right,    Underlined,  Single,   true,   true},
    {"fld_coll",   0,               Field,        kCollisions,   360,   60,  100,   20,       6, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_coll",   1,               Field,        kCollisions,   360,   85,  100,   20,       7, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_coll",   2,               Field,        kCollisions,   360,  125,  100,   20,       8, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_coll",   3,               Field,        kCollisions,   360,  150,  100,   20,       9, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_coll",   4,               Field,        kCollisions,   360,  185,  100,   20,      10, "0",                                         Left,     Plain,       Single,   true,   true},
    {"lbl_demo",   17,              Label,        kCascade,      200,   30,  200,   20,       0, "CASCADE TEST RESULTS",                      Left,     Bold,        Single,   true,   true},
    {"lbl_demo",   18,              Label,        kCascade,      200,   60,  250,   20,       1, "Average change in input (bits per word)",   Left,     Underlined,  Single,   true,   true},
    {"lbl_demo",   19,              Label,        kCascade,      200,  110,  250,   20,       2, "Average change in output (bits per hash)",  Left,     Underlined,  Single,   true,   true},
    {"lbl_demo",   20,              Label,        kCascade,      200,  165,  250,   20,       3, "Maximum number of bit swaps per word",      Left,     Underlined,  Single,   true,   true},
    {"lbl_demo",   21,              Label,        kCascade,      200,  250,  250,   20,       4, "Minimum number of bit swaps per word",      Left,     Underlined,  Single,   true,   true},
    {"lbl_demo",   22,              Label,        kCascade,      200,  190,  100,   20,       5, "Input",                                     Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   23,              Label,        kCascade,      200,  215,  100,   20,       6, "Output",                                    Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   24,              Label,        kCascade,      200,  280,  100,   20,       7, "Input",                                     Right,    Underlined,  Single,   true,   true},
    {"lbl_demo",   25,              Label,        kCascade,      200,  305,  100,   20,       8, "Output",                                    Right,    Underlined,  Single,   true,   true},
    {"fld_casc",   0,               Field,        kCascade,      250,   85,  200,   20,       9, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_casc",   1,               Field,        kCascade,      250,  135,  200,   20,      10, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_casc",   2,               Field,        kCascade,      310,  190,  100,   20,      11, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_casc",   3,               Field,        kCascade,      310,  215,  100,   20,      12, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_casc",   4,               Field,        kCascade,      310,  280,  100,   20,      13, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_casc",   5,               Field,        kCascade,      310,  305,  100,   20,      14, "0",                                         Left,     Plain,       Single,   true,   true},
    {"lbl_demo",   26,              Label,        kTiming,       200,   30,  200,   20,       0, kTimeHeading,                                Left,     Bold,        Single,   true,   true},
    {"lbl_demo",   27,              Label,        kTiming,       200,   60,  250,   20,       1, kTimeLabels[0],                              Left,     Underlined,  Single,   true,   true},
    {"lbl_demo",   28,              Label,        kTiming,       200,  120,  250,   20,       2, kTimeLabels[1],                              Left,     Underlined,  Single,   true,   true},
    {"lbl_demo",   29,              Label,        kTiming,       200,  182,  250,   20,       3, kTimeLabels[2],                              Left,     Underlined,  Single,   true,   true},
    {"fld_time",   0,               Field,        kTiming,       250,   85,  200,   20,       4, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_time",   1,               Field,        kTiming,       250,  145,  200,   20,       5, "0",                                         Left,     Plain,       Single,   true,   true},
    {"fld_time",   2,               Field,        kTiming,       250,  210,  200,   20,       6, "0",                                         Left,     Plain,       Single,   true,   true},
    {"lbl_demo",   kStatusLabel,    Label,        kSetup,        200,  210,  260,   20,       8, "",                                          Left,     Plain,       Single,   true,   true},
    {"prg_demo",   kNoIndex,        Progress,     kSetup,        200,  240,  260,   20,  kNoTab, "",                                          NoAlign,  Plain,       NoLines,  true,   false},
    {"lbl_demo",   31,              Label,        kCollisions,   200,  215,  150,   20,      11, kCollLabels[5],                              Right,    Underlined,  Single,   true,   true},
    {"fld_coll",   5,               Field,        kCollisions,   360,  215,  100,   20,      12, "0",                                         Left,     Plain,       Single,   true,   true},
}};
// clang-format on

// Rows of the navigation list; a row's index is the page it shows. The
// Cascade page has no row.
inline constexpr std::string_view kNavigationRows = "Setup%Statistics%Collisions%Timing";

} // namespace hashdemo::layout
