// One scroll step of the recycler view (the layout pass plus the binds it
// makes) for adapters of 100, 10,000 and 1,000,000 items. Only the rows in
// view plus the extra rows are bound, so the cost should not grow with the
// item count: the 1,000,000-item step should take less than 1.5 times the
// 100-item one, and no step should bind more than the visible rows plus the
// extra rows. Exits 1 when either target is missed.

#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerlayout.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 600;
constexpr int kRowHeight = 40;
constexpr int kExtraRows = 6;
constexpr int kStepsPerRound = 400;
constexpr int kRounds = 7;

// A holder with a text, filled on every bind as a list row would be.
class Row final : public RecyclerViewHolder
{
public:
    explicit Row(QWidget* parent) : RecyclerViewHolder(parent), m_label(new QLabel(this))
    {
        m_label->setGeometry(8, 4, 300, 32);
    }
    void setText(const QString& text) { m_label->setText(text); }

private:
    QLabel* m_label;
};

class Adapter final : public RecyclerAdapter
{
public:
    Adapter(QObject* parent, int count) : RecyclerAdapter(parent), m_count(count) {}
    int binds = 0;
    int itemCount() const override { return m_count; }
    RecyclerViewHolder* onCreate(QWidget* parent, int) override { return new Row(parent); }
    void onBind(RecyclerViewHolder* holder, int, int position) override
    {
        ++binds;
        static_cast<Row*>(holder)->setText(QStringLiteral("Item %1").arg(position));
    }

private:
    int m_count;
};

// One view scrolled a row at a time, back and forth in the middle of its
// range.
struct Case
{
    int count;
    std::unique_ptr<RecyclerView> view;
    Adapter* adapter = nullptr;
    int low = 0;
    int high = 0;
    int value = 0;
    int direction = 1;
    int maxBinds = 0;
    qint64 totalBinds = 0;
    qint64 steps = 0;
    double bestNsPerStep = 1e18;

    explicit Case(int n) : count(n), view(std::make_unique<RecyclerView>(nullptr, 0))
    {
        adapter = new Adapter(view.get(), n);
        view->setAdapter(adapter);
        view->setExtraRows(kExtraRows);
        view->setWidthMode(1);
        view->setItemSize({px, kViewWidth}, {px, kRowHeight});
        view->resize(kViewWidth, kViewHeight);
        view->show();
        QCoreApplication::processEvents();
        // Every size scrolls over the same 70 rows, where each step brings one
        // new row in: away from the ends, where the extra rows stop moving.
        const int rows = view->verticalScrollBar()->maximum() / kRowHeight;
        const int visible = kViewHeight / kRowHeight + 1;
        const int middle = rows / 2;
        low = std::max(kExtraRows / 2 + 2, middle - 35) * kRowHeight;
        high = std::min(std::min(count, rows) - kExtraRows - visible - 2, middle + 35) * kRowHeight;
        value = low;
        view->setScrollValue(value);
    }

    void step()
    {
        if (value + direction * kRowHeight > high || value + direction * kRowHeight < low)
            direction = -direction;
        value += direction * kRowHeight;
        view->setScrollValue(value);
    }

    void round(bool measure)
    {
        QElapsedTimer timer;
        qint64 elapsed = 0;
        for (int i = 0; i < kStepsPerRound; ++i) {
            const int before = adapter->binds;
            timer.start();
            step();
            elapsed += timer.nsecsElapsed();
            const int binds = adapter->binds - before;
            // Repaints and deferred layout requests, outside the step.
            QCoreApplication::processEvents();
            if (measure) {
                maxBinds = std::max(maxBinds, binds);
                totalBinds += binds;
                ++steps;
            }
        }
        if (measure)
            bestNsPerStep = std::min(bestNsPerStep, double(elapsed) / kStepsPerRound);
    }

    int bindLimit() const
    {
        RecyclerLayoutInput in;
        in.width = view->width();
        in.height = view->height();
        in.itemWidth = kViewWidth;
        in.itemHeight = kRowHeight;
        in.widthMode = 1;
        in.extraRows = kExtraRows;
        in.itemCount = count;
        const RecyclerLayout layout = computeRecyclerLayout(in);
        return (layout.visibleRows + kExtraRows) * layout.cells.columns;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<std::unique_ptr<Case>> cases;
    for (int n : {100, 10000, 1000000})
        cases.push_back(std::make_unique<Case>(n));
    for (auto& c : cases)
        c->round(false); // warm up: every holder created
    // Rounds interleave the sizes so that drift on the machine hits them alike.
    for (int r = 0; r < kRounds; ++r) {
        for (auto& c : cases)
            c->round(true);
    }

    std::printf("recycler view, one scroll step of %d px, %dx%d view, %d extra rows\n", kRowHeight,
                kViewWidth, kViewHeight, kExtraRows);
    std::printf("%10s %14s %16s %16s %12s\n", "items", "us per step", "binds per step",
                "max binds/step", "bind limit");
    bool ok = true;
    for (const auto& c : cases) {
        std::printf("%10d %14.2f %16.2f %16d %12d\n", c->count, c->bestNsPerStep / 1000.0,
                    double(c->totalBinds) / double(c->steps), c->maxBinds, c->bindLimit());
        if (c->maxBinds > c->bindLimit())
            ok = false;
    }
    const double ratio = cases.back()->bestNsPerStep / cases.front()->bestNsPerStep;
    std::printf("ratio of the 1,000,000-item step to the 100-item step: %.3f (target < 1.5)\n",
                ratio);
    if (ratio >= 1.5)
        ok = false;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}
