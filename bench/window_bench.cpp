// The window over large tables, on the offscreen platform. Each benchmark times the
// window's work and, alternately in the same loop, a reference without the window, so both
// see the same machine; "ratio" is window / reference and "grid_us" the window's extra
// time per iteration.
// - Showing a freshly opened table (the open, then the grid laid out and painted) against
//   the engine's open alone: ratio at most 1.2 at 1M records.
// - One record changed, moved to another place in the order, inserted or deleted, and the
//   current record moved a row, with the window showing it, against the same change to a
//   table no window shows: grid_us under 1000 at 1M records for each; also at 10M
//   (CONTACTS_BENCH_10M), and with a screen reader listening (with_screen_reader.sh).
// - Scrolling to an arbitrary row and painting it: the same at 1M records as at 10k.
// - The commands a user gives a window showing a table opened from its file
//   (BM_Command/COMMAND/RECORDS): each timed from the event, or the engine calls of its
//   handler, to the grid having repainted, at most 5 ms at 10M records;
//   open_kept_per_file_byte and kept_per_file_byte are the memory kept after the open and
//   after the commands, per byte of the file.
// - Repainting the row of a record whose note is megabytes on one line, against repainting
//   the row of a record of short values in the same window: ratio at most 2 at 20 MB. Run
//   on a real X server (QT_QPA_PLATFORM=xcb) to time what a user's screen is sent.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "distinct_names.h"
#include "resident_memory.h"
#include "schema/contact_table.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/db_grid.h"

namespace {

using table::TClientDataSet;

void setRecordCounts(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseManualTime();
}

// With CONTACTS_BENCH_10M set, a change is also measured at 10M records, the largest table
// the window is made for; making and opening two such tables takes minutes a benchmark.
void setChangeRecordCounts(benchmark::internal::Benchmark* b) {
    setRecordCounts(b);
    if (!qEnvironmentVariableIsEmpty("CONTACTS_BENCH_10M"))
        b->Arg(10'000'000);
}

// The program's window, shown, with its table open on `records` records.
std::unique_ptr<TForm1> shownWindow(long records) {
    Application->CreateForm(Form1);
    std::unique_ptr<TForm1> form(Form1);
    form->show();
    // Laid out as the reference table is (openContacts), so both differ only by the window.
    form->ClientDataSet1.SetData(bench_support::contactPacket(records, true));
    form->ClientDataSet1.Open();
    QApplication::processEvents();
    return form;
}

// One timed piece of work, after an untimed preparation.
struct Work {
    std::function<void()> prepare;
    std::function<void()> run;

    double seconds() const {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void runAgainstReference(benchmark::State& state, const Work& window, const Work& reference) {
    double windowSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        referenceSeconds += reference.seconds();
        const double seconds = window.seconds();
        windowSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = windowSeconds / referenceSeconds;
    state.counters["grid_us"] = (windowSeconds - referenceSeconds) * 1e6 / iterations;
}

// A plain table with the contact table's settings, open on `records` records.
std::unique_ptr<TClientDataSet> plainTable(long records) {
    auto table = std::make_unique<TClientDataSet>("ClientDataSet1");
    bench_support::openContacts(*table, records);
    return table;
}

// Reopening from the packet kept at close is an opening of sorted data, as of a file this
// program wrote, the same work as SetData and Open; the close is not timed.
void BM_ShowFreshlyOpenedTable(benchmark::State& state) {
    auto form = shownWindow(state.range(0));
    auto table = plainTable(state.range(0));
    TClientDataSet& shown = form->ClientDataSet1;
    const Work window{[&] {
                          shown.Close();
                          QApplication::processEvents();
                      },
                      [&] {
                          shown.Open();
                          QApplication::processEvents();  // the grid lays out and paints
                      }};
    runAgainstReference(state, window, {[&] { table->Close(); }, [&] { table->Open(); }});
}
BENCHMARK(BM_ShowFreshlyOpenedTable)->Apply(setRecordCounts);

void releaseCommandWindow();

// The window and the plain table the changes run on, kept from one repetition, and one change
// benchmark, to the next of the same size, so that ten million records are made and opened
// once a size rather than twice a repetition.
struct ChangeTables {
    long records = 0;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TClientDataSet> table;
};

ChangeTables& keptChangeTables() {
    static ChangeTables kept;
    return kept;
}

ChangeTables& changeTables(long records) {
    ChangeTables& kept = keptChangeTables();
    if (kept.records == records)
        return kept;
    kept = {};
    releaseCommandWindow();
    kept.form = shownWindow(records);
    kept.table = plainTable(records);
    kept.records = records;
    return kept;
}

// Runs `change` on the window's table, then lets the window finish reacting, against the
// same change to a plain table; `prepare`, untimed, runs before each. Each table gets its
// own copy of both.
void runChange(benchmark::State& state, const std::function<void(TClientDataSet&)>& change,
               const std::function<void(TClientDataSet&)>& prepare = nullptr) {
    auto windowChange = change;
    auto referenceChange = change;
    auto windowPrepare = prepare;
    auto referencePrepare = prepare;
    ChangeTables& tables = changeTables(state.range(0));
    std::unique_ptr<TForm1>& form = tables.form;
    std::unique_ptr<TClientDataSet>& table = tables.table;
    for (TClientDataSet* t : {&form->ClientDataSet1, table.get()})
        t->MoveTo(t->RecordCount() / 2);
    const auto untimed = [](std::function<void(TClientDataSet&)>& step, TClientDataSet& t,
                            bool window) -> std::function<void()> {
        if (!step)
            return nullptr;
        return [&step, &t, window] {
            step(t);
            if (window)
                QApplication::processEvents();
        };
    };
    const Work window{untimed(windowPrepare, form->ClientDataSet1, true), [&] {
                          windowChange(form->ClientDataSet1);
                          QApplication::processEvents();
                      }};
    runAgainstReference(state, window, {untimed(referencePrepare, *table, false), [&] {
                                            referenceChange(*table);
                                        }});
}

// The current record's phone changed in place, as the edit command changes a record.
void BM_RecordChange(benchmark::State& state) {
    runChange(state, [flip = 0](TClientDataSet& table) mutable {
        table.Edit();
        table.Fields[2].SetValue((flip ^= 1) ? "test2" : "best");
        table.Post();
    });
}
BENCHMARK(BM_RecordChange)->Apply(setChangeRecordCounts);

// The current record's name changed so that it moves to the other end of the table: it
// takes the last name there is, then the first, in turn.
void BM_RecordMove(benchmark::State& state) {
    runChange(state, [flip = 0, ends = std::vector<std::string>()](TClientDataSet& table) mutable {
        if (ends.empty())
            ends = {table.viewValue(0, 1).toString(),
                    table.viewValue(table.viewRowCount() - 1, 1).toString()};
        table.Edit();
        table.Fields[1].SetValue(ends[flip ^= 1]);
        table.Post();
    });
}
BENCHMARK(BM_RecordMove)->Apply(setChangeRecordCounts);

// A record inserted in the middle of the order; the one inserted before is deleted first,
// untimed.
void insertInTheMiddle(TClientDataSet& table) {
    table.Insert();
    table.Fields[1].SetValue("Contact 5000000");
    table.Fields[2].SetValue("best");
    table.Post();
}

void deleteTheInserted(TClientDataSet& table) {
    if (table.Fields[2].AsString() == "best")
        table.Delete();
}

void BM_RecordInsert(benchmark::State& state) {
    runChange(state, insertInTheMiddle, deleteTheInserted);
}
BENCHMARK(BM_RecordInsert)->Apply(setChangeRecordCounts);

// The record inserted before, untimed, deleted.
void BM_RecordDelete(benchmark::State& state) {
    runChange(state, deleteTheInserted, insertInTheMiddle);
}
BENCHMARK(BM_RecordDelete)->Apply(setChangeRecordCounts);

// The current record moves one row down, as the Down key moves it.
void BM_CurrentRecordMove(benchmark::State& state) {
    runChange(state, [](TClientDataSet& table) {
        table.MoveTo(table.RecNo() + 1 < table.RecordCount() ? table.RecNo() + 1 : 0);
    });
}
BENCHMARK(BM_CurrentRecordMove)->Apply(setChangeRecordCounts);

void BM_ScrollToArbitraryRow(benchmark::State& state) {
    auto form = shownWindow(state.range(0));
    QScrollBar* scroll = form->DBGrid1->verticalScrollBar();
    std::uint32_t position = 1;
    for (auto _ : state) {
        position = position * 1664525u + 1013904223u;
        const auto start = std::chrono::steady_clock::now();
        scroll->setValue(
            static_cast<int>(position % static_cast<std::uint32_t>(scroll->maximum())));
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ScrollToArbitraryRow)->Apply(setRecordCounts);

// A note as a user writes one, `bytes` long on a single line.
std::string longNote(std::size_t bytes) {
    std::string note;
    note.reserve(bytes + 64);
    for (int meeting = 1; note.size() < bytes; ++meeting)
        note += "Встреча " + std::to_string(meeting) + ": обсудили поставки и сроки; ";
    note.resize(bytes);
    return note;
}

void BM_RepaintRowWithLongNote(benchmark::State& state) {
    Application->CreateForm(Form1);
    std::unique_ptr<TForm1> form(Form1);
    form->show();
    table::DataPacket packet;
    packet.fields = schema::contactFieldDefs();
    packet.fields.push_back({"Note", table::TFieldType::ftMemo});
    packet.rows = table::RecordStore(packet.fields.size());
    const std::vector<std::vector<table::Variant>> rows = {
        {1, "Анна Смирнова", "+7 495 123-45-67",
         table::Bytes{longNote(static_cast<std::size_t>(state.range(0)))}},
        {2, "Борис Петров", "+7 812 765-43-21", table::Bytes{"Позвонить в пятницу"}},
        {3, "Вера Иванова", "+7 343 222-33-44", table::Bytes{"Дача"}}};
    std::vector<table::Slot> order;
    for (const auto& row : rows) {
        const table::Slot slot = packet.rows.add();
        for (std::size_t field = 0; field < row.size(); ++field)
            packet.rows.set(slot, field, row[field]);
        order.push_back(slot);
    }
    packet.order.assign(order);
    TClientDataSet& table = form->ClientDataSet1;
    table.SetData(std::move(packet));
    table.Open();
    table.MoveTo(2);  // neither timed row is painted as selected
    // An X server's window paints only once it is mapped and exposed.
    const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!form->windowHandle()->isExposed() && std::chrono::steady_clock::now() < shownBy)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    TDBGrid& grid = *form->DBGrid1;
    const auto rowRect = [&grid](int row) {
        return QRect(0, grid.rowViewportPosition(row), grid.viewport()->width(),
                     grid.rowHeight(row));
    };
    const Work longRow{nullptr, [&] { grid.viewport()->repaint(rowRect(0)); }};
    const Work shortRow{nullptr, [&] { grid.viewport()->repaint(rowRect(1)); }};
    runAgainstReference(state, longRow, shortRow);
}
BENCHMARK(BM_RepaintRowWithLongNote)
    ->Arg(1 << 20)
    ->Arg(20 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

// ----- the commands on a table opened from its file -----

// The window showing a table of `records` records of distinct names, in the order they were
// entered, opened from its file as the Open command opens it. One window at a time is kept
// for all the commands at its size, so that ten million records are made and opened once.
struct OpenedWindow {
    long records = 0;
    double fileBytes = 0;
    double residentBefore = 0;  // the window shown, nothing open
    double residentOpen = 0;    // once the table is open and shown
    std::unique_ptr<TForm1> form;
};

OpenedWindow& keptWindow() {
    static OpenedWindow opened;
    return opened;
}

void releaseCommandWindow() {
    keptWindow() = {};
}

OpenedWindow& openedWindow(long records) {
    OpenedWindow& opened = keptWindow();
    if (opened.records == records)
        return opened;
    opened.form.reset();
    opened = {};
    keptChangeTables() = {};
    const std::string path = bench_support::benchFilePath("window-commands");
    // Made in a child process, so that this one's heap meets the open as a user's does.
    const pid_t maker = ::fork();
    if (maker == 0) {
        bench_support::ContactGenerator phones(7);
        bench_support::DistinctNameGenerator names;
        table::DataPacket packet;
        packet.order.assign(bench_support::addContactsAsEntered(packet, records, phones,
                                                                [&] { return names.name(); }));
        table::writePacketFile(path, packet.ref());
        std::_Exit(0);
    }
    int status = 0;
    if (maker < 0 || ::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("the table file for the commands could not be made");
    opened.records = records;
    opened.fileBytes = static_cast<double>(std::filesystem::file_size(path));
    Application->CreateForm(Form1);
    opened.form.reset(Form1);
    opened.form->show();
    QApplication::processEvents();
    opened.residentBefore = bench_support::residentBytes();
    // What the Open button does once its dialog has given the file's name.
    opened.form->ClientDataSet1.LoadFromFile(path);
    opened.form->ClientDataSet1.SetActive(true);
    QApplication::processEvents();
    opened.residentOpen = bench_support::residentBytes();
    std::filesystem::remove(path);
    return opened;
}

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// A press and a release of the left button on `row`'s Name cell, which must be in view.
void clickRow(TDBGrid* grid, int row) {
    const QPointF at(grid->columnViewportPosition(1) + 4,
                     grid->rowViewportPosition(row) + grid->rowHeight(row) / 2);
    const QPointF global = grid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
}

// What the Insert and Edit handlers do once the record is being inserted or edited, short
// of their autosave: Name and Phone set to `value`, and the record posted.
void postNameAndPhone(TClientDataSet& table, const char* value) {
    table.Fields[1].SetValue(value);
    table.Fields[2].SetValue(value);
    table.Post();
}

enum Command { kClick, kDown, kPageDown, kCtrlEnd, kInsert, kEdit, kDelete, kSum };

// Times `command` in each iteration, the events it leaves processed and the grid repainted:
// the mouse or key events to the grid; the engine calls of the Insert, Edit and Delete
// handlers without their autosave; Сумма's read of the aggregate and its conversion to text,
// without the message box or the error box. Before each but a click and Сумма, untimed, the
// current record moves to a record drawn at random.
void BM_Command(benchmark::State& state) {
    OpenedWindow& opened = openedWindow(state.range(1));
    TForm1& form = *opened.form;
    TClientDataSet& table = form.ClientDataSet1;
    TDBGrid* grid = form.DBGrid1;
    const auto command = static_cast<Command>(state.range(0));
    std::uint32_t random = 12345;
    const auto moveAnywhere = [&] {
        random = random * 1664525u + 1013904223u;
        table.MoveTo(static_cast<int>(random % static_cast<std::uint32_t>(table.RecordCount())));
        QApplication::processEvents();
    };
    bool upper = false;
    const std::function<void()> run = [&]() -> std::function<void()> {
        switch (command) {
            case kClick:
                return [&] {
                    const int first = grid->rowAt(0);
                    clickRow(grid, first + ((upper = !upper) ? 1 : 3));
                };
            case kDown:
                return [&] { sendKey(grid, Qt::Key_Down); };
            case kPageDown:
                return [&] { sendKey(grid, Qt::Key_PageDown); };
            case kCtrlEnd:
                return [&] { sendKey(grid, Qt::Key_End, Qt::ControlModifier); };
            case kInsert:
                return [&] {
                    table.Insert();
                    postNameAndPhone(table, "best");
                };
            case kEdit:
                return [&] {
                    table.Edit();
                    postNameAndPhone(table, "test2");
                };
            case kDelete:
                return [&] { table.Delete(); };
            case kSum:
                // A sum past 32 bits, as of a million IDs, fails the conversion: the command
                // then shows the error box instead of the message.
                return [&] {
                    try {
                        const QString text =
                            QString::number(table::toInt32(table.Aggregates[0].Value()));
                        benchmark::DoNotOptimize(text.size());
                    } catch (const std::exception& error) {
                        benchmark::DoNotOptimize(error.what());
                    }
                };
        }
        return nullptr;
    }();
    const bool movesFirst = command == kCtrlEnd || command == kInsert || command == kEdit ||
                            command == kDelete || command == kDown || command == kPageDown;
    moveAnywhere();
    double worst = 0;
    for (auto _ : state) {
        if (movesFirst)
            moveAnywhere();
        const auto start = std::chrono::steady_clock::now();
        run();
        QApplication::processEvents();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_us"] = worst * 1e6;
    state.counters["open_kept_per_file_byte"] =
        (opened.residentOpen - opened.residentBefore) / opened.fileBytes;
    state.counters["kept_per_file_byte"] =
        (bench_support::residentBytes() - opened.residentBefore) / opened.fileBytes;
}
BENCHMARK(BM_Command)
    ->ArgNames({"command", "records"})
    ->ArgsProduct({{kClick, kDown, kPageDown, kCtrlEnd, kInsert, kEdit, kDelete, kSum},
                   {1'000'000, 10'000'000}})
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    });

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told: with_screen_reader.sh runs it on an X server, whose
    // accessibility bridge the offscreen platform lacks.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    keptWindow().form.reset();  // before the application goes
    keptChangeTables() = {};
    benchmark::Shutdown();
    return 0;
}
