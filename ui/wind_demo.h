#pragma once
// The main window: owns the generator and the three lists, builds its
// controls from the layout table, and runs loading and test runs on the
// user-interface thread.

#include "analysis/coll_test.h"
#include "analysis/stat_test.h"
#include "hash/mxc_hashGene.h"
#include "run/timing_test.h"
#include "run/word_list.h"
#include "ui/layout.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;

namespace hashdemo {
class ProgressBar;
}

class wind_demo : public QMainWindow {
    Q_OBJECT
public:
    // What the window needs from the outside world, replaceable so that
    // tests never meet a real dialog, beep or quit. Empty members take the
    // defaults of defaultSeams().
    struct Seams {
        // Builds the hash generator; may return null or throw.
        std::function<std::unique_ptr<mxc_hashGene>()> makeGenerator;
        // Shows a modal message and returns once it has been dismissed.
        std::function<void(QWidget* parent, const QString& text)> showMessage;
        // Lets the user pick a word file; an empty path means cancelled.
        std::function<QString(QWidget* parent)> chooseFile;
        std::function<void()> beep;
        // Asks the application to leave its event loop with this code.
        std::function<void(int exitCode)> requestQuit;
        // Called as each test of a run starts, with the test's name
        // ("statistics", "collisions", "timing"). Tests throw from it to
        // stand for a test that fails, as one does when memory runs out.
        // The default does nothing.
        std::function<void(const char* test)> testStarting;
    };
    static Seams defaultSeams();
    // `given` with each empty member taken from defaultSeams().
    static Seams withDefaults(Seams given);

    // Builds the window hidden: the three empty lists, Layout,
    // CreateControls, the controls' open events, then Event_Open.
    explicit wind_demo(Seams seams = {});
    ~wind_demo() override;

    void Layout();
    void CreateControls();

    void list_demo_Open();
    void list_demo_Change();
    void pop_hash_Open();
    void pop_hash_Change();
    void btn_file_Action();
    void btn_demo_Action();
    void tmr_updt_Action();

    QMenu* menu_edit() const;
    QAction* EditSelectAll() const;
    QAction* UntitledMenu0() const;
    QAction* EditClear() const;
    QAction* EditPaste() const;
    QAction* EditCopy() const;
    QAction* EditCut() const;
    QAction* UntitledMenu1() const;
    QAction* EditUndo() const;
    QMenu* menu_file() const;
    QAction* FileQuit() const; // the quit item (QAction::QuitRole)

    void Event_Open();

    // Control look-up: by name for single controls, by name and index for
    // the control arrays (lbl_demo, fld_stat, fld_coll, fld_casc, fld_time).
    // Null when there is no such control.
    QObject* control(std::string_view name) const;
    QObject* control(std::string_view name, int index) const;
    template <class T>
    T* find(std::string_view name, int index = hashdemo::layout::kNoIndex) const {
        return qobject_cast<T*>(index == hashdemo::layout::kNoIndex ? control(name)
                                                                    : control(name, index));
    }
    // Members of a control array; 1 for a single control, 0 for no such name.
    int controlCount(std::string_view name) const;

    // The content area below the menu bar, where the layout's coordinates
    // start.
    QWidget* content() const { return content_; }

protected:
    void demo_stat(std::span<const std::int32_t> hashes, hashdemo::ProgressBar* progress);
    void demo_coll(std::span<const std::int32_t> hashes, hashdemo::ProgressBar* progress);
    void demo_time(const hashdemo::WordList& words, std::span<const float> times,
                   hashdemo::ProgressBar* progress);
    void demo_hash(const hashdemo::WordList& words, std::vector<std::int32_t>& hashes,
                   std::vector<float>& times, hashdemo::ProgressBar* progress);
    mxc_hashGene* hash_gene() const { return pGen.get(); }

    // Called on the window's thread as a loop starts, while the loop runs on
    // another core when there is one.
    using Started = std::function<void()>;

    // The three tests' results, computed without touching a page.
    hashdemo::StatResult statResult(
        std::span<const std::int32_t> hashes, hashdemo::ProgressBar* progress,
        const Started& started = [] {});
    hashdemo::CollResult collResult(
        std::span<const std::int32_t> hashes, hashdemo::ProgressBar* progress,
        const Started& started = [] {});
    hashdemo::TimeResult timeResult(
        const hashdemo::WordList& words, std::span<const float> times,
        hashdemo::ProgressBar* progress, const Started& started = [] {});

    std::unique_ptr<mxc_hashGene> pGen;
    hashdemo::WordList pBuf;
    std::vector<std::int32_t> pHsh;
    std::vector<float> pSec;

private:
    struct Entry {
        bool array = false;
        std::vector<QObject*> members; // by index; one member for a single control
    };

    QObject* build(const hashdemo::layout::ControlRecord& record);
    void enter(const hashdemo::layout::ControlRecord& record, QObject* object);
    void attach(const hashdemo::layout::ControlRecord& record, QObject* object);
    void applyTabOrder();
    QWidget* parentFor(int page) const;

    template <std::size_t N>
    void writeFields(std::string_view name, const std::array<std::string, N>& texts);
    // demo_hash(), with `started` called as the loop starts (or at once,
    // when there is nothing to hash).
    void generate(const hashdemo::WordList& words, std::vector<std::int32_t>& hashes,
                  std::vector<float>& times, hashdemo::ProgressBar* progress,
                  const Started& started);
    void drawStatus();
    // Takes a failed run's or a refused file's reason off the status label.
    void clearFailure();
    void redrawNow();
    QAction* menuItem(const char* name) const;
    QMenu* menu(const char* name) const;

    Seams seams_;
    QWidget* content_ = nullptr;
    std::map<std::string, Entry, std::less<>> controls_;
};
