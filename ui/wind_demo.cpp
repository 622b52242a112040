#include "ui/wind_demo.h"

#include "analysis/coll_test.h"
#include "analysis/stat_test.h"
#include "hash/hash_functions.h"
#include "run/hash_table.h"
#include "run/timing_test.h"
#include "ui/elided_label.h"
#include "ui/layout_font.h"
#include "ui/mbar_demo.h"
#include "ui/progress_pump.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

using namespace hashdemo;
using namespace hashdemo::layout;

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Qt draws "\n" as a line break; the file report uses carriage returns.
QString shownAsLines(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The widget of a record of any kind but the timer, in `parent`, before its
// name, place and state are set.
QWidget* newWidget(const ControlRecord& r, QWidget* parent) {
    switch (r.kind) {
    case Kind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setFocusPolicy(Qt::StrongFocus);
        return list;
    }
    case Kind::PagePanel: {
        auto* pages = new QStackedWidget(parent);
        for (int i = 0; i < kPageCount; ++i) {
            pages->addWidget(new QWidget(pages));
        }
        pages->setCurrentIndex(0);
        return pages;
    }
    case Kind::Label:
    case Kind::Field: {
        // Plain text always: a file name such as "<img src=x>.txt" must show
        // as those characters, never as markup.
        auto* label = new ElidedLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(qs(r.text));
        const Qt::Alignment horizontal = r.align == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
        if (r.lines == Lines::Multi) {
            label->setWordWrap(true);
            label->setAlignment(horizontal | Qt::AlignTop);
        } else {
            label->setAlignment(horizontal | Qt::AlignVCenter);
        }
        QFont font = label->font();
        font.setBold(r.style == Style::Bold);
        font.setUnderline(r.style == Style::Underlined);
        label->setFont(font);
        return label;
    }
    case Kind::Popup: {
        auto* popup = new QComboBox(parent);
        popup->setFocusPolicy(Qt::StrongFocus);
        return popup;
    }
    case Kind::BevelButton: {
        auto* button = new QPushButton(qs(r.text), parent);
        // Drawn as an ordinary button: Qt's flat buttons have no frame at
        // all and read as a label.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        return button;
    }
    case Kind::PushButton: {
        auto* button = new QPushButton(qs(r.text), parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    }
    case Kind::Progress: {
        auto* bar = new ProgressBar(parent);
        bar->setRange(0, kProgressMaximum);
        bar->setLatest(0);
        return bar;
    }
    case Kind::Timer:
        break;
    }
    return nullptr;
}

} // namespace

wind_demo::wind_demo(Seams seams) : QMainWindow(nullptr), seams_(withDefaults(std::move(seams))) {
    // The three lists are members, empty before any control exists.
    Layout();
    CreateControls();
    list_demo_Open();
    pop_hash_Open();
    Event_Open();
}

wind_demo::~wind_demo() = default;

void wind_demo::Layout() {
    setMenuBar(mbar_demo::shared());
    menuBar()->setVisible(kWindow.menuBarVisible);

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowCloseButtonHint, kWindow.closeButton);
    flags.setFlag(Qt::WindowMinimizeButtonHint, kWindow.minimizeButton);
    flags.setFlag(Qt::WindowMaximizeButtonHint, kWindow.maximizeButton);
    setWindowFlags(flags);
    setWindowTitle(qs(kWindow.title));
    // One size for every control, the menu bar included; set before any
    // control exists, so that each starts from it.
    setFont(layoutFont(QApplication::font()));

    // The layout's coordinates are those of the area below the menu bar, so
    // that area is a widget of its own with exactly the window's size.
    content_ = new QWidget(this);
    setCentralWidget(content_);
    if (kWindow.resizeable) {
        content_->resize(kWindow.width, kWindow.height);
        setMinimumSize(kWindow.minWidth, kWindow.minHeight);
        setMaximumSize(kWindow.maxWidth, kWindow.maxHeight);
    } else {
        content_->setFixedSize(kWindow.width, kWindow.height);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    setVisible(kWindow.visible);
}

void wind_demo::CreateControls() {
    for (const ControlRecord& record : kControls) {
        QObject* object = build(record);
        enter(record, object);
        attach(record, object);
    }
    applyTabOrder();
}

QWidget* wind_demo::parentFor(int page) const {
    if (page == kOnWindow) {
        return content_;
    }
    return find<QStackedWidget>("page_demo")->widget(page);
}

QObject* wind_demo::build(const ControlRecord& r) {
    if (r.kind == Kind::Timer) {
        auto* timer = new QTimer(this);
        timer->setObjectName(qs(r.name));
        timer->setSingleShot(true);
        timer->setInterval(kTimerPeriodMs);
        timer->start(); // armed when the window is built
        return timer;
    }

    QWidget* widget = newWidget(r, parentFor(r.page));
    widget->setObjectName(qs(r.name));
    if (r.page == kOnWindow) {
        widget->setGeometry(r.left, r.top, r.width, r.height);
    } else {
        widget->setGeometry(r.left - kPageLeft, r.top - kPageTop, r.width, r.height);
    }
    widget->setEnabled(r.enabled);
    if (!r.visible) {
        widget->setVisible(false);
    }
    return widget;
}

void wind_demo::enter(const ControlRecord& r, QObject* object) {
    Entry& entry = controls_[std::string(r.name)];
    if (r.index == kNoIndex) {
        entry.members.assign(1, object);
        return;
    }
    entry.array = true;
    if (entry.members.size() <= static_cast<std::size_t>(r.index)) {
        entry.members.resize(static_cast<std::size_t>(r.index) + 1, nullptr);
    }
    entry.members[static_cast<std::size_t>(r.index)] = object;
    object->setProperty("index", r.index);
}

void wind_demo::attach(const ControlRecord& r, QObject* object) {
    if (r.name == "list_demo") {
        connect(static_cast<QListWidget*>(object), &QListWidget::itemSelectionChanged, this,
                &wind_demo::list_demo_Change);
    } else if (r.name == "pop_hash") {
        connect(static_cast<QComboBox*>(object), &QComboBox::currentIndexChanged, this,
                &wind_demo::pop_hash_Change);
    } else if (r.name == "btn_file") {
        connect(static_cast<QPushButton*>(object), &QPushButton::clicked, this,
                &wind_demo::btn_file_Action);
    } else if (r.name == "btn_demo") {
        connect(static_cast<QPushButton*>(object), &QPushButton::clicked, this,
                &wind_demo::btn_demo_Action);
    } else if (r.name == "tmr_updt") {
        connect(static_cast<QTimer*>(object), &QTimer::timeout, this, &wind_demo::tmr_updt_Action);
    }
}

// Tab order: the window's own controls by their tab numbers, with the page
// panel's place taken by the pages' controls, each page by its own numbers.
// Only controls that take focus join the chain.
void wind_demo::applyTabOrder() {
    auto byTab = [](int page) {
        std::vector<const ControlRecord*> rows;
        for (const ControlRecord& r : kControls) {
            if (r.page == page && r.tab != kNoTab) {
                rows.push_back(&r);
            }
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto* a, const auto* b) { return a->tab < b->tab; });
        return rows;
    };
    std::vector<const ControlRecord*> order;
    for (const ControlRecord* r : byTab(kOnWindow)) {
        order.push_back(r);
        if (r->kind == Kind::PagePanel) {
            for (int page = 0; page < kPageCount; ++page) {
                const auto rows = byTab(page);
                order.insert(order.end(), rows.begin(), rows.end());
            }
        }
    }
    QWidget* previous = nullptr;
    for (const ControlRecord* r : order) {
        auto* widget = qobject_cast<QWidget*>(r->index == kNoIndex ? control(r->name)
                                                                   : control(r->name, r->index));
        if (!widget || !(widget->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        if (previous) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

QObject* wind_demo::control(std::string_view name) const {
    const auto it = controls_.find(name);
    if (it == controls_.end() || it->second.array) {
        return nullptr;
    }
    return it->second.members.front();
}

QObject* wind_demo::control(std::string_view name, int index) const {
    const auto it = controls_.find(name);
    if (it == controls_.end() || !it->second.array || index < 0 ||
        static_cast<std::size_t>(index) >= it->second.members.size()) {
        return nullptr;
    }
    return it->second.members[static_cast<std::size_t>(index)];
}

int wind_demo::controlCount(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? 0 : static_cast<int>(it->second.members.size());
}

// --- Open events -----------------------------------------------------------

void wind_demo::list_demo_Open() {
    auto* list = find<QListWidget>("list_demo");
    for (const QString& row : qs(kNavigationRows).split(QLatin1Char('%'))) {
        list->addItem(row);
    }
    list->clearSelection();
}

void wind_demo::pop_hash_Open() {
    auto* popup = find<QComboBox>("pop_hash");
    // The registry's functions in its order, a separator line setting the
    // built-in hash apart from our own.
    for (const HashFunctionInfo& row : hashFunctions()) {
        if (row.code == kBuiltinCode) {
            popup->insertSeparator(popup->count());
        }
        // The type code travels with the entry, so the separator's row does
        // not shift the codes after it.
        popup->addItem(QString::fromLatin1(row.name), QVariant::fromValue(row.code));
    }
    popup->setCurrentIndex(0);
}

void wind_demo::Event_Open() {
    std::unique_ptr<mxc_hashGene> generator;
    try {
        generator = seams_.makeGenerator();
    } catch (...) {
        generator.reset();
    }
    pGen = std::move(generator);
    if (!pGen) {
        seams_.showMessage(this,
                           QStringLiteral("[wind_demo:Open]\nUnable to create the hash object."));
        seams_.requestQuit(0);
    }
}

// --- Navigation, hash selection, status timer -------------------------------

void wind_demo::list_demo_Change() {
    auto* list = find<QListWidget>("list_demo");
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return; // a cleared selection keeps the page on screen
    }
    find<QStackedWidget>("page_demo")->setCurrentIndex(selected.front().row());
}

void wind_demo::pop_hash_Change() {
    if (!pGen) {
        return; // still being built; the new generator's code 1 matches row 0
    }
    clearFailure();
    auto* popup = find<QComboBox>("pop_hash");
    // Code can select the separator's row, which carries no code: then the
    // generator keeps the one it has.
    const QVariant tag = popup->currentData();
    if (tag.metaType() == QMetaType::fromType<std::int32_t>()) {
        pGen->setType(tag.value<std::int32_t>());
    }
    find<QTimer>("tmr_updt")->start();
}

void wind_demo::tmr_updt_Action() {
    const bool haveWords = !pBuf.empty() && !pBuf[0].empty();
    find<QPushButton>("btn_demo")->setEnabled(haveWords);
}

// --- Loading ------------------------------------------------------------------

void wind_demo::btn_file_Action() {
    auto* timer = find<QTimer>("tmr_updt");
    // Re-armed below in every case; stopped meanwhile so that it cannot look
    // at the list while the loader fills it.
    timer->stop();
    clearFailure();
    pBuf.clear();
    // An exception leaving a Qt event handler would end the program. A file
    // that is refused or cannot be read reports a count of 0, as an empty
    // file may; the status label says why, until the next action.
    QString failure;
    bool chosen = false;
    try {
        const QString path = seams_.chooseFile(this);
        chosen = !path.isEmpty();
        if (chosen) {
            // User input stays out while loading: a second click on "Choose a
            // file" would empty the list being filled.
            ProgressPump pump(nullptr, QEventLoop::ExcludeUserInputEvents);
            const LoadResult result = loadWordFile(path, pBuf, [&pump] { pump.yield(); });
            find<QLabel>("lbl_demo", kFileInfoLabel)
                ->setText(shownAsLines(reportText(QFileInfo(path).fileName(), result.fields)));
            if (!result.ok) {
                failure = result.error.isEmpty() ? QStringLiteral("unknown error") : result.error;
            }
        }
    } catch (const std::bad_alloc&) {
        pBuf.clear();
        failure = QStringLiteral("not enough memory");
    } catch (const std::exception& e) {
        pBuf.clear();
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        pBuf.clear();
        failure = QStringLiteral("unknown error");
    }
    const QString why = failure.isEmpty()
                            ? QString()
                            : QStringLiteral("The file could not be read: %1.").arg(failure);
    if (!why.isEmpty()) {
        find<QLabel>("lbl_demo", kStatusLabel)->setText(why);
    }
    // The status line holds the reason until the next action, cut where it
    // is wider than the line; the file report keeps it whole as its
    // tooltip for as long as it reports that file.
    if (chosen) {
        if (auto* report = qobject_cast<ElidedLabel*>(find<QLabel>("lbl_demo", kFileInfoLabel))) {
            report->setNote(why);
        }
    }
    timer->start();
}

// --- The test run -----------------------------------------------------------

void wind_demo::clearFailure() {
    // Idle, the label shows nothing else: a failed run's reason, or a
    // refused file's.
    find<QLabel>("lbl_demo", kStatusLabel)->setText(QString());
}

// What changed (the status text, the bar, the enabled states) is drawn now;
// the rest of the window is as it was, so it is not redrawn.
void wind_demo::redrawNow() {
    QCoreApplication::processEvents();
}

// Between two phases only the status label and the bar change: the label is
// drawn at once, and the yield draws the bar.
void wind_demo::drawStatus() {
    find<QLabel>("lbl_demo", kStatusLabel)->repaint();
    QCoreApplication::processEvents();
}

void wind_demo::btn_demo_Action() {
    auto* status = find<QLabel>("lbl_demo", kStatusLabel);
    auto* bar = find<ProgressBar>("prg_demo");
    auto* popup = find<QComboBox>("pop_hash");
    auto* file = find<QPushButton>("btn_file");
    auto* run = find<QPushButton>("btn_demo");
    auto* timer = find<QTimer>("tmr_updt");

    // A timer armed just before the click must not enable "Run Test" in the
    // middle of the run.
    timer->stop();
    status->setText(QStringLiteral("Generating the hash table..."));
    bar->show();
    popup->setEnabled(false);
    file->setEnabled(false);
    run->setEnabled(false);

    // All three results are computed before any page is written: a test
    // that fails leaves every page showing the previous run, never a page of
    // this run beside pages of the last one. Each phase's status is drawn
    // while its loop runs on the other core, so the drawing does not add to
    // the run.
    const Started redraw = [this] { redrawNow(); };
    const Started draw = [this] { drawStatus(); };
    bool completed = false;
    QString failure;
    try {
        generate(pBuf, pHsh, pSec, bar, redraw);
        // No words, no tests: the pages keep what they show.
        if (!pBuf.empty() && !pHsh.empty()) {
            status->setText(QStringLiteral("Running the statistics test..."));
            const StatResult stat = statResult(pHsh, bar, draw);
            status->setText(QStringLiteral("Running the collisions test..."));
            const CollResult coll = collResult(pHsh, bar, draw);
            status->setText(QStringLiteral("Running the timing test..."));
            const TimeResult time = timeResult(pBuf, pSec, bar, draw);
            const auto statPage = statTexts(stat);
            const auto collPage = collTexts(coll);
            const auto timePage = timeTexts(time);
            writeFields("fld_stat", statPage);
            writeFields("fld_coll", collPage);
            writeFields("fld_time", timePage);
            completed = true;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory on a huge list: the window goes back to idle rather
        // than letting the exception end the program, and says so.
        failure = QStringLiteral("not enough memory");
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }

    // The reason stays in the status label until the next action.
    status->setText(failure.isEmpty() ? QString()
                                      : QStringLiteral("The test run failed: %1.").arg(failure));
    bar->hide();
    popup->setEnabled(true);
    file->setEnabled(true);
    run->setEnabled(true);
    redrawNow();
    if (completed) {
        seams_.beep();
    } else {
        timer->start(); // "Run Test" follows the word list again
    }
}

void wind_demo::demo_hash(const WordList& words, std::vector<std::int32_t>& hashes,
                          std::vector<float>& times, ProgressBar* progress) {
    generate(words, hashes, times, progress, [] {});
}

void wind_demo::generate(const WordList& words, std::vector<std::int32_t>& hashes,
                         std::vector<float>& times, ProgressBar* progress, const Started& started) {
    mxc_hashGene* generator = hash_gene();
    if (words.empty() || !generator) {
        started();
        return;
    }
    progress->keepLatest(0);
    ProgressPump pump(progress);
    pump.run(
        [&](const hashdemo::Progress& p) {
            generateHashes(words, *generator, hashes, times, p);
            return true;
        },
        started);
}

template <std::size_t N>
void wind_demo::writeFields(std::string_view name, const std::array<std::string, N>& texts) {
    for (std::size_t i = 0; i < N; ++i) {
        find<QLabel>(name, static_cast<int>(i))->setText(QString::fromStdString(texts[i]));
    }
}

StatResult wind_demo::statResult(std::span<const std::int32_t> hashes, ProgressBar* progress,
                                 const Started& started) {
    seams_.testStarting("statistics");
    ProgressPump pump(progress);
    return pump.run([&](const hashdemo::Progress& p) { return statTest(hashes, p); }, started);
}

CollResult wind_demo::collResult(std::span<const std::int32_t> hashes, ProgressBar* progress,
                                 const Started& started) {
    seams_.testStarting("collisions");
    progress->keepLatest(0);
    ProgressPump pump(progress);
    return pump.run([&](const hashdemo::Progress& p) { return collTest(hashes, p); }, started);
}

TimeResult wind_demo::timeResult(const WordList& words, std::span<const float> times,
                                 ProgressBar* progress, const Started& started) {
    seams_.testStarting("timing");
    ProgressPump pump(progress);
    return pump.run([&](const hashdemo::Progress& p) { return timeTest(words, times, p); },
                    started);
}

void wind_demo::demo_stat(std::span<const std::int32_t> hashes, ProgressBar* progress) {
    writeFields("fld_stat", statTexts(statResult(hashes, progress)));
}

void wind_demo::demo_coll(std::span<const std::int32_t> hashes, ProgressBar* progress) {
    writeFields("fld_coll", collTexts(collResult(hashes, progress)));
}

void wind_demo::demo_time(const WordList& words, std::span<const float> times,
                          ProgressBar* progress) {
    writeFields("fld_time", timeTexts(timeResult(words, times, progress)));
}

// --- Menu accessors -------------------------------------------------------------

QMenu* wind_demo::menu(const char* name) const {
    auto* found = menuBar()->findChild<QMenu*>(QLatin1String(name));
    if (!found) {
        throw std::logic_error(std::string("no menu named ") + name);
    }
    return found;
}

QAction* wind_demo::menuItem(const char* name) const {
    auto* found = menuBar()->findChild<QAction*>(QLatin1String(name));
    if (!found) {
        throw std::logic_error(std::string("no menu item named ") + name);
    }
    return found;
}

QMenu* wind_demo::menu_edit() const {
    return menu("menu_edit");
}
QAction* wind_demo::EditSelectAll() const {
    return menuItem("EditSelectAll");
}
QAction* wind_demo::UntitledMenu0() const {
    return menuItem("UntitledMenu0");
}
QAction* wind_demo::EditClear() const {
    return menuItem("EditClear");
}
QAction* wind_demo::EditPaste() const {
    return menuItem("EditPaste");
}
QAction* wind_demo::EditCopy() const {
    return menuItem("EditCopy");
}
QAction* wind_demo::EditCut() const {
    return menuItem("EditCut");
}
QAction* wind_demo::UntitledMenu1() const {
    return menuItem("UntitledMenu1");
}
QAction* wind_demo::EditUndo() const {
    return menuItem("EditUndo");
}
QMenu* wind_demo::menu_file() const {
    return menu("menu_file");
}

QAction* wind_demo::FileQuit() const {
    QAction* item = menuItem("FileQuit");
    if (item->menuRole() != QAction::QuitRole) {
        throw std::logic_error("FileQuit is not the quit item");
    }
    return item;
}
