// The views page of the gallery: every view of the toolkit in four columns.

#include "gallery.h"

#include "widget/containers/basewidget.h"
#include "widget/containers/scrollview.h"
#include "widget/containers/stackedview.h"
#include "widget/containers/tabview.h"
#include "widget/display/divider.h"
#include "widget/display/downloadprogressbar.h"
#include "widget/display/loadingtext.h"
#include "widget/display/loadingview.h"
#include "widget/display/progressbar.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/dateedit.h"
#include "widget/inputs/slideview.h"
#include "widget/layouts/flowlayout.h"
#include "widget/layouts/framelayout.h"
#include "widget/layouts/gridlayout.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/text/droplabel.h"
#include "widget/text/lockedlabel.h"
#include "widget/text/plaintext.h"
#include "widget/text/richtext.h"
#include "widget/text/textbrowser.h"
#include "widget/text/textview_p.h"

#include "widget/inputs/shortcutview.h"
#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/itemviews/recyclerviewholder.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>

namespace {

BaseLabel* caption(QWidget* parent, const QString& text)
{
    auto* label = new BaseLabel(parent, text);
    label->setStyleSheet(QStringLiteral("font-weight:bold;color:#43ae3c;font-size:10pt"));
    return label;
}

// One column of the page: captions and the views under them.
class Column final
{
public:
    explicit Column(QWidget* page) : m_page(page), m_layout(new VLayout) {}

    VLayout* layout() const { return m_layout; }

    template <class View> View* add(const QString& title, View* view)
    {
        m_layout->addWidget(caption(m_page, title));
        m_layout->addWidget(view);
        return view;
    }
    void addLayout(const QString& title, QLayout* layout)
    {
        m_layout->addWidget(caption(m_page, title));
        m_layout->addLayout(layout);
    }

private:
    QWidget* m_page;
    VLayout* m_layout;
};

BaseLabel* chip(QWidget* parent, const QString& text, const QString& colour)
{
    auto* label = new BaseLabel(parent, text);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("#id{background:%1;color:white;border-radius:4px;"
                                        "padding:2px 6px}")
                             .arg(colour));
    return label;
}

void fillTextColumn(QWidget* page, Column& c)
{
    auto* label = c.add(QStringLiteral("BaseLabel (selectable)"),
                        new BaseLabel(page, QStringLiteral("A label whose text can be selected")));
    label->setSelected(true);
    auto* locked = c.add(QStringLiteral("LockedLabel"), new LockedLabel(page));
    locked->setText(QStringLiteral("Passes its events to the page"));
    auto* drop = c.add(QStringLiteral("DropLabel"), new DropLabel(page));
    drop->setHeight(48);

    auto* rich = c.add(QStringLiteral("RichText"), new RichText(page));
    rich->setHtml(QStringLiteral("<b>Rich</b> text with a <a href=\"https://example.org\">link</a> "
                                 "and <i>italics</i>, as wide as its column."));
    auto* plain = c.add(QStringLiteral("PlainText"), new PlainText(page));
    plain->setPlainText(QStringLiteral("Plain text: <b> shows as it stands."));
    auto* browser = c.add(QStringLiteral("TextBrowser"), new TextBrowser(page));
    browser->setHtml(QStringLiteral("<p>A text browser, <u>read-only</u>.</p>"));
    browser->setHeight(40);
    c.add(QStringLiteral("TextView"),
          new TextView(QStringLiteral("A read-only text view\nof two lines"), page));
    c.layout()->addStretch(1);
}

void fillInputColumn(QWidget* page, Column& c)
{
    auto* line = c.add(QStringLiteral("BaseLineInput"), new BaseLineInput(page));
    line->setPlaceholderText(QStringLiteral("Type here"));
    auto* input = c.add(QStringLiteral("BaseInput (formatted ranges)"), new BaseInput(page));
    input->setPlainText(QStringLiteral("Error at line 4: bold red\nsecond line"));
    input->setFormat(0, 5, QStringLiteral("{\"color\":\"#e03030\",\"weight\":\"Bold\"}"));
    input->setFormat(9, 6, QStringLiteral("{\"underline\":1}"));
    input->rehighlight();
    input->setHeight(56);
    auto* plainInput = c.add(QStringLiteral("BasePlainInput"), new BasePlainInput(page));
    plainInput->setHint(QStringLiteral("A plain multi-line input"));
    plainInput->setHeight(44);

    auto* buttons = new HLayout;
    auto* ok = new BaseButton(page, QStringLiteral("Button"));
    auto* icon = new BaseButton(page, QStringLiteral("With icon"));
    icon->setIcon(QStringLiteral(":res/svg/img.svg"), 12);
    auto* checked = new BaseButton(page, QStringLiteral("Checked"));
    checked->setCheckable(true);
    checked->setChecked(true);
    buttons->addWidget(ok);
    buttons->addWidget(icon);
    buttons->addWidget(checked);
    buttons->addStretch(1);
    c.addLayout(QStringLiteral("BaseButton"), buttons);

    auto* checks = new HLayout;
    auto* box = new CheckBox(page, QStringLiteral("Check box"));
    box->setChecked(true);
    auto* radio = new RadioButton(page, QStringLiteral("Radio"));
    radio->setChecked(true);
    checks->addWidget(box);
    checks->addWidget(new CheckBox(page, QStringLiteral("Off")));
    checks->addWidget(radio);
    checks->addWidget(new RadioButton(page, QStringLiteral("Other")));
    checks->addStretch(1);
    c.addLayout(QStringLiteral("CheckBox, RadioButton"), checks);

    auto* combos = new HLayout;
    auto* editable = new BaseComboView(page, true);
    editable->addItem(QStringLiteral("Editable"));
    editable->addItem(QStringLiteral("Second"));
    auto* fixed = new BaseComboView(page, false);
    fixed->addItem(QStringLiteral("Fixed choice"));
    combos->addWidget(editable, 1);
    combos->addWidget(fixed, 1);
    c.addLayout(QStringLiteral("BaseComboView"), combos);

    auto* slider = c.add(QStringLiteral("SlideView"), new SlideView(page));
    slider->setValue(40);

    const QString noon =
        QString::number(QDateTime(QDate(2024, 5, 17), QTime(12, 30)).toMSecsSinceEpoch());
    auto* dates = new HLayout;
    auto* date = new DateEdit(page);
    auto* time = new TimeEdit(page);
    auto* both = new DateTimeEdit(page);
    for (auto* edit : std::initializer_list<QDateTimeEdit*>{date, time, both})
        setUtcTimeOf(edit, noon);
    dates->addWidget(date, 1);
    dates->addWidget(time, 1);
    dates->addWidget(both, 2);
    c.addLayout(QStringLiteral("DateEdit, TimeEdit, DateTimeEdit"), dates);
    c.layout()->addStretch(1);
}

void fillContainerColumn(QWidget* page, Column& c)
{
    auto* tabs = c.add(QStringLiteral("TabView"), new TabView(page));
    tabs->addTab(new BaseLabel(nullptr, QStringLiteral("  First page")), QStringLiteral("First"));
    tabs->addTab(new BaseLabel(nullptr, QStringLiteral("  Second page")), QStringLiteral("Second"));
    tabs->setHeight(64);

    auto* stack = c.add(QStringLiteral("StackedView (page 2 of 2)"), new StackedView(page));
    stack->addWidget(new BaseLabel(nullptr, QStringLiteral("Hidden page")));
    stack->addWidget(chip(nullptr, QStringLiteral("The page shown"), QStringLiteral("#208a97")));
    stack->setCurrentIndex(1);
    stack->setHeight(24);

    auto* dividers = new HLayout;
    auto* horizontal = new Divider(page);
    horizontal->setHeight(1, px);
    auto* vertical = new Divider(page, QStringLiteral("#43ae3c"));
    vertical->setSize(1, 24, px);
    dividers->addWidget(horizontal, 1, Qt::AlignVCenter);
    dividers->addWidget(vertical);
    dividers->addWidget(new BaseLabel(page, QStringLiteral("a vertical one")));
    c.addLayout(QStringLiteral("Divider"), dividers);

    auto* bar = c.add(QStringLiteral("ProgressBar"), new ProgressBar(page));
    bar->setValue(40);
    auto* download = c.add(QStringLiteral("DownloadProgressBar"), new DownloadProgressBar(page));
    download->setProgress(3670016, 10485760);

    auto* scroll = c.add(QStringLiteral("ScrollView (scrolled to row 3)"), new ScrollView(page));
    auto* list = new BaseWidget;
    auto* rows = new VLayout(list);
    for (int i = 1; i <= 12; ++i)
        rows->addWidget(
            new BaseLabel(list, QStringLiteral("Row %1 of the scrolled content").arg(i)));
    scroll->setWidget(list);
    scroll->setHeight(64);
    QTimer::singleShot(0, scroll, [scroll] { scroll->setScrollY(2 * 24); });

    auto* loading = new HLayout;
    auto* spinner = new LoadingView(page);
    spinner->setSize(24, 24);
    loading->addWidget(spinner);
    loading->addWidget(new LoadingText(page), 1);
    c.addLayout(QStringLiteral("LoadingView, LoadingText"), loading);

    auto* grid = new GridLayout;
    const QStringList colours = {QStringLiteral("#43ae3c"), QStringLiteral("#208a97"),
                                 QStringLiteral("#d08020")};
    for (int i = 0; i < 6; ++i)
        grid->addWidget(chip(page, QStringLiteral("cell %1").arg(i + 1), colours[i % 3]), i / 3,
                        i % 3);
    c.addLayout(QStringLiteral("GridLayout"), grid);

    auto* flowHolder = new BaseWidget(page);
    auto* flow = new FlowLayout(flowHolder, 0, 6, 6);
    for (const QString& word :
         {QStringLiteral("flowing"), QStringLiteral("rows"), QStringLiteral("wrap"),
          QStringLiteral("like"), QStringLiteral("words"), QStringLiteral("in"),
          QStringLiteral("a"), QStringLiteral("paragraph")})
        flow->addWidget(chip(flowHolder, word, QStringLiteral("#208a97")));
    c.add(QStringLiteral("FlowLayout"), flowHolder);

    auto* frameHolder = new BaseWidget(page);
    frameHolder->setHeight(48);
    auto* frame = new FrameLayout(frameHolder);
    frame->setMargins(0);
    auto* back = chip(frameHolder, QString(), QStringLiteral("#808080"));
    frame->addWidget(back, Qt::AlignLeft, true, true);
    frame->addWidget(chip(frameHolder, QStringLiteral("centred layer"), QStringLiteral("#43ae3c")),
                     Qt::AlignCenter);
    frame->addWidget(chip(frameHolder, QStringLiteral("corner"), QStringLiteral("#d08020")),
                     Qt::AlignRight | Qt::AlignBottom);
    c.add(QStringLiteral("FrameLayout"), frameHolder);
    c.layout()->addStretch(1);
}

// One row of the recycler list: a file name and its size at the right edge,
// where a scroll bar would cover it.
class FileHolder final : public RecyclerViewHolder
{
public:
    explicit FileHolder(QWidget* parent)
        : RecyclerViewHolder(parent), m_name(new BaseLabel(this)), m_size(new BaseLabel(this))
    {
        auto* row = new HLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->addWidget(m_name, 1);
        row->addWidget(m_size);
        m_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    void show(int position)
    {
        m_name->setText(QStringLiteral("report-%1.txt").arg(position + 1));
        m_size->setText(QStringLiteral("%1.4 KB").arg(12 + position));
    }

private:
    BaseLabel* m_name;
    BaseLabel* m_size;
};

class FileAdapter final : public RecyclerAdapter
{
public:
    using RecyclerAdapter::RecyclerAdapter;

    int itemCount() const override { return 24; }
    void onBind(RecyclerViewHolder* holder, int, int position) override
    {
        static_cast<FileHolder*>(holder)->show(position);
    }
    RecyclerViewHolder* onCreate(QWidget* parent, int) override { return new FileHolder(parent); }
};

TableView* fileTable(QWidget* page)
{
    auto* table = new TableView(page);
    const QStringList names = {QStringLiteral("notes.txt"), QStringLiteral("photo.png"),
                               QStringLiteral("budget.ods")};
    table->setCount(names.size(), 3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    for (int row = 0; row < names.size(); ++row) {
        table->setItem(row, 0, new TableViewItem(table, names.at(row)));
        table->setItem(row, 1, new TableViewItem(table, QStringLiteral("%1 KB").arg(3 + row * 7)));
        table->setItem(
            row, 2, new TableViewItem(table, QStringLiteral("2024-05-1%1 12:30:0%1").arg(row + 1)));
    }
    // Narrow name and size columns, as a tool would set them, so that the
    // date column, of the default width, shows whole.
    table->setColumnWidth(0, QStringLiteral("96px"));
    table->setColumnWidth(1, QStringLiteral("56px"));
    table->setHeight(150, px);
    return table;
}

void fillListColumn(QWidget* page, Column& c)
{
    c.add(QStringLiteral("TableView (rows end above the view's bottom)"), fileTable(page));

    auto* list = c.add(QStringLiteral("RecyclerView (pointer over it: scroll bar shown)"),
                       new RecyclerView(page));
    list->setItemSize(AutoSize{px, 100}, AutoSize{px, 24});
    list->setWidthMode(1);
    list->setAdapter(new FileAdapter(list));
    list->setHeight(130, px);
    // The scroll bar shows while the pointer is over the list.
    QTimer::singleShot(0, list, [list] {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(list, &enter);
    });

    c.add(QStringLiteral("ShortcutView"), new ShortcutView(page));

    c.add(QStringLiteral("Chinese text"),
          new BaseLabel(page, QStringLiteral("剪贴板历史 · 快速搜索 · 中文")));
    auto* chinese = c.add(QStringLiteral("BaseLineInput, Chinese"), new BaseLineInput(page));
    chinese->setText(QStringLiteral("拼音搜索：zhong wen 中文"));
    c.layout()->addStretch(1);
}

} // namespace

namespace gallery {

QWidget* buildViewsPage(bool dark)
{
    auto* page = new QWidget;
    page->setWindowTitle(dark ? QStringLiteral("Views, dark") : QStringLiteral("Views, light"));
    page->setAutoFillBackground(true);

    auto* columns = new HLayout(page);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->QHBoxLayout::setSpacing(24);
    Column text(page);
    Column inputs(page);
    Column containers(page);
    Column lists(page);
    fillTextColumn(page, text);
    fillInputColumn(page, inputs);
    fillContainerColumn(page, containers);
    fillListColumn(page, lists);
    for (Column* column : {&text, &inputs, &containers, &lists})
        columns->addLayout(column->layout(), 1);
    page->resize(1560, 880);
    return page;
}

} // namespace gallery
