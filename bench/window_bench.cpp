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
// - Repainting the row of a record whose note is megabytes on one line, against repainting
//   the row of a record of short values in the same window: ratio at most 2 at 20 MB. Run
//   on a real X server (QT_QPA_PLATFORM=xcb) to time what a user's screen is sent.

#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contact_data.h"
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

// Runs `change` on the window's table, then lets the window finish reacting, against the
// same change to a plain table; `prepare`, untimed, runs before each. Each table gets its
// own copy of both.
void runChange(benchmark::State& state, const std::function<void(TClientDataSet&)>& change,
               const std::function<void(TClientDataSet&)>& prepare = nullptr) {
    auto windowChange = change;
    auto referenceChange = change;
    auto windowPrepare = prepare;
    auto referencePrepare = prepare;
    auto form = shownWindow(state.range(0));
    auto table = plainTable(state.range(0));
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

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told: with_screen_reader.sh runs it on an X server, whose
    // accessibility bridge the offscreen platform lacks.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
